"""Writing a generated file: only when its text changed, so that a build compiles again only what a change
of the definitions touched."""
from pathlib import Path


def write_if_changed(path, text):
    path = Path(path)
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")
