"""The map file writer: builds the game's map files from small descriptions.

A description (JSON) names the map, its edition and game type, its tags (class, path, root structure
with fields and blocks), the scenario's structure BSP entries, model data and raw data blobs, and byte
patches that break any one rule on purpose. `build_map` lays it all out (the 2048-byte header, the tag
data with its header, tag array, paths and structures at absolute addresses, the blobs and the model
data) and returns the file's bytes. See description.py for the format.
"""
from .description import DescriptionError, load_descriptions, parse_map
from .map_file import build_map

__all__ = ["DescriptionError", "build_map", "load_descriptions", "parse_map"]
