#!/usr/bin/env python3
"""Checks the tag definition file, src/engine/tag_definitions/tag_definitions.json, and generates the C++
tag structures and the tag walkers from it.

    generate_tag_definitions.py DEFINITIONS [OUTPUT_FOLDER]

Every fault of the file is printed as FILE:LINE: message, the exit code is 1 and nothing is written.
Without an output folder a sound file gets its counts printed; with one, each pass writes a file there:
    tag_definitions.hpp   the structures, flag sets and enumerations with static_asserts of their layout
    tag_walks.cpp       rebasing, dependency resolution and deep copy as straight code per class
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generated_file import write_if_changed  # noqa: E402
from tag_definitions import check, counts, cpp_structures, cpp_walkers, model  # noqa: E402

SOURCE_NAME = "src/engine/tag_definitions/tag_definitions.json"
PASSES = [("tag_definitions.hpp", cpp_structures.generate), ("tag_walks.cpp", cpp_walkers.generate)]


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


def main(arguments):
    if len(arguments) not in (1, 2):
        print(__doc__, file=sys.stderr)
        return 2
    definitions = load_checked(arguments[0])
    if definitions is None:
        return 1
    if len(arguments) == 1:
        print(counts.summary(definitions))
        return 0
    folder = Path(arguments[1])
    folder.mkdir(parents=True, exist_ok=True)
    for file_name, generate in PASSES:
        write_if_changed(folder / file_name, generate(definitions, SOURCE_NAME))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
