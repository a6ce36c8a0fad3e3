#!/usr/bin/env python3
"""Prints the line and branch coverage of each source file that a run reached, from the summary that
`llvm-cov export -summary-only` writes on standard input.

    llvm-cov-14 export -summary-only ... | coverage_summary.py ROOT
"""
import json
import sys


def main(root):
    for entry in json.load(sys.stdin)["data"][0]["files"]:
        lines, branches = entry["summary"]["lines"], entry["summary"]["branches"]
        if lines["covered"]:
            name = entry["filename"].removeprefix(root.rstrip("/") + "/")
            print(f"    {name:52} lines {lines['covered']:4} of {lines['count']:4} ({lines['percent']:.1f} %), "
                  f"branches {branches['covered']:4} of {branches['count']:4}")


if __name__ == "__main__":
    main(sys.argv[1])
