"""Runs the map file writer: python3 tools/mapwriter COMMAND ... (see cli.py)."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from mapwriter.cli import main  # noqa: E402

sys.exit(main())
