#!/usr/bin/env python3
"""The format check finds a source that clang-format would change and passes a tree that it would not."""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
CHECK = ROOT / "tools" / "check_format.py"

CASES = [
    # (name, files of the tree, exit code, the files it names)
    ("formatted", {"a.cpp": "int f() {\n    return 1;\n}\n", "b.hpp": "#pragma once\n"}, 0, []),
    ("one file not formatted", {"a.cpp": "int f() {\n    return 1;\n}\n", "sub/b.hpp": "int  g( ) ;\n"}, 1, ["sub/b.hpp"]),
    ("a C file", {"c.c": "int h(void){return 2;}\n"}, 1, ["c.c"]),
]


def main() -> int:
    failures = 0
    for name, files, expected_code, expected_named in CASES:
        with tempfile.TemporaryDirectory() as directory:
            tree = Path(directory)
            shutil.copy(ROOT / ".clang-format", tree / ".clang-format")
            for path, text in files.items():
                (tree / path).parent.mkdir(parents=True, exist_ok=True)
                (tree / path).write_text(text)
            # A build folder is never read, formatted or not.
            (tree / "build").mkdir()
            (tree / "build" / "generated.cpp").write_text("int  x ;\n")
            run = subprocess.run([sys.executable, str(CHECK), "--root", str(tree)], capture_output=True, text=True)
            named = sorted(line.split(": not formatted")[0] for line in run.stdout.splitlines()
                           if ": not formatted" in line)
            if run.returncode != expected_code or named != expected_named:
                print(f"FAIL {name}: exit {run.returncode}, named {named}\n{run.stdout}{run.stderr}")
                failures += 1
            else:
                print(f"ok {name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
