#!/usr/bin/env python3
"""The generator of the Lua engine proxies: what it writes from the committed definitions (the same bytes
every time), and that the faults of its own, beyond the checker's, write nothing."""
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
GENERATOR = ROOT / "tools" / "codegen" / "generate_lua_engine_objects.py"
DEFINITIONS = (ROOT / "src" / "engine" / "engine_records.def").read_text(encoding="utf-8")


def generate(text):
    """The exit code, the error output and the three outputs (None when not written) of a definition text."""
    with tempfile.TemporaryDirectory() as folder:
        definitions = Path(folder) / "engine_records.def"
        definitions.write_text(text, encoding="utf-8")
        outputs = [Path(folder) / name for name in ("objects.hpp", "strings.hpp", "objects.cpp")]
        result = subprocess.run([sys.executable, str(GENERATOR), str(definitions)] + [str(path) for path in outputs],
                                capture_output=True, text=True)
        return result.returncode, result.stderr, [path.read_text() if path.exists() else None for path in outputs]


def replace_once(pattern, replacement):
    changed, count = re.subn(pattern, replacement, DEFINITIONS, count=1, flags=re.M)
    assert count == 1, pattern
    return changed


class LuaEngineObjectsGenerator(unittest.TestCase):
    def test_the_committed_definitions(self):
        code, errors, (header, strings, source) = generate(DEFINITIONS)
        self.assertEqual((code, errors), (0, ""))
        self.assertEqual(len(re.findall(r"^VORNELT_API void lua_push_meta_(engine|event)_\w+\(", header, re.M)), 76)
        self.assertEqual(len(re.findall(r"^VORNELT_API .* \w+_(to|from)_string\(", header, re.M)), 46)
        self.assertIn("using Accepted = EngineRecordList<Engine::DeviceObject, Engine::DeviceMachineObject, "
                      "Engine::DeviceControlObject, Engine::DeviceLightFixtureObject>;", header)
        self.assertIn("#include <vornelt/engine/network_game.hpp>", header, "where NetworkGameType is declared")
        self.assertEqual(len(re.findall(r"^int lua_(engine|event)_\w+__(index|newindex)\(lua_State \*state\) \{",
                                        source, re.M)), 152)
        # A derived record passes what it does not know to its base, the chain ends at the base object.
        self.assertIn("    return read_unit_object(state, record, key);", source)
        self.assertIn("    return write_object(state, record, key);", source)
        self.assertIn('{{{0, "biped"}, {1, "vehicle"}', strings)
        self.assertEqual(generate(DEFINITIONS)[2], [header, strings, source], "the same bytes every time")

    def test_its_own_faults_write_nothing(self):
        cases = [
            # A path whose size does not follow it.
            (replace_once(r"^    0x8 path_size           u32\n", "    0x8 path_size           u16\n"),
             "a path is followed by its u32 size"),
            # Two records whose accessors would have one name.
            (replace_once(r"push lua_push_meta_engine_color_r_g_b$", "push lua_push_meta_event_color_a_r_g_b"),
             "have one accessor name"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                code, errors, outputs = generate(text)
                self.assertEqual(code, 1, errors)
                self.assertIn(message, errors)
                self.assertEqual(outputs, [None, None, None])


if __name__ == "__main__":
    unittest.main()
