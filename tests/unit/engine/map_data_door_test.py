#!/usr/bin/env python3
"""The check of the door for map data (tools/check_map_data_door.py) finds each raw way into a tag
structure and leaves other code alone; a marker spares the one line below it only the rules it names, and
a faulty marker is a finding; over a small source tree it spares the door, and names the file and line of
each finding."""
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


MARKED = "// map-data-door(root, cast): the tree was checked whole\n"
RAW = "auto *b = reinterpret_cast<Bitmap *>(entry.data);\n"

# (code, (line, rule) of each finding that no marker allows, and of each faulty marker)
MARKER_CASES = [
    (TAGS + MARKED + RAW, []),
    # A marker spares one line: the next line of code, below the lines its reason goes on over.
    (TAGS + MARKED + RAW + RAW, [(4, "cast"), (4, "root")]),
    (TAGS + "    // map-data-door(root, cast): the tree was checked\n    // whole when the map was read\n    " + RAW, []),
    (TAGS + "// map-data-door(root): a root, but the cast is not\n" + RAW, [(3, "cast")]),
    (TAGS + "// map-data-door(cast): one\n// map-data-door(root): two\n" + RAW, []),
    # A marker after code or in a text is none.
    (TAGS + RAW.rstrip() + " // map-data-door(root, cast): too late\n", [(2, "cast"), (2, "root")]),
    (TAGS + 'log("// map-data-door(root, cast): said");\n' + RAW, [(3, "cast"), (3, "root")]),
    # Faulty markers.
    (TAGS + "// map-data-door(root, cast)\n" + RAW, [(2, "marker"), (3, "cast"), (3, "root")]),
    (TAGS + "// map-data-door(root, cast):\n" + RAW, [(2, "marker"), (3, "cast"), (3, "root")]),
    (TAGS + "// map-data-door(roots): a typo\n" + RAW, [(2, "marker"), (3, "cast"), (3, "root")]),
    (TAGS + "// map-data-door(): none\n" + RAW, [(2, "marker"), (3, "cast"), (3, "root")]),
    (TAGS + "// map-data-door(root, elements): more than the line breaks\n" + RAW, [(2, "marker"), (3, "cast")]),
    (TAGS + "// map-data-door(root): above no code\n", [(2, "marker")]),
]


class Rules(unittest.TestCase):
    cast = door.cast_pattern({"Bitmap", "BitmapData", "HudGlobals"} | door.TAG_DATA_TYPES)

    def test_each_raw_read_is_found_and_other_code_is_not(self):
        for code, rules in CASES:
            with self.subTest(code=code):
                self.assertEqual([rule for _, rule, _ in door.findings_in(code, self.cast)], rules)

    def test_a_marker_spares_its_line_the_rules_it_names_and_a_faulty_marker_is_found(self):
        for code, found in MARKER_CASES:
            with self.subTest(code=code):
                self.assertEqual([(line, rule) for line, rule, _ in door.unallowed_in(code, self.cast)], found)


def write(tree, relative, text):
    path = tree / relative
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text, encoding="utf-8")


class Tree(unittest.TestCase):
    def check(self, files):
        with tempfile.TemporaryDirectory() as folder:
            tree = Path(folder)
            for relative, text in files.items():
                write(tree, relative, text)
            result = subprocess.run([sys.executable, str(TOOL), "--sources", str(tree), "--definitions",
                                     str(DEFINITIONS)], capture_output=True, text=True)
            return result.returncode, result.stdout.replace(str(tree) + "/", "")

    def test_the_door_and_the_marked_lines_pass(self):
        code, output = self.check({
            "engine/tag_data/tag_entries.cpp": TAGS + "auto *root = reinterpret_cast<Bitmap *>(tag->data);\n",
            "engine/tag_definitions/tag_walk_actions.hpp": "auto *e = block.elements;\n",
            "features/tag_importing/map_cache.cpp": TAGS + MARKED + RAW,
            "engine/hud.cpp": "// map-data-door(cast): the game's own\n"
                              "return reinterpret_cast<TagDefinitions::HudGlobals *>(address);\n",
            "output/text.cpp": "text.data = nullptr;\n",
        })
        self.assertEqual((code, output), (0, ""))

    def test_a_raw_read_elsewhere_is_named_by_file_and_line(self):
        code, output = self.check({
            "output/sprite.cpp": TAGS + "\nauto *root = reinterpret_cast<Bitmap *>(tag->data);\n",
            # A marked line is spared only the rules its marker names.
            "engine/hud.cpp": TAGS + "// map-data-door(cast): the game's own\n" + RAW,
        })
        self.assertEqual(code, 1)
        lines = output.splitlines()
        self.assertEqual([line.split(": ")[0:2] for line in lines[:-1]],
                         [["engine/hud.cpp:3", "root"], ["output/sprite.cpp:3", "cast"], ["output/sprite.cpp:3", "root"]])

    def test_a_new_raw_read_in_a_file_with_marked_lines_is_found(self):
        # Tag importing's files were once spared whole; now only their marked lines are.
        code, output = self.check({
            "features/tag_importing/map_cache.cpp": TAGS + MARKED + RAW + "\nauto count = *(entry.data + 0x54);\n",
        })
        self.assertEqual(code, 1)
        self.assertEqual([line.split(": ")[0:2] for line in output.splitlines()[:-1]],
                         [["features/tag_importing/map_cache.cpp:5", "root"],
                          ["features/tag_importing/map_cache.cpp:5", "offset"]])

    def test_a_marker_that_spares_nothing_is_named(self):
        code, output = self.check({"engine/hud.cpp": "// map-data-door(cast): gone\nreturn globals;\n"})
        self.assertEqual(code, 1)
        self.assertIn("engine/hud.cpp:1: marker: a marker of cast above a line that does not break it", output)


if __name__ == "__main__":
    unittest.main()
