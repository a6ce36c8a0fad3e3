"""Runs a code generator of this folder on a definition text, for the generators' own tests."""
import subprocess
import sys
import tempfile
from pathlib import Path


def run_generator(generator, file_name, text):
    """Writes `text` to a definition file named `file_name` in a fresh folder, runs `generator` on it and
    returns its exit code, its error output and the generated C++ (empty when none was written)."""
    with tempfile.TemporaryDirectory() as folder:
        definitions = Path(folder) / file_name
        definitions.write_text(text, encoding="utf-8")
        output = definitions.with_suffix(".cpp")
        result = subprocess.run([sys.executable, str(generator), str(definitions), str(output)],
                                capture_output=True, text=True)
        return result.returncode, result.stderr, output.read_text() if output.exists() else ""
