#!/usr/bin/env python3
"""Generates the C++ tag structures and the tag walkers from src/engine/tag_definitions/tag_definitions.json.

    generate_tag_definitions.py DEFINITIONS OUTPUT_FOLDER

The definition file is checked first (check_tag_definitions.py runs the same checks alone); nothing is
written when it has a fault. Each pass writes one file into OUTPUT_FOLDER:
    tag_definitions.hpp   the structures, flag sets and enumerations with static_asserts of their layout
    tag_walkers.cpp       rebasing, dependency resolution and deep copy as straight code per class
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from tag_definitions import check, cpp_structures, cpp_walkers, model  # noqa: E402

SOURCE_NAME = "src/engine/tag_definitions/tag_definitions.json"
PASSES = [("tag_definitions.hpp", cpp_structures.generate), ("tag_walkers.cpp", cpp_walkers.generate)]


def load_checked(path):
    """The loaded definitions, or None after printing every fault as FILE:LINE: message."""
    try:
        definitions = model.load(path)
    except model.DefinitionError as error:
        print(f"{path}:{error.line}: {error.message}", file=sys.stderr)
        return None
    findings = check.check(definitions)
    for finding in findings:
        print(f"{path}:{finding.line}: {finding.message}", file=sys.stderr)
    return None if findings else definitions


def write_if_changed(path, text):
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


def main(arguments):
    if len(arguments) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    definitions = load_checked(arguments[0])
    if definitions is None:
        return 1
    folder = Path(arguments[1])
    folder.mkdir(parents=True, exist_ok=True)
    for file_name, generate in PASSES:
        write_if_changed(folder / file_name, generate(definitions, SOURCE_NAME))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
