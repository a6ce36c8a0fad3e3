#!/usr/bin/env python3
"""Holds the framework's code to its one door for map data.

    check_map_data_door.py --sources SRC --definitions tag_definitions.json

Every offset, address and count that a map gives is untrusted, so the framework reads a map's tag
structures only through src/engine/tag_data/ (bounded views, checked blocks and roots) and the walkers
that the build generates from the tag definitions (with their hand-written actions beside the
definitions). Anywhere else in SRC, outside the places of ALLOWED below, this finds the raw ways in:
- a tag entry's root address (`tag->data`, `entry.data`) in a file that handles tag entries (one that
  names the entry's type, includes a header of tags or of the tag data, or looks a tag up);
- a block's element address (`block.elements`, `->elements`);
- a cast of an address to a tag structure (any structure of the definitions file, a block, a tag
  entry or the tag data header);
- a literal offset (written in hexadecimal, as layouts are) added to an address in a file that handles
  tag entries (`root + 0x34`).
Comments and string literals are not read. Prints each finding as FILE:LINE: RULE: TEXT and exits with 1
when there is one.
"""
import argparse
import json
import re
import sys
from pathlib import Path

# The folders that are the door itself.
DOOR = ("engine/tag_data/", "engine/tag_definitions/")

# Places outside the door that may read raw, each with the rules it may break and why. A path names a
# file under SRC, or a folder when it ends with "/".
ALLOWED = {
    "features/tag_importing/": (
        {"root", "elements", "cast", "offset"},
        "tag importing reads the tag data that it read from a map file and checked whole with "
        "TagDataCheck (the validating walk) before any of its walks, and builds the tag array it gives "
        "the game",
    ),
    "plugins/lua/engine/lua_engine_tag_table.cpp": (
        {"root"},
        "hands a tag's root address to Lua as a value, read by nothing here; the tag proxies check it "
        "against the tag data before each read",
    ),
    "plugins/lua/tag_bindings/tag_binding_rules.cpp": (
        {"root"},
        "reads a proxy's own `_data` address (`fields.data`), which the proxy checked against the tag data "
        "when it was made and whose map load it compares with the loaded one on every access",
    ),
    "plugins/lua/lua_engine_user_interface.cpp": (
        {"cast"},
        "the address that a tag proxy holds, which the proxy checked against the tag data when it was "
        "made",
    ),
    "engine/hud.cpp": (
        {"cast"},
        "get_hud_globals: the game's own pointer to the HUD globals it loaded, handed to callers that read "
        "it through the door",
    ),
}

# The types of the tag data itself, beside the structures of the definitions file.
TAG_DATA_TYPES = {"Tag", "TagDataHeader", "TagReflexive", "TagDependency", "TagDataOffset", "TagString"}

ROOT = re.compile(r"(?:\.|->)\s*data\b(?!\s*\()")
ELEMENTS = re.compile(r"(?:\.|->)\s*elements\b(?!\s*\()")
OFFSET = re.compile(r"[\w\])]\s*\+\s*0[xX][0-9a-fA-F]+[uUlL]*\b")
# A file handles tag entries when it names the entry's type, includes a header of tags or of the tag data,
# or looks a tag up.
HANDLES_TAGS = re.compile(r"(?<![\w:])(?:Engine::)?Tag\s*(?:const\s*)?[*&]|(?<![\w:])Engine::Tag\b(?!\w)"
                          r"|#include\s*[<\"](?:vornelt/engine/tag\.hpp|engine/tag_data/|engine/tag_definitions/)"
                          r"|\bget_tag\s*\(")


def cast_pattern(structures):
    names = "|".join(sorted(structures))
    qualified = rf"(?:const\s+)?(?:[\w]+::)*(?:{names})\b\s*(?:<[^<>]*>)?\s*(?:const\s*)?[*&]"
    return re.compile(rf"(?:reinterpret_cast|static_cast|bit_cast)\s*<\s*{qualified}|\(\s*{qualified}\s*\)\s*[\w(]")


def strip_comments_and_strings(text):
    """The text with comments, string literals and character literals blanked, lines kept."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == '"' and re.search(r"R$", text[max(0, i - 1):i]):
            match = re.match(r'"([^(\s]*)\(', text[i:])
            delimiter = ")" + (match.group(1) if match else "") + '"'
            end = text.find(delimiter, i)
            end = n if end < 0 else end + len(delimiter)
            out.append('""' + re.sub(r"[^\n]", " ", text[i:end])[2:])
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (j - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def findings_in(code, cast):
    """(line, rule, text) of each raw read in one file's code."""
    # Read before the strings go: an include names its header in one.
    handles_tags = HANDLES_TAGS.search(code) is not None
    code = strip_comments_and_strings(code)
    rules = [("elements", ELEMENTS), ("cast", cast)]
    if handles_tags:
        rules += [("root", ROOT), ("offset", OFFSET)]
    found = []
    for number, line in enumerate(code.splitlines(), 1):
        for rule, pattern in rules:
            if pattern.search(line):
                found.append((number, rule, line.strip()))
    return found


def allowed_rules(relative):
    for place, (rules, _) in ALLOWED.items():
        if relative == place or (place.endswith("/") and relative.startswith(place)):
            return rules
    return set()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sources", required=True, type=Path)
    parser.add_argument("--definitions", required=True, type=Path)
    arguments = parser.parse_args()

    definitions = json.loads(arguments.definitions.read_text(encoding="utf-8"))
    cast = cast_pattern({s["name"] for s in definitions["structures"]} | TAG_DATA_TYPES)

    failures = 0
    for path in sorted(arguments.sources.rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h", ".inc"):
            continue
        relative = path.relative_to(arguments.sources).as_posix()
        if relative.startswith(DOOR):
            continue
        allowed = allowed_rules(relative)
        for number, rule, text in findings_in(path.read_text(encoding="utf-8"), cast):
            if rule not in allowed:
                print(f"{path}:{number}: {rule}: {text}")
                failures += 1
    for place in ALLOWED:
        if not (arguments.sources / place).exists():
            print(f"{arguments.sources / place}: an allowed place that no longer exists")
            failures += 1
    if failures:
        print(f"{failures} raw read(s) of map data outside src/engine/tag_data/: read through its views "
              "(tag_data_access.hpp), or add the place to ALLOWED in this script with the reason it is safe")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
