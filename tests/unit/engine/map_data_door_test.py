#!/usr/bin/env python3
"""The check of the door for map data (tools/check_map_data_door.py) finds each raw way into a tag
structure and leaves other code alone; over a small source tree it spares the door and the allowed places
only for what they are allowed, and names the file and line of each finding."""
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
TOOL = ROOT / "tools" / "check_map_data_door.py"
DEFINITIONS = ROOT / "src" / "engine" / "tag_definitions" / "tag_definitions.json"
sys.path.insert(0, str(TOOL.parent))
import check_map_data_door as door  # noqa: E402

# A file that handles tag entries, so that the rules on roots and offsets apply to it.
TAGS = "const Engine::Tag *tag = Engine::get_tag(handle);\n"

# (code, the rules it breaks, one per finding in line order)
CASES = [
    (TAGS + "auto *root = tag->data;", ["root"]),
    (TAGS + "std::byte *root = entry.data;", ["root"]),
    (TAGS + "auto &first = model->geometries.elements[0];", ["elements"]),
    ("auto *parts = block . elements;", ["elements"]),
    ("auto *bitmap = reinterpret_cast<Bitmap *>(address);", ["cast"]),
    ("auto *bitmap = reinterpret_cast<const TagDefinitions::Bitmap *>(address);", ["cast"]),
    ("auto *globals = static_cast<Engine::TagDefinitions::HudGlobals*>(pointer);", ["cast"]),
    ("auto &block = *reinterpret_cast<TagReflexive<BitmapData> *>(address);", ["cast"]),
    ("auto *header = (TagDataHeader *)address;", ["cast"]),
    (TAGS + "std::memcpy(&count, root + 0x54, 4);", ["offset"]),
    (TAGS + "auto *sprites = reinterpret_cast<std::uint32_t *>(tag->data + 0x34);", ["root", "offset"]),
    # A file handles tag entries also when it includes a header of tags or looks a tag up.
    ('#include "engine/tag_data/tag_data_access.hpp"\nauto count = *(bitmap_tag->data + 0x54);', ["root", "offset"]),
    ("#include <vornelt/engine/tag.hpp>\nauto *root = found->data;", ["root"]),
    ("auto *root = Engine::get_tag(handle)->data;", ["root"]),
    # Not raw reads: calls named data, other types' data where no tag entry is handled, Lua's indices,
    # what comments and texts say, casts to types that are not tag structures.
    (TAGS + "std::memcpy(buffer.data(), text.data(), size);", []),
    ("name.data = luaL_checklstring(state, 1, &name.length);", []),
    (TAGS + "lua_rawseti(state, -2, static_cast<lua_Integer>(i) + 1);", []),
    (TAGS + "// tag->data + 0x34 holds the sequences, see block.elements\nint a;", []),
    (TAGS + 'log("tag->data + 0x34: reinterpret_cast<Bitmap *>(x)");', []),
    (TAGS + "/* reinterpret_cast<Bitmap *>(tag->data) */ int a;", []),
    ("auto *object = reinterpret_cast<BaseObject *>(address);", []),
    ("auto *bitmaps = reinterpret_cast<BitmapTable *>(address);", []),
    ("auto *root = record + 0x34;", []),
]


class Rules(unittest.TestCase):
    def test_each_raw_read_is_found_and_other_code_is_not(self):
        cast = door.cast_pattern({"Bitmap", "BitmapData", "HudGlobals"} | door.TAG_DATA_TYPES)
        for code, rules in CASES:
            with self.subTest(code=code):
                self.assertEqual([rule for _, rule, _ in door.findings_in(code, cast)], rules)


def write(tree, relative, text):
    path = tree / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


class Tree(unittest.TestCase):
    def check(self, files):
        with tempfile.TemporaryDirectory() as folder:
            tree = Path(folder)
            for place in door.ALLOWED:
                write(tree, place + "kept.cpp" if place.endswith("/") else place, "int kept;\n")
            for relative, text in files.items():
                write(tree, relative, text)
            result = subprocess.run([sys.executable, str(TOOL), "--sources", str(tree), "--definitions",
                                     str(DEFINITIONS)], capture_output=True, text=True)
            return result.returncode, result.stdout.replace(str(tree) + "/", "")

    def test_the_door_and_the_allowed_places_pass(self):
        code, output = self.check({
            "engine/tag_data/tag_entries.cpp": TAGS + "auto *root = reinterpret_cast<Bitmap *>(tag->data);\n",
            "engine/tag_definitions/tag_walk_actions.hpp": "auto *e = block.elements;\n",
            "features/tag_importing/map_cache.cpp": TAGS + "auto *b = reinterpret_cast<Bitmap *>(entry.data);\n",
            "engine/hud.cpp": "return reinterpret_cast<TagDefinitions::HudGlobals *>(address);\n",
            "output/text.cpp": "text.data = nullptr;\n",
        })
        self.assertEqual((code, output), (0, ""))

    def test_a_raw_read_elsewhere_is_named_by_file_and_line(self):
        code, output = self.check({
            "output/sprite.cpp": TAGS + "\nauto *root = reinterpret_cast<Bitmap *>(tag->data);\n",
            # An allowed place is spared only the rules it names.
            "engine/hud.cpp": TAGS + "auto *root = tag->data;\n",
        })
        self.assertEqual(code, 1)
        lines = output.splitlines()
        self.assertEqual([line.split(": ")[0:2] for line in lines[:-1]],
                         [["engine/hud.cpp:2", "root"], ["output/sprite.cpp:3", "cast"], ["output/sprite.cpp:3", "root"]])

    def test_an_allowed_place_that_is_gone_is_named(self):
        with tempfile.TemporaryDirectory() as folder:
            result = subprocess.run([sys.executable, str(TOOL), "--sources", folder, "--definitions",
                                     str(DEFINITIONS)], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("engine/hud.cpp: an allowed place that no longer exists", result.stdout)


if __name__ == "__main__":
    unittest.main()
