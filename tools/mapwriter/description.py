"""Map descriptions: the JSON form that tests and examples write, read into checked records.

A description file holds one map (an object) or a set of maps ({"maps": [...]}). A map:

    {"name": "beavercreek",                 the header's map name and the file's stem (at most 31 bytes)
     "edition": "custom",                   custom (default), retail or demo: the header's layout
     "engine": "0x261",                     the header's engine type (default: by edition)
     "game_type": "multiplayer",            single_player, multiplayer (default), user_interface or a number
     "build": "01.00.00.0609",              the header's build text
     "scenario": "levels\\a\\a",            the scenario tag: a path, a tag index or "none"
                                            (default: the first "scnr" tag)
     "tags": [TAG, ...],
     "data": [BLOB, ...],                   raw data after the model data (sounds, bitmaps, ...)
     "model_data": {"size": 64},            or {"hex": "..."}; with "vertex_size" and "parts"
     "tag_data_padding": 0,                 zero bytes added to the end of the tag data
     "patches": [PATCH, ...],               byte overrides, applied last
     "extends": "other",                    starts from another map of the same set; "more_tags"
     "more_tags": [TAG, ...]}               then adds tags and "patches" adds patches to the base's

A TAG: {"class": "bipd", "parents": ["unit", "obje"], "path": "characters\\cyborg\\cyborg",
"root": STRUCTURE or null (no root: address 0xFFFFFFFF), "indexed": 0, "handle": EXPR}. In place of
"root", "values" lays the root out from the tag definitions: the values of its members by Lua key,
blocks as lists of their elements' values (tag_values.py tells the forms); a "font" tag may have
"font" in place of both: its characters from the writer's pixel font (fonts.py). A class code
is one to four characters, padded with spaces. A "scnr" tag may list its structure BSPs:
"structure_bsps": [path or tag index, ...] writes the 32-byte entries of the scenario's block at 0x5A4.

A STRUCTURE: {"size": N, "hex": "initial bytes", "label": "name", "fields": [FIELD, ...]}; the root's
size defaults to 0x5B0 for a scenario and 16 otherwise. A FIELD is {"at": OFFSET, KIND: VALUE}:
u8 u16 u32 i8 i16 i32 (an EXPR), f32 (a number), bytes (hex text), text (with an optional "size":
zero-padded), handle (a TAGREF: the tag's handle), dependency (a TAGREF or null: class, path address,
path length and handle, 16 bytes), block ({"element_size": N, "elements": [STRUCTURE, ...]}: count,
address and a zero word, 12 bytes; the writer places the elements), data (a data blob of 20 bytes:
size, external, file offset, the address of its bytes and a zero word; either {"hex": "...", "external":
EXPR, "file_offset": EXPR}, whose bytes the writer places after the structure like a block's elements,
or the label of a BLOB in the file: its size, 0 (not external), its file offset and a zero address). A
TAGREF is a tag index or {"class": ..., "path": ...}.

A BLOB: {"label": "name", "hex": "..."}, {"label": "name", "size": N, "fill": BYTE} or {"label": "name",
"file": "name"}: the bytes of a file in the data directory given to the writer (made by the build, such
as encoded sounds).

A PATCH: {"at": LOCATION, KIND: VALUE} with the kinds u8 ... i32 (EXPR), f32, bytes, text (no
terminator added). A LOCATION is a base and an optional "+N"/"-N": header, file, tag_data, model_data,
tag[i] (the tag array entry), root[i], path[i], @label.

An EXPR is a number, or a text of terms joined by + and -: numbers (decimal or 0x...), H (the tag data
address, 0x40440000), L (H + 0x1700000, the end of the game's tag data region), tag_data_end, tag[i],
root[i], path[i] (addresses), handle[i], @label (an address in tag data, a file offset for a blob),
#label (its size).
"""
import json
import re
from dataclasses import dataclass, field
from pathlib import Path
from typing import Optional

TAG_DATA_ADDRESS = 0x40440000
TAG_DATA_REGION_SIZE = 0x1700000
SCENARIO_STRUCTURE_BSPS_OFFSET = 0x5A4
SCENARIO_STRUCTURE_BSP_SIZE = 32
SCENARIO_ROOT_SIZE = 0x5B0
DEFAULT_ROOT_SIZE = 16

EDITIONS = {"custom": 0x261, "retail": 7, "demo": 6}
GAME_TYPES = {"single_player": 0, "multiplayer": 1, "user_interface": 2}
BUILDS = {"custom": "01.00.00.0609", "retail": "01.00.00.0564", "demo": "01.00.00.0576"}
INTEGER_KINDS = {"u8": ("<B", 1), "u16": ("<H", 2), "u32": ("<I", 4),
                 "i8": ("<b", 1), "i16": ("<h", 2), "i32": ("<i", 4)}
VALUE_KINDS = set(INTEGER_KINDS) | {"f32", "bytes", "text"}
FIELD_KINDS = VALUE_KINDS | {"handle", "dependency", "block", "data"}
FIELD_SIZES = {"f32": 4, "handle": 4, "dependency": 16, "block": 12, "data": 20}
LABEL = re.compile(r"[A-Za-z_][\w.]*")


class DescriptionError(Exception):
    """A description that cannot be written; the message names the map and the item."""


@dataclass
class Expression:
    """A number, or a text of terms to be resolved once the map is laid out."""
    text: object

    _TERM = re.compile(r"\s*([+-])?\s*(0[xX][0-9a-fA-F]+|\d+|[A-Za-z_]+\[\d+\]|[@#][A-Za-z_][\w.]*|[A-Za-z_]+)\s*")

    def terms(self):
        """(sign, term) pairs; a term is an int or a symbol text."""
        if isinstance(self.text, bool) or not isinstance(self.text, (int, str)):
            raise DescriptionError(f"not a number or an expression: {self.text!r}")
        if isinstance(self.text, int):
            return [(1, self.text)]
        result, at = [], 0
        while at < len(self.text):
            match = self._TERM.match(self.text, at)
            if not match or match.end() == at or (match.group(1) is None and result):
                raise DescriptionError(f"bad expression {self.text!r}")
            sign = -1 if match.group(1) == "-" else 1
            term = match.group(2)
            result.append((sign, int(term, 0) if term[0].isdigit() else term))
            at = match.end()
        if not result:
            raise DescriptionError("empty expression")
        return result


@dataclass
class Field:
    offset: int
    kind: str
    value: object
    size: int


@dataclass
class Structure:
    size: int
    initial: bytes = b""
    label: Optional[str] = None
    fields: list = field(default_factory=list)


@dataclass
class Block:
    element_size: int
    elements: list


@dataclass
class DataBlob:
    content: Structure      # the blob's bytes, placed in the tag data
    external: "Expression"
    file_offset: "Expression"


@dataclass
class TagReference:
    index: Optional[int] = None
    tag_class: Optional[int] = None
    path: Optional[bytes] = None


@dataclass
class Tag:
    classes: tuple          # primary, secondary, tertiary class codes
    path: bytes
    root: Optional[Structure]
    indexed: int = 0
    handle: Optional[Expression] = None


@dataclass
class Blob:
    label: Optional[str]
    content: bytes


@dataclass
class Patch:
    at: str
    kind: str
    value: object


@dataclass
class MapDescription:
    name: str
    edition: str
    engine: int
    game_type: int
    build: str
    scenario: object        # None (the first scnr tag), "none", an index or a path
    tags: list
    data: list
    model_data: Blob
    vertex_size: int
    model_parts: int
    tag_data_padding: int
    patches: list
    tag_data_address: int = TAG_DATA_ADDRESS


def class_code(text, where):
    """The 32-bit code of a class text of one to four characters ("fog" is "fog "); "none" is all ones."""
    if text == "none":
        return 0xFFFFFFFF
    if not isinstance(text, str) or not 1 <= len(text) <= 4:
        raise DescriptionError(f"{where}: a class is one to four characters, not {text!r}")
    data = text.ljust(4).encode("latin-1")
    return int.from_bytes(data, "big")


def _number(value, where):
    if isinstance(value, bool):
        raise DescriptionError(f"{where}: not a number: {value!r}")
    if isinstance(value, int):
        return value
    if isinstance(value, str):
        try:
            return int(value, 0)
        except ValueError:
            pass
    raise DescriptionError(f"{where}: not a number: {value!r}")


def _keys(item, allowed, where):
    if not isinstance(item, dict):
        raise DescriptionError(f"{where}: expected an object, not {item!r}")
    unknown = set(item) - set(allowed) - {"about"}
    if unknown:
        raise DescriptionError(f"{where}: unknown keys {sorted(unknown)}")


def _hex(text, where):
    try:
        return bytes.fromhex(text)
    except (TypeError, ValueError):
        raise DescriptionError(f"{where}: bad hex text {text!r}") from None


def _text(value, where, encoding="latin-1"):
    if not isinstance(value, str):
        raise DescriptionError(f"{where}: expected a text, not {value!r}")
    try:
        return value.encode(encoding)
    except UnicodeEncodeError:
        raise DescriptionError(f"{where}: {value!r} has characters the game cannot hold") from None


def _tag_reference(value, where, default_class=None):
    if isinstance(value, int) and not isinstance(value, bool):
        return TagReference(index=value)
    if isinstance(value, str) and default_class is not None:
        return TagReference(tag_class=default_class, path=_text(value, where))
    _keys(value, {"class", "path"}, where)
    if "class" not in value or "path" not in value:
        raise DescriptionError(f"{where}: a tag reference names a class and a path")
    return TagReference(tag_class=class_code(value["class"], where), path=_text(value["path"], where))


def parse_value(kind, value, where):
    """The value of a field or patch of a plain kind."""
    if kind in INTEGER_KINDS:
        return Expression(value)
    if kind == "f32":
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise DescriptionError(f"{where}: f32 takes a number, not {value!r}")
        return float(value)
    if kind == "bytes":
        return _hex(value, where)
    if kind == "text":
        return _text(value, where)
    raise DescriptionError(f"{where}: unknown kind {kind!r}")


def parse_structure(item, where, size=None):
    _keys(item, {"size", "hex", "label", "fields"}, where)
    if "size" in item:
        given = _number(item["size"], where + ".size")
        if size is not None and given != size:
            raise DescriptionError(f"{where}: size {given} differs from the block's element size {size}")
        size = given
    if size is None:
        raise DescriptionError(f"{where}: a structure needs a size")
    if size < 0:
        raise DescriptionError(f"{where}: negative size")
    initial = _hex(item.get("hex", ""), where + ".hex")
    if len(initial) > size:
        raise DescriptionError(f"{where}: {len(initial)} initial bytes do not fit {size}")
    label = item.get("label")
    if label is not None and (not isinstance(label, str) or not LABEL.fullmatch(label)):
        raise DescriptionError(f"{where}: bad label {label!r}")
    structure = Structure(size=size, initial=initial, label=label)
    for index, entry in enumerate(item.get("fields", [])):
        structure.fields.append(parse_field(entry, f"{where}.fields[{index}]"))
    _check_fields(structure, where)
    return structure


def parse_field(item, where):
    if not isinstance(item, dict) or "at" not in item:
        raise DescriptionError(f"{where}: a field is {{\"at\": OFFSET, KIND: VALUE}}")
    kinds = [key for key in item if key in FIELD_KINDS]
    if len(kinds) != 1:
        raise DescriptionError(f"{where}: a field has exactly one kind of {sorted(FIELD_KINDS)}")
    kind = kinds[0]
    _keys(item, {"at", kind} | ({"size"} if kind == "text" else set()), where)
    offset = _number(item["at"], where + ".at")
    value = item[kind]
    if kind == "handle":
        return Field(offset, kind, _tag_reference(value, where), 4)
    if kind == "dependency":
        return Field(offset, kind, None if value is None else _tag_reference(value, where), 16)
    if kind == "block":
        _keys(value, {"element_size", "elements"}, where + ".block")
        element_size = _number(value.get("element_size"), where + ".block.element_size")
        if element_size <= 0:
            raise DescriptionError(f"{where}: a block's elements have a size")
        elements = [parse_structure(element, f"{where}.block.elements[{index}]", element_size)
                    for index, element in enumerate(value.get("elements", []))]
        return Field(offset, kind, Block(element_size, elements), 12)
    if kind == "data":
        if isinstance(value, str):
            if not LABEL.fullmatch(value):
                raise DescriptionError(f"{where}: data names a blob by its label, not {value!r}")
            return Field(offset, kind, value, FIELD_SIZES[kind])
        _keys(value, {"hex", "external", "file_offset"}, where + ".data")
        content = _hex(value.get("hex", ""), where + ".data.hex")
        return Field(offset, kind, DataBlob(Structure(size=len(content), initial=content),
                                            Expression(value.get("external", 0)),
                                            Expression(value.get("file_offset", 0))), 20)
    parsed = parse_value(kind, value, where)
    if kind in INTEGER_KINDS:
        size = INTEGER_KINDS[kind][1]
    elif kind == "text":
        size = _number(item.get("size", len(parsed) + 1), where + ".size")
        if len(parsed) >= size:
            raise DescriptionError(f"{where}: the text and its terminating zero do not fit {size} bytes")
    else:
        size = FIELD_SIZES.get(kind, len(parsed) if isinstance(parsed, bytes) else 0)
    return Field(offset, kind, parsed, size)


def _check_fields(structure, where):
    taken = []
    for entry in structure.fields:
        if entry.offset < 0 or entry.offset + entry.size > structure.size:
            raise DescriptionError(f"{where}: the field at 0x{entry.offset:X} ({entry.size} bytes) lies outside "
                                   f"the structure of {structure.size} bytes")
        for start, end in taken:
            if entry.offset < end and start < entry.offset + entry.size:
                raise DescriptionError(f"{where}: the field at 0x{entry.offset:X} overlaps the one at 0x{start:X}")
        taken.append((entry.offset, entry.offset + entry.size))


def parse_tag(item, where, tags=()):
    """A tag of a map; `tags` are the map's tag objects, which the values of a tag may refer to."""
    _keys(item, {"class", "parents", "path", "root", "values", "indexed", "handle", "structure_bsps", "font"}, where)
    if "font" in item:
        if item.get("class") != "font" or "root" in item or "values" in item:
            raise DescriptionError(f"{where}: font describes a font tag that has no root or values")
        from .fonts import font_values
        item = dict(item, values=font_values(item["font"], where + ".font"))
        del item["font"]
    if "values" in item:
        if "root" in item:
            raise DescriptionError(f"{where}: a tag has a root or values, not both")
        from .tag_values import root_structure
        item = dict(item, root=root_structure(item["class"], item["values"], where + ".values", tags))
    if "class" not in item or "path" not in item:
        raise DescriptionError(f"{where}: a tag has a class and a path")
    primary = class_code(item["class"], where + ".class")
    parents = item.get("parents", [])
    if not isinstance(parents, list) or len(parents) > 2:
        raise DescriptionError(f"{where}: parents lists at most two classes")
    codes = [class_code(parent, where + ".parents") for parent in parents]
    codes += [0xFFFFFFFF] * (2 - len(codes))
    is_scenario = primary == class_code("scnr", where)
    if "root" in item and item["root"] is None:
        root = None
    else:
        given = item.get("root", {})
        default_size = SCENARIO_ROOT_SIZE if is_scenario else DEFAULT_ROOT_SIZE
        root = parse_structure(given, where + ".root", None if "size" in given else default_size)
    if "structure_bsps" in item:
        if not is_scenario or root is None:
            raise DescriptionError(f"{where}: structure_bsps belong to a scenario tag with a root")
        entries = []
        for index, entry in enumerate(item["structure_bsps"]):
            reference = _tag_reference(entry, f"{where}.structure_bsps[{index}]", class_code("sbsp", where))
            entries.append(Structure(SCENARIO_STRUCTURE_BSP_SIZE, fields=[Field(0x10, "dependency", reference, 16)]))
        root.fields.append(Field(SCENARIO_STRUCTURE_BSPS_OFFSET, "block",
                                 Block(SCENARIO_STRUCTURE_BSP_SIZE, entries), 12))
        _check_fields(root, where + ".root")
    return Tag(classes=(primary, *codes), path=_text(item["path"], where + ".path"), root=root,
               indexed=_number(item.get("indexed", 0), where + ".indexed"),
               handle=Expression(item["handle"]) if "handle" in item else None)


def parse_blob(item, where, data_directory=None):
    _keys(item, {"label", "hex", "size", "fill", "file"}, where)
    if "hex" in item:
        content = _hex(item["hex"], where)
    elif "file" in item:
        name = item["file"]
        if data_directory is None:
            raise DescriptionError(f"{where}: the file {name!r} needs the writer's data directory")
        if not isinstance(name, str) or not name or Path(name).is_absolute() or ".." in Path(name).parts:
            raise DescriptionError(f"{where}: a file is named inside the data directory, not {name!r}")
        try:
            content = (Path(data_directory) / name).read_bytes()
        except OSError as error:
            raise DescriptionError(f"{where}: cannot read {name!r} from the data directory: {error}") from None
    else:
        content = bytes([_number(item.get("fill", 0), where + ".fill") & 0xFF]) * _number(item.get("size", 0),
                                                                                           where + ".size")
    return Blob(item.get("label"), content)


def parse_patch(item, where):
    if not isinstance(item, dict) or "at" not in item:
        raise DescriptionError(f"{where}: a patch is {{\"at\": LOCATION, KIND: VALUE}}")
    kinds = [key for key in item if key in VALUE_KINDS]
    if len(kinds) != 1:
        raise DescriptionError(f"{where}: a patch has exactly one kind of {sorted(VALUE_KINDS)}")
    _keys(item, {"at", kinds[0]}, where)
    if not isinstance(item["at"], str):
        raise DescriptionError(f"{where}: a location is a text such as \"header+0x7FC\"")
    return Patch(item["at"], kinds[0], parse_value(kinds[0], item[kinds[0]], where))


MAP_KEYS = {"name", "edition", "engine", "game_type", "build", "scenario", "tags", "data", "model_data",
            "tag_data_padding", "patches", "extends", "more_tags"}


def parse_map(item, where="map", data_directory=None):
    """A checked MapDescription from one map object (without "extends"); its blobs' files are read from
    `data_directory`."""
    _keys(item, MAP_KEYS - {"extends", "more_tags"}, where)
    name = item.get("name")
    if not isinstance(name, str) or not name or len(name.encode("latin-1", "replace")) > 31:
        raise DescriptionError(f"{where}: a map's name is a text of 1 to 31 characters, not {name!r}")
    where = f"map {name}"
    edition = item.get("edition", "custom")
    if edition not in EDITIONS:
        raise DescriptionError(f"{where}: edition is one of {sorted(EDITIONS)}")
    game_type = item.get("game_type", "multiplayer")
    game_type = GAME_TYPES[game_type] if game_type in GAME_TYPES else _number(game_type, where + ".game_type")
    build = item.get("build", BUILDS[edition])
    if not isinstance(build, str) or len(build) > 31:
        raise DescriptionError(f"{where}: the build text has at most 31 characters")
    model = item.get("model_data", {"size": 64})
    _keys(model, {"hex", "size", "fill", "vertex_size", "parts"}, where + ".model_data")
    model_blob = parse_blob({key: model[key] for key in ("hex", "size", "fill") if key in model},
                            where + ".model_data")
    scenario = item.get("scenario")
    if scenario is not None and not isinstance(scenario, (int, str)):
        raise DescriptionError(f"{where}: the scenario is a tag path, a tag index or \"none\"")
    tags = item.get("tags", [])
    if not isinstance(tags, list):
        raise DescriptionError(f"{where}: tags is a list")
    return MapDescription(
        name=name, edition=edition, engine=_number(item.get("engine", EDITIONS[edition]), where + ".engine"),
        game_type=game_type, build=build, scenario=scenario,
        tags=[parse_tag(tag, f"{where}.tags[{index}]", tags) for index, tag in enumerate(tags)],
        data=[parse_blob(blob, f"{where}.data[{index}]", data_directory)
              for index, blob in enumerate(item.get("data", []))],
        model_data=model_blob, vertex_size=_number(model.get("vertex_size", 0), where + ".model_data.vertex_size"),
        model_parts=_number(model.get("parts", 0), where + ".model_data.parts"),
        tag_data_padding=_number(item.get("tag_data_padding", 0), where + ".tag_data_padding"),
        patches=[parse_patch(patch, f"{where}.patches[{index}]") for index, patch in
                 enumerate(item.get("patches", []))])


def _resolve_extends(items):
    """The map objects of a set with every "extends" replaced by the base's keys."""
    by_name = {}
    for index, item in enumerate(items):
        _keys(item, MAP_KEYS, f"maps[{index}]")
        if item.get("name") in by_name:
            raise DescriptionError(f"map {item.get('name')}: named twice")
        by_name[item.get("name")] = item
    resolved = {}

    def resolve(name, chain):
        if name in resolved:
            return resolved[name]
        if name in chain:
            raise DescriptionError(f"map {name}: extends itself through {' -> '.join(chain)}")
        item = by_name[name]
        if "extends" not in item:
            if "more_tags" in item:
                raise DescriptionError(f"map {name}: more_tags needs extends")
            resolved[name] = dict(item)
            return resolved[name]
        if item["extends"] not in by_name:
            raise DescriptionError(f"map {name}: extends unknown map {item['extends']!r}")
        base = dict(resolve(item["extends"], chain + [name]))
        for key, value in item.items():
            if key == "extends":
                continue
            if key == "more_tags":
                base["tags"] = list(base.get("tags", [])) + list(value)
            elif key == "patches":
                base["patches"] = list(base.get("patches", [])) + list(value)
            else:
                base[key] = value
        resolved[name] = base
        return base

    return [resolve(item.get("name"), []) for item in items]


def load_descriptions(path, data_directory=None):
    """The maps of a description file (one map, or a set under "maps"), checked; their blobs' files are
    read from `data_directory`."""
    path = Path(path)
    try:
        document = json.loads(path.read_text(encoding="utf-8"))
    except json.JSONDecodeError as error:
        raise DescriptionError(f"{path}: {error}") from None
    if isinstance(document, dict) and "maps" in document:
        _keys(document, {"maps"}, str(path))
        items = document["maps"]
    else:
        items = [document]
    if not isinstance(items, list):
        raise DescriptionError(f"{path}: maps is a list")
    for item in items:
        if isinstance(item, dict) and "name" not in item and len(items) == 1:
            item["name"] = path.stem
    try:
        return [parse_map(item, data_directory=data_directory) for item in _resolve_extends(items)]
    except DescriptionError as error:
        raise DescriptionError(f"{path}: {error}") from None
