#!/usr/bin/env python3
"""Checks the tag definition file and prints what it holds.

    check_tag_definitions.py DEFINITIONS

Every fault is printed as FILE:LINE: message and the exit code is 1; a sound file prints its counts.
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generate_tag_definitions import load_checked  # noqa: E402
from tag_definitions import cpp_walkers  # noqa: E402


def counts(d):
    keys = sum(len(s.members) for s in d.structures)
    blocks = sum(1 for s in d.structures for m in s.members if m.kind == "block")
    values = sum(len(e.values) for e in d.enumerations)
    roots = len({c.root for c in d.classes})
    return (f"{len(d.structures) + len(d.flag_sets)} types ({len(d.structures)} structures, "
            f"{len(d.flag_sets)} flag sets), {keys} Lua keys, {len(d.enumerations)} enumerations with "
            f"{values} value texts, {blocks} block members, {len(d.classes)} tag class codes with "
            f"{roots} root structures, walk layouts of {cpp_walkers.walked_structure_count(d)} structures")


def main(arguments):
    if len(arguments) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    definitions = load_checked(arguments[0])
    if definitions is None:
        return 1
    print(counts(definitions))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
