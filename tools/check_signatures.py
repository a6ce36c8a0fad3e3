#!/usr/bin/env python3
"""Proves the signature rows against both builds of the stand-in game.

    check_signatures.py --definitions signature_table.def --client standin-client.exe
                        --server standin-server.exe --server-lacks-client-from ROW
                        --decoder [WINE-RUN] decode_instructions.exe

Reads each executable's first executable section (its raw data, as the framework's search does) and
asserts, for each build:
- every row that the build must carry (client: the shared and the client-only rows; server: the
  shared rows, the client-only rows ahead of ROW, and the marker) matches exactly once, and its
  match plus its offset is the place that the game's code marks for it (the symbol
  "signature.<name>", see standin/game/game_asm.inc);
- the rows that the build must lack (server: the client-only rows from ROW on; client: the marker)
  do not match at all;
- every place that the framework hooks, overrides or rewrites starts with whole instructions that
  the hook decoder relocates (at least five bytes, none of which reads the flags), as the framework's
  own decoder (tools/decode_instructions, run with the given command) finds; places reached through a
  call at a row must be the ones the game's code marks ("hook_site.<name>");
- every row whose location holds the address of game data (an operand) holds an address inside one of
  the game's data sections; so does every operand that a user reads at a fixed distance from a row's
  location, which must be the place that the game's code marks for it ("operand_site.<name>").
Prints every offending row and exits with 1 when there is one.
"""
import argparse
import re
import struct
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent / "codegen"))
import generate_signature_table  # noqa: E402  (the definition file's one parser and checker)

IMAGE_SCN_MEM_EXECUTE = 0x20000000

# The places hooked at each row: "site" is the location itself, an integer a distance from it, and
# ("call", N, mark) the target of the 5-byte call or jump at the location plus N, which the game's
# code marks as hook_site.<mark>.
HOOK_PLACES = {
    "on_tick": ["site"],
    "on_frame": ["site", ("call", 0x17, "on_frame_routine")],
    "map_load_path": ["site"],
    "read_map_file_data_call_1": ["site"],
    "read_map_file_data_call_2": ["site"],
    "load_map_function": ["site"],
    "loading_screen_handler": ["site"],
    "loading_screen_background_render_call": ["site"],
    "keyboard_input": ["site"],
    "mouse_input": ["site"],
    "gamepad_input": ["site"],
    "apply_damage_function": [6],
    "execute_console_command_function_call": ["site"],
    "execute_console_command_zelk_loader_hook": ["site"],
    "console_tab_completion_function_call": ["site"],
    "rcon_message_function_call": [("call", 9, "rcon_message_routine")],
    "read_region_permutation_function_reserve_local_vars_space": ["site"],
    "read_region_permutation_function_free_local_vars_space": ["site"],
    "read_region_permutation_function_param_1_read_1": ["site"],
    "read_region_permutation_function_param_1_read_2": ["site"],
    "network_game_client_decode_hud_message_call": ["site"],
    "network_game_server_decode_hud_message_call": ["site"],
    "d3d9_call_end_scene": ["site"],
    "d3d9_call_reset": ["site"],
    "d3d9_call_begin_scene": ["site"],
    "d3d9_set_video_mode": [("call", 12, "create_device_call")],
    "model_data_buffer_alloc": ["site"],
    "tag_data_read_done": ["site"],
    "load_map_function_multiplayer_call": ["site"],
    "load_map_function_singleplayer_call": ["site"],
    "hold_for_weapon_hud_button_name_draw": ["site"],
    "hold_for_action_message_left_quote_print": ["site"],
    "hold_for_action_message_right_quote_print": ["site"],
    "enqueue_sound_function": ["site"],
    "text_hook": ["site"],
    "play_bik_video_resolution_set": ["site"],
    "camera_data_read": [("call", 9, "camera_read_routine")],
    "render_hud_function_call": ["site"],
    "render_ui_function_call": ["site"],
    "render_post_carnage_report_call": ["site"],
    "render_widget_background_function_call": [("call", 5, "widget_background_routine")],
    "render_hud_element_bitmap_function_call": [("call", 5, "hud_element_bitmap_routine")],
    "render_navpoint_function_call": [("call", 9, "navpoints_routine")],
    "server_connect_function_call": ["site"],
    "loading_screen_handler": ["site"],
    "loading_screen_background_render_call": ["site"],
}


# The rows whose location holds the address of game data, with the distance from the location to that
# address (the others read it at the location itself).
ADDRESS_OPERANDS = {name: 0 for name in """
    engine_type halo_path resolution tick_counter map_index map_header controls_struct_address
    keyboard_keys_struct_address singleplayer_pause_menu_tag_path multiplayer_pause_menu_tag_path
    widget_globals widget_event_globals widget_cursor_globals camera_coord camera_type
    antenna_table_address object_table_address flag_table_address light_table_address
    player_handle_address player_table_address command_list_address_custom_edition
    help_command_function_command_list_address_1 help_command_function_command_list_address_2
    find_console_command_entry_function_command_list_address server_info_host server_info_client
    network_game_data_pointer window_globals d3d9_render_targets hud_icon_messages_tag_handle
    master_volume text_font_data effect_table_address decal_table_address particle_table_address
    game_paused_flag_address""".split()}
ADDRESS_OPERANDS.update({"server_type": 3, "current_gametype": 2, "loading_screen_handler": 1,
                         "loading_screen_render_function": 1})

# The operands of game data that users read at a fixed distance from the location of a row whose location
# is no operand: the distance and the mark of the operand (operand_site.<mark>).
DISTANT_OPERANDS = {"model_data_buffer_alloc": (7, "model_data_buffer"),
                    "load_bitmap_function": (27, "texture_cache")}


# What a hook's displaced instructions need: the bytes of the place, enough for every instruction that
# opens in the first five bytes to be whole.
PLACE_BYTES = 16


def decode_places(decoder, places):
    """The framework decoder's answer for each place's bytes: the lengths of the displaced instructions
    ("f" marking one that reads the flags), ending with "refused" when it refuses one."""
    if not places:
        return []
    text = "".join(place.hex(" ") + "\n" for place in places)
    result = subprocess.run(decoder, input=text, capture_output=True, text=True, check=False)
    answers = result.stdout.splitlines()
    if result.returncode != 0 or len(answers) != len(places):
        raise ValueError(f"the decoder {' '.join(decoder)} failed (exit code {result.returncode}): {result.stderr}")
    return [answer.split() for answer in answers]


class Executable:
    def __init__(self, path):
        self.path = Path(path)
        data = self.path.read_bytes()
        if data[:2] != b"MZ":
            raise ValueError(f"{path}: not an executable")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        count = struct.unpack_from("<H", data, pe + 6)[0]
        symbol_table, symbol_count = struct.unpack_from("<II", data, pe + 4 + 8)
        self.image_base = struct.unpack_from("<I", data, pe + 24 + 28)[0]
        self.sections = []
        for i in range(count):
            header = pe + 248 + 40 * i
            virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from("<IIII", data, header + 8)
            characteristics = struct.unpack_from("<I", data, header + 36)[0]
            self.sections.append((virtual_address, raw_size, raw_pointer, characteristics, virtual_size))
        code = next((s for s in self.sections if s[3] & IMAGE_SCN_MEM_EXECUTE), None)
        if code is None:
            raise ValueError(f"{path}: no executable section")
        self.code_address = self.image_base + code[0]
        self.code = data[code[2]:code[2] + code[1]]
        self.marks = self._read_marks(data, symbol_table, symbol_count)

    def _read_marks(self, data, table, count):
        """The symbols signature.*, hook_site.* and operand_site.*, by name, as addresses."""
        strings = table + 18 * count
        marks = {}
        index = 0
        while index < count:
            entry = table + 18 * index
            raw_name = data[entry:entry + 8]
            value, section, _, _, aux = struct.unpack_from("<IhHBB", data, entry + 8)
            if raw_name[:4] == b"\0\0\0\0":
                start = strings + struct.unpack_from("<I", raw_name, 4)[0]
                name = data[start:data.index(b"\0", start)].decode("ascii", "replace")
            else:
                name = raw_name.rstrip(b"\0").decode("ascii", "replace")
            if name.startswith(("signature.", "hook_site.", "operand_site.")) and 0 < section <= len(self.sections):
                marks[name] = self.image_base + self.sections[section - 1][0] + value
            index += 1 + aux
        return marks

    def matches(self, cells):
        pattern = b"".join(b"." if cell == -1 else re.escape(bytes([cell])) for cell in cells)
        return [self.code_address + m.start() for m in re.finditer(b"(?=" + pattern + b")", self.code, re.DOTALL)]

    def byte_at(self, address):
        return self.code[address - self.code_address]

    def word_at(self, address):
        return struct.unpack_from("<I", self.code, address - self.code_address)[0]

    def in_data(self, address):
        """Whether an address lies inside one of the image's sections that are not executable."""
        return any(self.image_base + s[0] <= address < self.image_base + s[0] + max(s[1], s[4])
                   for s in self.sections if not s[3] & IMAGE_SCN_MEM_EXECUTE)

    def place(self, address):
        """The bytes from address that the decoder reads for a hook there."""
        at = address - self.code_address
        return self.code[at:at + PLACE_BYTES]


def check_build(executable, carried, lacked):
    """The problems of one build, and its hook places to decode: (where, label, address) each."""
    problems = []
    hook_places = []
    for table, row in carried:
        where = f'{table} row {row["row"]} "{row["name"]}"'
        found = executable.matches(row["cells"])
        if len(found) != 1:
            listed = ", ".join(f"0x{address:08X}" for address in found[:5])
            problems.append(f"{where}: {len(found)} matches, not 1 {listed}".rstrip())
            continue
        location = found[0] + row["offset"]
        mark = executable.marks.get("signature." + row["name"])
        if mark != location:
            expected = "no mark" if mark is None else f"the marked place 0x{mark:08X}"
            problems.append(f"{where}: finds 0x{location:08X}, not {expected}")
            continue
        if row["name"] in ADDRESS_OPERANDS:
            address = executable.word_at(location + ADDRESS_OPERANDS[row["name"]])
            if not executable.in_data(address):
                problems.append(f"{where}: its operand 0x{address:08X} is not the address of game data")
        if row["name"] in DISTANT_OPERANDS:
            distance, name = DISTANT_OPERANDS[row["name"]]
            if executable.marks.get("operand_site." + name) != location + distance:
                problems.append(f'{where}: {distance} bytes into it is not the operand marked "{name}"')
            elif not executable.in_data(address := executable.word_at(location + distance)):
                problems.append(f"{where}: its operand {distance} bytes in, 0x{address:08X}, is not the address "
                                "of game data")
        for place in HOOK_PLACES.get(row["name"], []):
            if place == "site":
                address, label = location, "its location"
            elif isinstance(place, int):
                address, label = location + place, f"{place} bytes into it"
            else:
                _, distance, name = place
                opcode = executable.byte_at(location)
                if opcode not in (0xE8, 0xE9):
                    problems.append(f"{where}: the location holds no 5-byte call or jump")
                    continue
                offset = struct.unpack_from("<i", executable.code, location - executable.code_address + 1)[0]
                address, label = location + 5 + offset + distance, f"its call's target + {distance}"
                if executable.marks.get("hook_site." + name) != address:
                    problems.append(f'{where}: {label} (0x{address:08X}) is not the place marked "{name}"')
                    continue
            hook_places.append((where, label, address))
    for table, row in lacked:
        found = executable.matches(row["cells"])
        if found:
            problems.append(f'{table} row {row["row"]} "{row["name"]}" must be absent: found at '
                            + ", ".join(f"0x{address:08X}" for address in found[:5]))
    return problems, hook_places


def hook_place_problems(executable, hook_places, answers):
    problems = []
    for (where, label, address), answer in zip(hook_places, answers):
        bytes_seen = executable.place(address)[:8].hex(" ")
        if answer and answer[-1] in ("refused", "short"):
            problems.append(f"{where}: {label} starts with an instruction the hook decoder does not "
                            f"relocate ({bytes_seen})")
        elif any(length.endswith("f") for length in answer):
            problems.append(f"{where}: {label} displaces an instruction that reads the flags, which the "
                            f"hook's cave changes first ({bytes_seen})")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--definitions", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--server-lacks-client-from", type=int, required=True, metavar="ROW")
    parser.add_argument("--decoder", required=True, nargs="+", metavar="COMMAND",
                        help="runs tools/decode_instructions (under Wine)")
    arguments = parser.parse_args()

    tables = generate_signature_table.parse(arguments.definitions)
    generate_signature_table.check(arguments.definitions, tables)
    rows = {table: [(table, row) for row in tables[table]] for table in tables}
    first_missing = arguments.server_lacks_client_from
    builds = [
        (arguments.client, rows["shared"] + rows["client"], rows["server"]),
        (arguments.server, rows["shared"] + rows["client"][:first_missing - 1] + rows["server"],
         rows["client"][first_missing - 1:]),
    ]
    checked = []
    for path, carried, lacked in builds:
        executable = Executable(path)
        problems, hook_places = check_build(executable, carried, lacked)
        checked.append((executable, carried, lacked, problems, hook_places))
    # The framework's decoder answers for the hook places of both builds in one run.
    answers = decode_places(arguments.decoder, [executable.place(address) for executable, *_, places in checked
                                                for _, _, address in places])
    failed = False
    for executable, carried, lacked, problems, hook_places in checked:
        problems += hook_place_problems(executable, hook_places, answers[:len(hook_places)])
        answers = answers[len(hook_places):]
        name = executable.path.name
        for problem in problems:
            print(f"{name}: {problem}")
        print(f"{name}: {len(carried)} rows carried, {len(lacked)} absent, "
              + ("all as required" if not problems else f"{len(problems)} problems"))
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (generate_signature_table.DefinitionError, ValueError, OSError) as error:
        print(error, file=sys.stderr)
        sys.exit(1)
