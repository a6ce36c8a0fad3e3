#!/usr/bin/env python3
"""Holds the C and C++ sources to the style of the tree's .clang-format.

    check_format.py --root ROOT [--clang-format PROGRAM]   (PROGRAM: clang-format-14)

Asks clang-format, in its dry-run mode, about every C and C++ file that git tracks under ROOT (every
such file under ROOT but the build and dependency folders when ROOT is not a git checkout). Prints each
file that it would change, with the first place it names, and exits with 1 when there is one. Fix a
file with `clang-format -i FILE`.
"""
import argparse
import shutil
import subprocess
import sys
from pathlib import Path

SUFFIXES = (".c", ".cpp", ".h", ".hpp")
# Folders of a checkout that hold no sources of ours.
SKIPPED = {".git", ".deps", "build"}
# Files handed to one clang-format run.
BATCH = 64


def source_files(root: Path) -> list[Path]:
    try:
        listed = subprocess.run(["git", "-C", str(root), "ls-files", "-z", "--", *(f"*{s}" for s in SUFFIXES)],
                                check=True, capture_output=True).stdout
        return sorted(root / name for name in listed.decode().split("\0") if name)
    except (OSError, subprocess.CalledProcessError):
        return sorted(path for path in root.rglob("*")
                      if path.suffix in SUFFIXES and path.is_file()
                      and not SKIPPED.intersection(path.relative_to(root).parts))


def unformatted(program: str, files: list[Path]) -> dict[Path, str]:
    """The files among FILES that clang-format would change, each with the first line it reports."""
    found: dict[Path, str] = {}
    for start in range(0, len(files), BATCH):
        batch = files[start:start + BATCH]
        run = subprocess.run([program, "--dry-run", "--Werror", "--ferror-limit=1", *map(str, batch)],
                             capture_output=True, text=True)
        if run.returncode == 0:
            continue
        for line in run.stderr.splitlines():
            for path in batch:
                if line.startswith(f"{path}:") and path not in found:
                    found[path] = line[len(str(path)) + 1:]
        if not any(path in found for path in batch):
            raise RuntimeError(f"{program} failed: {run.stderr.strip()}")
    return found


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", type=Path, required=True)
    parser.add_argument("--clang-format", default="clang-format-14")
    arguments = parser.parse_args()
    program = shutil.which(arguments.clang_format)
    if program is None:
        print(f"check_format: {arguments.clang_format} is not installed (scripts/bootstrap installs it)")
        return 1
    root = arguments.root.resolve()
    files = source_files(root)
    if not files:
        print(f"check_format: no C or C++ sources under {root}")
        return 1
    found = unformatted(program, files)
    for path, place in sorted(found.items()):
        print(f"{path.relative_to(root)}: not formatted: {place}")
    print(f"check_format: {len(files)} files, {len(found)} not formatted")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
