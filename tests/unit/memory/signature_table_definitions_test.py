#!/usr/bin/env python3
"""The signature table generator refuses definition files that break the tables' fixed contract."""
import re
import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
GENERATOR = ROOT / "tools" / "codegen" / "generate_signature_table.py"
sys.path.insert(0, str(ROOT / "tools" / "codegen"))
from run_generator import run_generator  # noqa: E402
DEFINITIONS = (ROOT / "src" / "memory" / "signature_table.def").read_text(encoding="utf-8")


def row_line(table, row):
    return re.search(rf"^{table} +{row} .*$", DEFINITIONS, re.M).group(0)


def replace_row(table, row, edit):
    line = row_line(table, row)
    return DEFINITIONS.replace(line, edit(line))


def set_field(index, value):
    def edit(line):
        fields = line.split(None, 4)
        fields[index] = value
        return "  ".join(fields)
    return edit


def swap_rows(table, first, second):
    """The file with the names, offsets and patterns of two rows exchanged (row numbers kept)."""
    a, b = row_line(table, first), row_line(table, second)
    def renumbered(line, row):
        fields = line.split(None, 4)
        fields[1] = str(row)
        return "  ".join(fields)
    return DEFINITIONS.replace(a, "\0").replace(b, renumbered(a, second)).replace("\0", renumbered(b, first))


def generate(text):
    return run_generator(GENERATOR, "signature_table.def", text)


class SignatureTableDefinitions(unittest.TestCase):
    def test_the_committed_file_generates_all_rows(self):
        code, errors, output = generate(DEFINITIONS)
        self.assertEqual(code, 0, errors)
        self.assertEqual(output.count('{"'), 79 + 45 + 1)
        self.assertIn('{"console_out", shared_1, std::size(shared_1), 0},', output)
        self.assertIn("0xA0, -1, -1, -1, -1, 0x84", output)

    def test_broken_contracts_are_refused_with_their_line(self):
        console_out = row_line("shared", 1)
        cases = {
            "rows out of order": (swap_rows("shared", 3, 4), 'shared row 3 must be "halo_path" with offset 1'),
            "a wrong offset": (replace_row("shared", 8, set_field(3, "9")), 'must be "map_index" with offset 10'),
            "a telling row changed": (
                replace_row("client", 2, lambda line: line.replace("7C 0C", "7C 0D")),
                "the pattern of d3d9_call_end_scene must be FF 92 A8 00 00 00 85 C0 7C 0C"),
            "the two loading screen rows apart": (
                replace_row("client", 44, lambda line: line + " 90"),
                "loading_screen_render_function must have the same pattern and offset"),
            "the two damage rows apart": (
                replace_row("shared", 49, lambda line: line + " 90"),
                "apply_damage_function must have the same pattern and offset"),
            "an offset past the pattern": (replace_row("shared", 24, set_field(3, "10")),
                                           "offset 10 is not below the pattern's 10 cells"),
            "a bad cell": (replace_row("shared", 9, lambda line: line.replace("44 40", "4G 40", 1)),
                           'bad pattern cell "4G"'),
            "a missing row": (DEFINITIONS.replace(row_line("client", 7) + "\n", ""),
                              "row 8 of the client table: expected row 7"),
            "a row past the client table's fixed rows": (
                DEFINITIONS.replace(row_line("client", 45), row_line("client", 45) + "\nclient   46   texture_cache   11"
                                    "   FF 74 24 0C FF 74 24 0C 57 FF 35 ?? ?? ?? ??"),
                "the client table has 46 rows, not 45"),
            "a pattern of any bytes only": (
                replace_row("shared", 12, set_field(4, "?? ?? ??")), "a pattern of ?? only matches anywhere"),
            "the tables out of order": (
                DEFINITIONS.replace(console_out, row_line("server", 1).replace("server", "client") + "\n" + console_out),
                "the shared table must come before the client table"),
        }
        for name, (text, message) in cases.items():
            with self.subTest(name):
                code, errors, output = generate(text)
                self.assertEqual(code, 1)
                self.assertIn(message, errors)
                self.assertRegex(errors, r"signature_table\.def:\d+: ")
                self.assertEqual(output, "", "nothing is written for a refused file")


if __name__ == "__main__":
    unittest.main()
