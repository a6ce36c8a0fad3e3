"""The map file writer's command line.

    mapwriter write --output DIR [--stamp FILE] [--data DIR] DESCRIPTION...
                                                                 the maps of each description file (the
                                                                 files of their blobs in the --data folder)
    mapwriter bulk --output DIR [--stamp FILE] TAG_COUNT...      large valid maps, bulk_<count>.map
    mapwriter random --output DIR [--stamp FILE] --seed N --count N
                                                                 random maps, random_<index>.map
    mapwriter every_class --output DIR [--stamp FILE] --seed N --per-class N [--importable]
                                                                 random tags of every class laid out
                                                                 from the tag definitions,
                                                                 every_class_<per class>.map (only the
                                                                 classes that can be imported into
                                                                 another map: every_class_importable_...)
    mapwriter chain --output DIR [--stamp FILE] --length N       a cycle of N tags, each depending on
                                                                 the next, chain_<length>.map

Each map is written to DIR/<name>.map; the stamp file, written last, lists the maps written.
"""
import argparse
import sys
from pathlib import Path

from .description import DescriptionError, load_descriptions, parse_map
from .generate import bulk_map, chain_map, every_class_map, random_maps
from .map_file import build_map


def _write(descriptions, output, stamp):
    output.mkdir(parents=True, exist_ok=True)
    names = []
    for description in descriptions:
        data = build_map(description)
        path = output / f"{description.name}.map"
        # Unchanged files keep their time, so what depends on them is not rebuilt.
        if not path.exists() or path.read_bytes() != data:
            path.write_bytes(data)
        names.append(path.name)
    if stamp:
        Path(stamp).write_text("".join(name + "\n" for name in names), encoding="utf-8")


def main(arguments=None):
    parser = argparse.ArgumentParser(prog="mapwriter", description="Writes the game's map files.")
    commands = parser.add_subparsers(dest="command", required=True)
    for name in ("write", "bulk", "random", "every_class", "chain"):
        command = commands.add_parser(name)
        command.add_argument("--output", type=Path, required=True)
        command.add_argument("--stamp")
        if name == "write":
            command.add_argument("--data", type=Path)
            command.add_argument("descriptions", nargs="+", type=Path)
        elif name == "bulk":
            command.add_argument("tag_counts", nargs="+", type=int)
        elif name == "random":
            command.add_argument("--seed", type=int, required=True)
            command.add_argument("--count", type=int, required=True)
        elif name == "every_class":
            command.add_argument("--seed", type=int, required=True)
            command.add_argument("--per-class", type=int, required=True)
            command.add_argument("--importable", action="store_true")
        else:
            command.add_argument("--length", type=int, required=True)
    options = parser.parse_args(arguments)
    try:
        if options.command == "write":
            descriptions = [map_ for path in options.descriptions for map_ in load_descriptions(path, options.data)]
        elif options.command == "bulk":
            descriptions = [parse_map(bulk_map(count)) for count in options.tag_counts]
        elif options.command == "random":
            descriptions = [parse_map(item) for item in random_maps(options.seed, options.count)]
        elif options.command == "every_class":
            descriptions = [parse_map(every_class_map(options.seed, options.per_class, importable=options.importable))]
        else:
            descriptions = [parse_map(chain_map(options.length))]
        _write(descriptions, options.output, options.stamp)
    except DescriptionError as error:
        print(f"mapwriter: {error}", file=sys.stderr)
        return 1
    return 0
