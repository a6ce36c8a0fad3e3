#!/usr/bin/env python3
"""Adds up how often the stand-in game entered code that may reach the framework at each stack alignment
in a test run.

    entry_alignment_counts.py [FOLDER]

Every game process of a run (the stand-in game and each test executable that is a game) writes its
counts as it ends into a file of its own in the folder that the environment variable
STANDIN_ENTRY_COUNTS names (standin/game/entries.hpp); a process that crashed or was ended writes none. scripts/test names build/test-results/game-entries,
the default FOLDER. A file holds one line, "game entries by stack alignment: 0: N, 4: N, 8: N, 12: N"
(the stack pointer at the entry's call, that many bytes past a multiple of 16). Prints the sums in the
same form, after the number of processes; exits with 1 when the folder holds no counts.
"""
import re
import sys
from pathlib import Path

LINE = re.compile(r"^game entries by stack alignment: 0: (\d+), 4: (\d+), 8: (\d+), 12: (\d+)$")


def main(folder):
    sums = [0, 0, 0, 0]
    processes = 0
    for path in sorted(Path(folder).glob("entries-*.txt")):
        match = LINE.match(path.read_text(encoding="ascii").strip())
        if match is None:
            print(f"{path}: not a line of counts", file=sys.stderr)
            return 1
        sums = [total + int(count) for total, count in zip(sums, match.groups())]
        processes += 1
    if processes == 0:
        print(f"no counts in {folder}", file=sys.stderr)
        return 1
    counts = ", ".join(f"{alignment}: {count}" for alignment, count in zip((0, 4, 8, 12), sums))
    print(f"{processes} game processes; game entries by stack alignment: {counts} (all: {sum(sums)})")
    return 0


if __name__ == "__main__":
    default = Path(__file__).resolve().parent.parent / "build" / "test-results" / "game-entries"
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else default))
