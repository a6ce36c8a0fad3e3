#!/usr/bin/env python3
"""The tag definition file passes its checks, and the checker refuses broken copies of it, naming the
line of each fault; the generator then writes nothing."""
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
CODEGEN = ROOT / "tools" / "codegen"
DEFINITIONS_PATH = ROOT / "src" / "engine" / "tag_definitions" / "tag_definitions.json"
DEFINITIONS = DEFINITIONS_PATH.read_text(encoding="utf-8")


def run(text, generate):
    """Runs the generator on a copy of the definitions holding `text`, to check it alone or also to
    generate; returns its exit code, its output and error texts and the files it generated."""
    with tempfile.TemporaryDirectory() as folder:
        definitions = Path(folder) / "tag_definitions.json"
        definitions.write_text(text, encoding="utf-8")
        output = Path(folder) / "generated"
        arguments = [str(definitions)] + ([str(output)] if generate else [])
        result = subprocess.run([sys.executable, str(CODEGEN / "generate_tag_definitions.py")] + arguments,
                                capture_output=True, text=True)
        files = sorted(str(p.relative_to(output)) for p in output.rglob("*") if p.is_file()) \
            if output.exists() else []
        return result.returncode, result.stdout, result.stderr, files


def line_of(text, needle):
    """The number of the only line that holds `needle`."""
    numbers = [number for number, line in enumerate(text.splitlines(), 1) if needle in line]
    assert len(numbers) == 1, needle
    return numbers[0]


def replace_once(text, old, new):
    assert text.count(old) == 1, old
    return text.replace(old, new)


class CommittedFile(unittest.TestCase):
    def test_passes_with_the_counts_of_the_tables(self):
        code, output, errors, _ = run(DEFINITIONS, generate=False)
        self.assertEqual(code, 0, errors)
        self.assertEqual(output.strip(),
                         "500 types (361 structures, 139 flag sets), 3838 Lua keys, 148 enumerations with "
                         "1415 value texts, 294 block members, 82 tag class codes with 81 root structures, "
                         "walk layouts of 215 structures")

    def test_generates_the_structures_and_the_walkers(self):
        code, _, errors, files = run(DEFINITIONS, generate=True)
        self.assertEqual(code, 0, errors)
        bindings = "plugins/lua/tag_bindings/"
        self.assertEqual(files, ["engine/tag_definitions/tag_definitions.hpp", "engine/tag_definitions/tag_validation_walks.cpp",
                                 "engine/tag_definitions/tag_walks.cpp",
                                 "include/vornelt/plugins/lua_tag_bindings.hpp",
                                 bindings + "lua_tag_binding_cases.cpp", bindings + "lua_tag_binding_exports.txt",
                                 bindings + "lua_tag_binding_tables.hpp"] +
                         [bindings + f"lua_tag_bindings_{part}.cpp" for part in range(1, 9)] +
                         [bindings + "lua_tag_class_dispatch.cpp", bindings + "lua_tag_enumerations.cpp"])

    def test_is_one_record_a_line(self):
        # Hand edits stay reviewable: every member, enumeration, flag set and class has a line of its own.
        data = json.loads(DEFINITIONS)
        records = (sum(len(s["members"]) + 1 for s in data["structures"]) + len(data["enumerations"]) +
                   len(data["flag_sets"]) + len(data["classes"]))
        self.assertLessEqual(records, DEFINITIONS.count("\n"))


class BrokenCopies(unittest.TestCase):
    def assert_refused(self, text, line, message):
        for generate in (False, True):
            code, _, errors, files = run(text, generate)
            self.assertEqual(code, 1)
            self.assertIn(f"tag_definitions.json:{line}: {message}", errors)
            self.assertEqual(files, [])

    def test_an_overlap_and_a_wrong_element_size(self):
        # The two faults that a hand edit of the file most easily makes: a member moved into the one
        # before it, and a block whose element size is not its element type's size.
        overlap = replace_once(DEFINITIONS, '{"offset": "0x30", "key": "processedPixelData"',
                               '{"offset": "0x2C", "key": "processedPixelData"')
        self.assert_refused(overlap, line_of(overlap, '"key": "processedPixelData"'),
                            "Bitmap.processedPixelData: offset 0x2C overlaps compressedColorPlateData, "
                            "which ends at 0x30")
        size = replace_once(DEFINITIONS, '"type": "BitmapData", "element_size": 48',
                            '"type": "BitmapData", "element_size": 44')
        self.assert_refused(size, line_of(size, '"type": "BitmapData", "element_size": 44'),
                            "Bitmap.bitmapData: element size 44 is not the 48 bytes of BitmapData")

    def test_other_faults_name_their_record(self):
        # (text replaced, its replacement, a text of the faulty line after the change, message)
        cases = [
            ('{"offset": "0x60", "key": "bitmapData"', '{"offset": "0x64", "key": "bitmapData"',
             '"0x64", "key": "bitmapData"', "Bitmap.bitmapData: ends at 0x70, beyond the 108 bytes of Bitmap"),
            ('{"offset": "0x54", "key": "bitmapGroupSequence"', '{"offset": "0x10", "key": "bitmapGroupSequence"',
             '"key": "bitmapGroupSequence"',
             "Bitmap.bitmapGroupSequence: offset 0x10 comes before that of spriteSpacing; "
             "members go in rising offsets"),
            ('"type": "BitmapUsage"', '"type": "BitmapUse"', '"type": "BitmapUse"',
             "Bitmap.usage: enumeration BitmapUse is not defined"),
            ('"type": "BitmapData", "element_size": 48, "set": false',
             '"type": "BitmapData", "element_size": 48, "set": true',
             '"element_size": 48, "set": true', "Bitmap.bitmapData: a block member is written through its own proxy"),
            ('{"offset": "0x17C", "key": "itemFlags"', '{"offset": "0x170", "key": "itemFlags"', '"key": "itemFlags"',
             "Item.itemFlags: offset 0x170 lies inside its base Object (0x17C bytes)"),
            ('"key": "sortOrder"', '"key": "accelerationScale"', '"0x182", "key": "accelerationScale"',
             "Item.accelerationScale: the key is a key of Object already"),
            ('{"code": "bitm", "root": "Bitmap", "walkers": ["rebase", "resolve", "copy"]}',
             '{"code": "bitm", "root": "Bitmap", "walkers": ["rebase", "copy"]}', '"code": "bitm"',
             "class bitm: walkers ['rebase', 'copy'], but the tree of Bitmap implies ['rebase', 'resolve', 'copy']"),
            ('{"code": "wind", "root": "Wind"', '{"code": "wind", "root": "Wint"', '"code": "wind"',
             "class wind: root structure Wint is not defined"),
            ('"values": ["dxt1", "dxt3", "dxt5", "16_bit"', '"values": ["dxt1", "dxt3", "dxt1", "16_bit"',
             '"name": "BitmapFormat"', "enumeration BitmapFormat: 'dxt1' appears twice"),
            ('"bits": ["enable_diffusion_dithering"', '"bits": ["disable_height_map_compression"',
             '"name": "BitmapFlags"', "flag set BitmapFlags: 'disable_height_map_compression' appears twice"),
        ]
        for old, new, needle, message in cases:
            with self.subTest(message=message):
                text = replace_once(DEFINITIONS, old, new)
                self.assert_refused(text, line_of(text, needle), message)

    def test_text_that_is_not_json(self):
        self.assert_refused(DEFINITIONS.replace('"classes": [', '"classes": [,', 1),
                            line_of(DEFINITIONS, '"classes": ['), "not valid JSON")


if __name__ == "__main__":
    unittest.main()
