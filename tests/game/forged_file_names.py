#!/usr/bin/env python3
"""Empties the game directory of the test of forged texts in the log and puts plugin files into its
plugins folder whose names hold a line break, an escape character and a fake log line.

    forged_file_names.py GAME_DIRECTORY

Windows refuses such names, and Wine, which lists them from the build machine's file system, opens none of
them: only the build machine can make them, before the test's game starts.
"""
import shutil
import sys
from pathlib import Path

FORGED_NAME = "plugin\r\n2026-12-28 00:00:00 ERROR [Vornelt] FORGED-BY-FILE-NAME\x1b[2J"


def main():
    game = Path(sys.argv[1])
    shutil.rmtree(game, ignore_errors=True)
    plugins = game / "vornelt" / "plugins"
    plugins.mkdir(parents=True)
    for extension in (".lua", ".dll"):
        (plugins / (FORGED_NAME + extension)).write_bytes(b"")


if __name__ == "__main__":
    main()
