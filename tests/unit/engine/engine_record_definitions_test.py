#!/usr/bin/env python3
"""The engine record definitions pass their checker, and a copy broken in one place fails it there."""
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
CHECKER = ROOT / "tools" / "codegen" / "engine_records.py"
GENERATOR = ROOT / "tools" / "codegen" / "generate_engine_records.py"
DEFINITIONS = (ROOT / "src" / "engine" / "engine_records.def").read_text(encoding="utf-8")
sys.path.insert(0, str(CHECKER.parent))
import engine_records  # noqa: E402


def check(text):
    """The checker's exit code and error output for a definition text."""
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "engine_records.def"
        path.write_text(text, encoding="utf-8")
        result = subprocess.run([sys.executable, str(CHECKER), str(path)], capture_output=True, text=True)
        return result.returncode, result.stderr


def line_of(text, pattern):
    return next(number for number, line in enumerate(text.splitlines(), 1) if re.search(pattern, line))


def replace_once(pattern, replacement):
    changed, count = re.subn(pattern, replacement, DEFINITIONS, count=1, flags=re.M)
    assert count == 1, pattern
    return changed


class EngineRecordDefinitions(unittest.TestCase):
    def test_the_committed_file_passes_and_holds_every_record(self):
        code, errors = check(DEFINITIONS)
        self.assertEqual((code, errors), (0, ""))
        model = engine_records.load(ROOT / "src" / "engine" / "engine_records.def")
        self.assertEqual(len(model.records), 76)
        self.assertEqual(len(model.enums), 23)
        self.assertEqual(sum(len(record.keys) for record in model.records.values()), 647)
        bases = {name: record.base for name, record in model.records.items() if record.base}
        self.assertEqual(bases, {
            "DeviceObject": "BaseObject", "DeviceMachineObject": "DeviceObject",
            "DeviceControlObject": "DeviceObject", "DeviceLightFixtureObject": "DeviceObject",
            "UnitObject": "BaseObject", "BipedObject": "UnitObject", "VehicleObject": "UnitObject",
            "ItemObject": "BaseObject", "GarbageObject": "ItemObject", "WeaponObject": "ItemObject",
            "EquipmentObject": "ItemObject", "ProjectileObject": "ItemObject"})
        # Two views of one member, and the rules with their texts, as the proxies will need them.
        base = model.records["BaseObject"]
        team = [key for key in base.keys if key.offset == 0xB8]
        self.assertEqual([(key.key, str(key.read)) for key in team],
                         [("teamOwner", "enum"), ("multiplayerTeamOwner", "enum(NetworkGameMultiplayerTeam)")])
        self.assertEqual(base.newindex_key_type, "Invalid key")
        path = next(key for key in model.records["TagDependency"].keys if key.key == "path")
        self.assertEqual(path.write.texts, ["Invalid path", "Path is too long"])
        reload = next(key for key in model.records["Player"].keys if key.key == "reload")
        self.assertEqual((reload.offset, reload.bit.first, str(reload.write)),
                         (0x11C, 13, 'boolean_bit("Invalid value type")'))
        self.assertEqual(model.records["VehicleFlags"].check_value, ("boolean", "Invalid key type", ["unknownVehicle2"]))
        self.assertEqual(model.enums["PlayerObjectiveMode"].values[-1], (-1, "none", "PLAYER_OBJECTIVE_MODE_NONE"))
        self.assertIsNone(model.enums["UnitThrowingGrenadeState"].error)

    def test_a_broken_copy_fails_where_it_is_broken(self):
        cases = [
            # Two members over the same bytes.
            (replace_once(r"^    0x0BA name_list_index ", "    0x0B9 name_list_index "),
             "name_list_index", "is not aligned to 2"),
            (replace_once(r"^    0x0BC moving_time ", "    0x0BA moving_time "),
             "moving_time", "overlaps name_list_index"),
            # A member beyond its record, and a derived member inside its base.
            (replace_once(r"^    0x0D5 quit ", "    0x200 quit "), "0x200 quit", "lies outside Player"),
            (replace_once(r"^    0x1F4 actor ", "    0x1F0 actor "), "0x1F0 actor", "lies inside the base BaseObject"),
            # A record whose size its members do not fit, and a block of another size than its type's.
            (replace_once(r"^record Point3D size 12 ", "record Point3D size 10 "), "0x8 z ", "lies outside Point3D"),
            (replace_once(r"^    0x0B8 team_owner                ScenarioTeamIndex",
                          "    0x0B8 team_owner                u32"), "0x0BA name_list_index", "overlaps team_owner"),
            # Bits that overlap or do not fit.
            (replace_once(r"^    bit 1 on_ground ", "    bit 0 on_ground "), "bit 0 on_ground", "overlap no_collision"),
            (replace_once(r"^    bit 13 killed_no_stats ", "    bit 16 killed_no_stats "), "bit 16 killed_no_stats",
             "do not lie inside the 16 bits"),
            # Keys, rules and types that the file does not know or that do not fit.
            (replace_once(r'"ctfFlagReturns"', '"ctfFlagGrabs"'), "0x2 ctf_flag_returns", "defined twice"),
            (replace_once(r'"speed"                 number      number', '"speed"                 number      float'),
             '"speed" .* float', "unknown write rule float"),
            (replace_once(r'"heat"                  number      number', '"heat"                  integer     number'),
             '"heat" ', "read rule integer does not fit a member of type f32"),
            (replace_once(r'Vector3D    "position"              proxy       read_only',
                          'Vector3E    "position"              proxy       read_only'), "Vector3E", "unknown type Vector3E"),
            (replace_once(r'"multiplayerTeamOwner"      enum\(NetworkGameMultiplayerTeam\)',
                          '"multiplayerTeamOwner"      enum(UnitBaseSeat)'), '"multiplayerTeamOwner"',
             "read rule enum does not fit"),
            (replace_once(r'array\("Invalid value type"\)\n    0x180', 'array\n    0x180'), '"regionHealths"',
             "takes 1 quoted text"),
            (replace_once(r"^    view 0x0C Point3D       2 ", "    view 0x0E Point3D       2 "), "view 0x0E",
             "does not lie over whole members"),
            (replace_once(r'^    255 "invalid"\nend\n\nenum UnitReplacement', '    256 "invalid"\nend\n\nenum UnitReplacement'),
             '256 "invalid"', "does not fit u8"),
            (replace_once(r'^    1 "puppet"', '    1 "master"'), '1 "master"', "listed twice"),
            (replace_once(r"^record UnitObject size 0x4CC extends BaseObject",
                          "record UnitObject size 0x4CC extends BaseObjekt"), "^record UnitObject",
             "extends BaseObjekt, which is not a record"),
        ]
        for text, where, message in cases:
            with self.subTest(message=message):
                code, errors = check(text)
                self.assertEqual(code, 1, errors)
                self.assertIn(f":{line_of(text, where)}: ", errors)
                self.assertIn(message, errors)

    def test_the_generated_header_proves_the_layout(self):
        with tempfile.TemporaryDirectory() as folder:
            header, checks = Path(folder) / "engine_records.hpp", Path(folder) / "engine_enum_checks.cpp"
            result = subprocess.run([sys.executable, str(GENERATOR), str(ROOT / "src" / "engine" / "engine_records.def"),
                                     str(header), str(checks)], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            text = header.read_text(encoding="utf-8")
            enum_checks = checks.read_text(encoding="utf-8")
        self.assertIn("struct UnitObject : BaseObject {", text)
        self.assertIn("static_assert(offsetof(VehicleObject, network) == 0x524);", text)
        self.assertIn("static_assert(sizeof(BipedObject) == 0x550);", text)
        self.assertIn("bits.unknown_vehicle2 = 0x7; return bits; }()) == 0xe0U);", text)
        self.assertIn("    OBJECT_TYPE_SOUND_SCENERY = 11,", text)
        # Enumerations that other headers declare are not declared again, but checked against them.
        self.assertNotIn("enum EngineEdition", text)
        self.assertIn("#include <vornelt/engine/map.hpp>", enum_checks)
        self.assertIn("static_assert(CACHE_FILE_CUSTOM_EDITION_COMPRESSED == 2249851489);", enum_checks)
        self.assertIn("static_assert(std::is_same_v<std::underlying_type_t<EngineEdition>, std::int32_t>);",
                      enum_checks)

    def test_a_faulty_file_generates_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            definitions = Path(folder) / "engine_records.def"
            definitions.write_text(replace_once(r"^    0x1F4 actor ", "    0x1F0 actor "), encoding="utf-8")
            header = Path(folder) / "engine_records.hpp"
            result = subprocess.run([sys.executable, str(GENERATOR), str(definitions), str(header),
                                     str(Path(folder) / "engine_enum_checks.cpp")], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("lies inside the base BaseObject", result.stderr)
        self.assertFalse(header.exists())


if __name__ == "__main__":
    unittest.main()
