#!/usr/bin/env python3
"""Holds the framework's code to its one door for map data.

    check_map_data_door.py --sources SRC --definitions tag_definitions.json

Every offset, address and count that a map gives is untrusted, so the framework reads a map's tag
structures only through src/engine/tag_data/ (bounded views, checked blocks and roots) and the walkers
that the build generates from the tag definitions (with their hand-written actions beside the
definitions). Anywhere else in SRC this finds the raw ways in:
- a tag entry's root address (`tag->data`, `entry.data`) in a file that handles tag entries (one that
  names the entry's type, includes a header of tags or of the tag data, or looks a tag up);
- a block's element address (`block.elements`, `->elements`);
- a cast of an address to a tag structure (any structure of the definitions file, a block, a tag
  entry or the tag data header);
- a literal offset (written in hexadecimal, as layouts are) added to an address in a file that handles
  tag entries (`root + 0x34`).
Comments and string literals are not read, but for the markers. A line that may read raw has a marker
above it, a comment of its own (whose reason may go on over the comment lines below it, down to the line)
that names the rules the line may break and why:

    // map-data-door(root, cast): the tree was checked whole before this walk

A marker spares that one line only the rules it names; a marker without a reason, with a rule that is
none of these, or naming a rule that its line does not break is a finding too. Prints each finding as
FILE:LINE: RULE: TEXT and exits with 1 when there is one.
"""
import argparse
import json
import re
import sys
from pathlib import Path

# The folders that are the door itself.
DOOR = ("engine/tag_data/", "engine/tag_definitions/")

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


RULES = ("root", "elements", "cast", "offset")
MARKER = re.compile(r"//\s*map-data-door\(([^)]*)\)(.*)$")


def markers_in(text):
    """{line: (rules, marker's line)} of each line that markers allow, and (line, fault) of each faulty
    marker. A marker is a comment on a line of its own, read before the comments go (its reason may go on
    over the comment lines below it); it allows the next line of code."""
    code_lines = strip_comments_and_strings(text).splitlines()
    allowed = {}
    faults = []
    for number, line in enumerate(text.splitlines(), 1):
        match = MARKER.search(line)
        if match is None or code_lines[number - 1].strip():
            continue
        rules = {rule.strip() for rule in match.group(1).split(",") if rule.strip()}
        reason = match.group(2).strip()
        unknown = sorted(rules - set(RULES))
        if unknown or not rules:
            faults.append((number, f"a marker of no rule it knows: {', '.join(unknown) or '(none)'}"))
            continue
        if not reason.startswith(":") or not reason[1:].strip():
            faults.append((number, "a marker without its reason"))
            continue
        line_of_code = next((later for later in range(number + 1, len(code_lines) + 1)
                             if code_lines[later - 1].strip()), None)
        if line_of_code is None:
            faults.append((number, "a marker above no line of code"))
            continue
        known, _ = allowed.get(line_of_code, (set(), number))
        allowed[line_of_code] = (known | rules, number)
    return allowed, faults


def unallowed_in(text, cast):
    """(line, rule, text) of each raw read in one file that no marker allows, and of each faulty marker
    (rule "marker"), in line order."""
    allowed, faults = markers_in(text)
    findings = findings_in(text, cast)
    result = [(number, rule, line) for number, rule, line in findings
              if rule not in allowed.get(number, (set(), 0))[0]]
    result += [(number, "marker", fault) for number, fault in faults]
    for line, (rules, marker) in allowed.items():
        broken = {rule for number, rule, _ in findings if number == line}
        for rule in sorted(rules - broken):
            result.append((marker, "marker", f"a marker of {rule} above a line that does not break it"))
    return sorted(result, key=lambda finding: finding[0])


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
        for number, rule, text in unallowed_in(path.read_text(encoding="utf-8"), cast):
            print(f"{path}:{number}: {rule}: {text}")
            failures += 1
    if failures:
        print(f"{failures} raw read(s) of map data outside src/engine/tag_data/: read through its views "
              "(tag_data_access.hpp), or mark the line with the reason it is safe "
              "(// map-data-door(RULE): REASON on the line above it)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
