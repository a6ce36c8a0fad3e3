#!/usr/bin/env python3
"""Checks the tag definition file, src/engine/tag_definitions/tag_definitions.json, and generates the C++
tag structures and the tag walkers from it.

    generate_tag_definitions.py DEFINITIONS [OUTPUT_FOLDER]

Every fault of the file is printed as FILE:LINE: message, the exit code is 1 and nothing is written.
Without an output folder a sound file gets its counts printed; with one, each pass writes its files there:
    engine/tag_definitions/tag_definitions.hpp   the structures, flag sets and enumerations with
                                                 static_asserts of their layout
    engine/tag_definitions/tag_walks.cpp         rebasing, dependency resolution and deep copy as straight
                                                 code per class
    engine/tag_definitions/tag_validation_walks.cpp
                                                 the validating walk over a tag's tree read from a map file,
                                                 per class
    include/vornelt/plugins/lua_tag_bindings.hpp the exported Lua tag bindings
    plugins/lua/tag_bindings/...                 the Lua accessors, pushers, enumeration conversions and
                                                 class dispatch, the list of their exported names and the
                                                 tests' table of every type's bindings
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generated_file import write_if_changed  # noqa: E402
from tag_definitions import (check, counts, cpp_structures, cpp_validation, cpp_walkers, lua_bindings,  # noqa: E402
                             model)

SOURCE_NAME = "src/engine/tag_definitions/tag_definitions.json"


def one_file(path, generate):
    return lambda definitions, source_name: [(path, generate(definitions, source_name))]


# Each pass gives its files as (path under the output folder, text).
PASSES = [one_file("engine/tag_definitions/tag_definitions.hpp", cpp_structures.generate),
          one_file("engine/tag_definitions/tag_walks.cpp", cpp_walkers.generate),
          one_file("engine/tag_definitions/tag_validation_walks.cpp", cpp_validation.generate),
          lua_bindings.generate]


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
    files = [file for generate in PASSES for file in generate(definitions, SOURCE_NAME)]
    for path, text in files:
        write_if_changed(folder / path, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
