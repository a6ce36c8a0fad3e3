"""Descriptions made by program rather than by hand: large valid maps for benchmarks, random maps that
break the consistency rules of the tag data now and then (for tests that compare two checkers), and
maps of random tags of every tag class laid out from the tag definitions (for the tag walkers)."""
import random

from . import tag_values

BULK_CLASSES = ["bitm", "snd!", "weap", "bipd", "vehi", "effe", "jpt!", "ligh", "part", "scen"]


def bulk_map(tag_count, name=None):
    """A map of `tag_count` tags (at most 65,535) that breaks no rule: a scenario, eight structure BSPs
    that it lists, and tags of ten classes with paths of their own."""
    if not 9 <= tag_count <= 0xFFFF:
        raise ValueError("a bulk map has 9 to 65,535 tags")
    tags = [{"class": "scnr", "path": "levels\\bulk\\bulk", "structure_bsps": list(range(1, 9))}]
    tags += [{"class": "sbsp", "path": f"levels\\bulk\\bsp_{index}"} for index in range(8)]
    for index in range(len(tags), tag_count):
        tag_class = BULK_CLASSES[index % len(BULK_CLASSES)]
        tags.append({"class": tag_class, "path": f"bulk\\{tag_class.strip('!#')}\\tag_{index:05d}"})
    return {"name": name or f"bulk_{tag_count}", "tags": tags}


RANDOM_CLASSES = ["bitm", "snd!", "obje", "sbsp", "unit", "weap", "mode", "shdr", "item", "zzzz", "scnr", "bipd"]
FEW_CLASSES = ["bitm", "sbsp", "obje"]
ROOTLESS_CLASSES = {"obje", "unit", "mode", "shdr", "item", "zzzz"}


def _random_breaker(rng, tag_count, scenario):
    """One patch that may break a rule (or land harmlessly)."""
    tag = rng.randrange(tag_count)
    choices = [
        {"at": f"tag[{tag}]+0x10", "u32": rng.choice(["H-1", "L", "tag_data_end", "0", "tag_data_end-1"])},
        {"at": f"path[{tag}]", "u8": 0},
        {"at": "tag_data+4", "u32": rng.choice([0xFFFFFFFF, rng.randrange(0x10000), tag_count, tag_count - 1])},
        {"at": "tag_data", "u32": rng.choice(["tag_data_end-16", "H-32", "L"])},
        {"at": "tag_data+0xC", "u32": tag_count + rng.randint(1, 100000)},
        {"at": f"tag[{tag}]+0x14", "u32": rng.choice(["0xFFFFFFFF", "H", "tag_data_end"])},
        {"at": "tag_data_end-4", "text": "abcd"},
        {"at": f"tag[{tag}]", "text": rng.choice(["sbsp", "zzzz", "scnr", "pmtb"])},
    ]
    if scenario is not None:
        choices += [
            {"at": f"tag[{scenario}]+0x14", "u32": rng.choice(["tag_data_end-0x5A0", "H-0x5A4", "L-0x5AC"])},
            {"at": f"root[{scenario}]+0x5A4", "u32": rng.choice([0, 1, 2, 0x100000, 0xFFFFFFFF])},
            {"at": f"root[{scenario}]+0x5A8", "u32": rng.choice(["tag_data_end-32", "H-1", "L", "0"])},
        ]
    return rng.choice(choices)


def random_map(rng, name):
    """A small map of random tags: duplicate paths are common, roots are sometimes missing, and now
    and then a patch moves an address out of the tag data or breaks another rule."""
    tag_count = rng.randint(1, 24)
    pool_size = rng.randint(1, 4) if rng.random() < 0.3 else rng.randint(tag_count, 4 * tag_count)
    pool = [f"p\\{index}" for index in range(pool_size)]
    classes = FEW_CLASSES if rng.random() < 0.5 else RANDOM_CLASSES
    scenario = rng.randrange(tag_count) if rng.random() < 0.97 else None
    tags = []
    for index in range(tag_count):
        if index == scenario:
            tags.append({"class": "scnr", "path": "levels\\random\\random"})
            continue
        tag = {"class": rng.choice(classes), "path": rng.choice(pool)}
        # Mostly without a root where a root would break a rule.
        if rng.random() < (0.9 if tag["class"] in ROOTLESS_CLASSES else 0.3):
            tag["root"] = None
        tags.append(tag)
    if scenario is not None:
        bsps = [index for index, tag in enumerate(tags) if tag["class"] == "sbsp" and rng.random() < 0.97]
        if rng.random() < 0.2:
            bsps.append(rng.randrange(tag_count))
        rng.shuffle(bsps)
        tags[scenario]["structure_bsps"] = bsps
    patches = [_random_breaker(rng, tag_count, scenario) for _ in range(rng.choice([0, 0, 0, 0, 0, 1, 1, 2]))]
    return {"name": name, "tags": tags, "patches": patches}


def random_maps(seed, count):
    rng = random.Random(seed)
    return [random_map(rng, f"random_{index:03d}") for index in range(count)]


# The classes whose tags cannot be imported into another map.
NOT_IMPORTABLE_CLASSES = {"matg", "hudg", "metr", "sbsp", "scnr"}


def every_class_map(seed, per_class, name=None, importable=False):
    """A map of `per_class` tags of each class of the tag definitions, each tree filled with random
    bytes and random members that the tag walkers visit: every structure with blocks has at least one
    block with elements, at every level; dependencies and handles refer to tags of the map or to none,
    and data blobs have bytes in memory or not, are external or not, and have a file offset or not.
    An importable map leaves out the classes whose tags cannot be imported into another map, and its
    file offsets (of data blobs and of bitmaps' pixels) lie in its first MiB, inside the file, as a
    valid map's do: importing it is not a stream of warnings."""
    rng = random.Random(seed)
    d = tag_values.definitions()
    classes = [c for c in d.classes if not (importable and c.code in NOT_IMPORTABLE_CLASSES)]
    tags = []
    for round_ in range(per_class):
        for tag_class in classes:
            tags.append({"class": tag_class.code, "path": f"walks\\{_path_word(tag_class.code)}\\{round_:04d}",
                         "root_structure": tag_class.root})
    for tag in tags:
        tag["values"] = _random_values(d, d.structure[tag.pop("root_structure")], rng, len(tags), 0, importable)
    default_name = f"every_class_{'importable_' if importable else ''}{per_class}"
    return {"name": name or default_name, "scenario": "none", "tags": tags}


def chain_map(length, name=None):
    """A map of `length` tag collections, each of which refers to the next, and the last to the first:
    one cycle of dependencies through every tag."""
    tags = [{"class": "tagc", "path": f"chain\\{index:06d}", "values": {"tags": [{"reference": (index + 1) % length}]}}
            for index in range(length)]
    return {"name": name or f"chain_{length}", "scenario": "none", "tags": tags}


def _path_word(code):
    return "".join(ch if ch.isalnum() else "_" for ch in code.strip())


# The file offsets of an importable map lie below this.
IMPORTABLE_FILE_OFFSETS = 1 << 20


def _random_values(d, structure, rng, tag_count, depth, importable=False):
    values = {"_bytes": rng.randbytes(structure.size).hex()}
    members = d.all_members(structure)
    blocks = [m for m in members if m.kind == "block"]
    counts = {m.key: (rng.randint(1, 2) if depth < 6 and rng.random() < 0.75 else 0) for m in blocks}
    if blocks and depth < 6 and not any(counts.values()):
        counts[rng.choice(blocks).key] = 1
    for m in members:
        if m.kind == "block":
            element = d.structure[m.type]
            values[m.key] = [_random_values(d, element, rng, tag_count, depth + 1, importable)
                             for _ in range(counts[m.key])]
        elif m.kind == "TagDependency":
            choice = rng.random()
            tag = rng.randrange(tag_count)
            values[m.key] = None if choice < 0.15 else {"tag": tag, "handle": "none"} if choice < 0.3 else tag
        elif m.kind == "ResourceHandle":
            values[m.key] = "none" if rng.random() < 0.25 else rng.randrange(tag_count)
        elif m.kind == "TagDataOffset":
            blob = {"external": rng.choice([0, 1, 2]),
                    "file_offset": 0 if rng.random() < 0.25 else
                    rng.randrange(1, IMPORTABLE_FILE_OFFSETS if importable else 1 << 24)}
            size = rng.randrange(24)
            if rng.random() < 0.2:
                values[m.key] = dict(blob, size=size)
            else:
                values[m.key] = dict(blob, hex=rng.randbytes(size).hex())
        elif importable and m.key == "pixelDataOffset":
            values[m.key] = rng.randrange(IMPORTABLE_FILE_OFFSETS)
    return values
