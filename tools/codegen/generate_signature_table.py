#!/usr/bin/env python3
"""Generates the framework's signature tables (C++) from src/memory/signature_table.def.

    generate_signature_table.py DEFINITIONS OUTPUT

The definition file holds one row a line: table, row number, name, offset, then the pattern cells
(two hexadecimal digits each, ?? for any byte). Before writing anything the generator checks the
rows against the fixed contract of the tables: the order, the names and the offsets of every row,
the bytes of the telling rows, and the rows that must be identical. Errors name the file and line.
"""
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generated_file import write_if_changed  # noqa: E402

TABLES = ("shared", "client", "server")

# The fixed contract: every row's name and offset, in search order.
EXPECTED_ROWS = {
    "shared": """
        console_out 0; engine_type 4; halo_path 1; resolution 4; tick_counter 1; server_type 0;
        current_gametype 0; map_index 10; get_tag_handle 0; on_tick 0; on_frame 0; on_map_load 0;
        map_header 2; map_load_path 0; read_map_file_data 0; read_map_file_data_call_1 0;
        read_map_file_data_call_2 9; load_map_function 0; keyboard_input 0; mouse_input 0;
        gamepad_input 0; get_button_name_function 0; controls_struct_address 11;
        keyboard_keys_struct_address 1; singleplayer_pause_menu_tag_path 1;
        multiplayer_pause_menu_tag_path 1; widget_globals 8; widget_event_globals 8;
        widget_cursor_globals 4; widget_create_function 0; widget_open_function 0;
        widget_close_function 0; widget_find_function 0; widget_focus_function 0;
        widget_list_item_index_function 0; widget_memory_release_function 0; camera_coord 2;
        camera_type 2; antenna_table_address 2; object_table_address 2; delete_object_function 0;
        create_object_function 0; create_object_query_function 0; apply_damage_function 0;
        flag_table_address 2; light_table_address 2; player_handle_address 2; player_table_address 1;
        apply_damage_function 0; unit_enter_vehicle_function 0; unit_exit_vehicle_function 0;
        execute_console_command_function 0; execute_console_command_function_call 5;
        execute_console_command_zelk_loader_hook 0; console_unknown_command_message_print_call 0;
        console_tab_completion_function_call 0; command_list_address_custom_edition 1;
        help_command_function_command_list_address_1 3; help_command_function_command_list_address_2 3;
        find_console_command_entry_function_command_list_address 3;
        find_console_command_entry_function_command_list_count 3;
        network_game_client_send_chat_message_function 0; server_info_player_list_offset 4;
        server_info_host 1; server_info_client 1; rcon_message_function_call 0;
        read_region_permutation_function_reserve_local_vars_space 0;
        read_region_permutation_function_free_local_vars_space 6;
        read_region_permutation_function_param_1_read_1 0;
        read_region_permutation_function_param_1_read_2 0; network_game_encode_message_function 0;
        network_game_decode_message_function 0;
        network_game_server_send_message_to_all_machines_function 0;
        network_game_server_send_message_to_machine_function 0; network_game_data_pointer 1;
        network_game_client_send_message_function 0; network_game_client_unknown_function_1 0;
        network_game_client_process_received_message_function 0;
        network_game_client_decode_hud_message_call 0
    """,
    "client": """
        window_globals 4; d3d9_call_end_scene 0; d3d9_call_reset 0; d3d9_call_begin_scene 0;
        d3d9_render_targets 2; d3d9_set_video_mode 0; model_data_buffer_alloc 0; tag_data_read_done 0;
        load_map_function_multiplayer_call 0; load_map_function_singleplayer_call 0;
        hold_for_weapon_hud_button_name_draw 0; hud_icon_messages_tag_handle 4;
        draw_hud_bitmap_function 0; hold_for_action_message_left_quote_print 0;
        hold_for_action_message_right_quote_print 0; play_sound_function 0; enqueue_sound_function 0;
        get_next_sound_permutation_function 0; get_next_sound_permutation_function_play_sound_call 0;
        master_volume 1; draw_8_bit_text 0; draw_16_bit_text 0; text_hook 0; text_font_data 13;
        play_bik_video_function 0; play_bik_video_resolution_set 0; camera_data_read 0;
        load_bitmap_function 0; render_hud_function_call 5; render_hud_function 0;
        render_ui_function_call 12; render_ui_function 0; render_post_carnage_report_call 2;
        render_post_carnage_report_function 0; render_widget_background_function_call 0;
        render_hud_element_bitmap_function_call 0; render_navpoint_function_call 0;
        effect_table_address 1; decal_table_address 1; particle_table_address 2;
        game_paused_flag_address 2; server_connect_function_call 0; loading_screen_handler 0;
        loading_screen_render_function 0; loading_screen_background_render_call 0
    """,
    "server": """
        network_game_server_decode_hud_message_call 0
    """,
}

# The telling rows: the game's own bytes.
TELLING_PATTERNS = {
    ("shared", 1): "83 EC 10 57 8B F8 A0 ?? ?? ?? ?? 84 C0 C7 44 24 04 00 00 80 3F",
    ("shared", 2): "8D 75 D0 B8 ?? ?? ?? ?? E8 ?? ?? ?? ?? 83",
    ("shared", 5): "A1 ?? ?? ?? ?? 66 89 58 10 66 8B 0D ?? ?? ?? ?? 66 83 F9 01",
    ("shared", 10): "?? ?? ?? ?? ?? A1 ?? ?? ?? ?? 8B 50 14 8B 48 0C",
    ("shared", 53): "BF ?? ?? ?? ?? ?? ?? ?? ?? ?? 83 C4 04 88 1D ?? ?? ?? ?? 66 89 1D ?? ?? ?? ?? 66 C7 05 ?? ?? ?? ?? FF FF",
    ("shared", 68): "8A 44 24 13 5E 5D 5F 5B 83 C4 4C C3",
    ("client", 2): "FF 92 A8 00 00 00 85 C0 7C 0C",
    ("client", 24): "C7 44 24 0C EB EA EA 3E 8B 4C 24 0C A3 ?? ?? ?? ?? 8B C2",
    ("shared", 79): "?? ?? ?? ?? ?? 84 C0 0F 84 ?? ?? ?? ?? 8A 44 24 10 3C FF",
    ("server", 1): "E8 ?? ?? ?? ?? 84 C0 0F 84 ?? ?? ?? ?? 8B 84 24 ?? ?? ?? ?? 53",
}

# Rows that name the same place: the same pattern and offset.
IDENTICAL_ROWS = [(("client", 43), ("client", 44))]

NAME = re.compile(r"[a-z0-9_]+\Z")
CELL = re.compile(r"(\?\?|[0-9A-Fa-f]{2})\Z")


class DefinitionError(Exception):
    pass


def expected_rows():
    return {
        table: [(entry.split()[0], int(entry.split()[1])) for entry in text.split(";")]
        for table, text in EXPECTED_ROWS.items()
    }


def parse_cells(text):
    cells = text.split()
    for cell in cells:
        if not CELL.match(cell):
            raise DefinitionError(f'bad pattern cell "{cell}" (two hexadecimal digits or ??)')
    return [-1 if cell == "??" else int(cell, 16) for cell in cells]


def parse(path):
    """Returns {table: [row dict, ...]} in file order; raises DefinitionError with the line."""
    tables = {table: [] for table in TABLES}
    last_table = -1
    for number, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        text = line.split("#", 1)[0].strip()
        if not text:
            continue
        try:
            fields = text.split(None, 4)
            if len(fields) < 5:
                raise DefinitionError("expected: table, row, name, offset, pattern")
            table, row, name, offset, pattern = fields
            if table not in TABLES:
                raise DefinitionError(f'unknown table "{table}"')
            if TABLES.index(table) < last_table:
                raise DefinitionError(f"the {table} table must come before the {TABLES[last_table]} table")
            last_table = TABLES.index(table)
            if not row.isdigit() or int(row) != len(tables[table]) + 1:
                raise DefinitionError(f"row {row} of the {table} table: expected row {len(tables[table]) + 1}")
            if not NAME.match(name):
                raise DefinitionError(f'bad name "{name}"')
            if not offset.isdigit():
                raise DefinitionError(f'bad offset "{offset}"')
            cells = parse_cells(pattern)
            if int(offset) >= len(cells):
                raise DefinitionError(f"{name}: offset {offset} is not below the pattern's {len(cells)} cells")
            if all(cell == -1 for cell in cells):
                raise DefinitionError(f"{name}: a pattern of ?? only matches anywhere")
        except DefinitionError as error:
            raise DefinitionError(f"{path}:{number}: {error}") from None
        tables[table].append(
            {"line": number, "row": int(row), "name": name, "offset": int(offset), "cells": cells})
    return tables


def check(path, tables):
    errors = []
    for table, expected in expected_rows().items():
        rows = tables[table]
        if len(rows) != len(expected):
            # A row too many is named by its line; a missing one has none.
            place = f'{path}:{rows[len(expected)]["line"]}' if len(rows) > len(expected) else path
            errors.append(f"{place}: the {table} table has {len(rows)} rows, not {len(expected)}")
        for row, (name, offset) in zip(rows, expected):
            if (row["name"], row["offset"]) != (name, offset):
                errors.append(f'{path}:{row["line"]}: {table} row {row["row"]} must be "{name}" with offset '
                              f'{offset}, not "{row["name"]}" with offset {row["offset"]}')
    for (table, number), pattern in TELLING_PATTERNS.items():
        if number <= len(tables[table]):
            row = tables[table][number - 1]
            if row["cells"] != parse_cells(pattern):
                errors.append(f'{path}:{row["line"]}: the pattern of {row["name"]} must be {pattern}')
    by_name = {}
    for table in TABLES:
        for row in tables[table]:
            by_name.setdefault(row["name"], []).append(row)
    pairs = [rows for rows in by_name.values() if len(rows) > 1]
    pairs += [[tables[a][b - 1], tables[c][d - 1]] for (a, b), (c, d) in IDENTICAL_ROWS
              if b <= len(tables[a]) and d <= len(tables[c])]
    for rows in pairs:
        first = rows[0]
        for other in rows[1:]:
            if (other["cells"], other["offset"]) != (first["cells"], first["offset"]):
                errors.append(f'{path}:{other["line"]}: {other["name"]} must have the same pattern and offset '
                              f'as line {first["line"]} ({first["name"]})')
    if errors:
        raise DefinitionError("\n".join(errors))


def cpp_cell(cell):
    return "-1" if cell == -1 else f"0x{cell:02X}"


def generate(tables):
    lines = [
        "// Generated by tools/codegen/generate_signature_table.py from src/memory/signature_table.def.",
        "// Do not edit: change the definition file.",
        '#include "memory/signature_table.hpp"',
        "",
        "#include <iterator>",
        "",
        "namespace Vornelt::Memory {",
        "",
        "namespace {",
        "",
    ]
    for table in TABLES:
        for row in tables[table]:
            cells = ", ".join(cpp_cell(cell) for cell in row["cells"])
            lines.append(f"constexpr std::int16_t {table}_{row['row']}[] = {{{cells}}};")
        lines.append("")
    for table in TABLES:
        lines.append(f"constexpr SignatureDefinition {table}_rows[] = {{")
        for row in tables[table]:
            lines.append(f'    {{"{row["name"]}", {table}_{row["row"]}, std::size({table}_{row["row"]}), '
                         f'{row["offset"]}}},')
        lines.append("};")
        lines.append(f"static_assert(std::size({table}_rows) == {len(tables[table])});")
        lines.append("")
    lines += ["} // namespace", ""]
    for table in TABLES:
        lines += [
            f"std::span<const SignatureDefinition> {table}_signature_table() {{",
            f"    return {table}_rows;",
            "}",
            "",
        ]
    lines.append("} // namespace Vornelt::Memory")
    return "\n".join(lines) + "\n"


def main(arguments):
    if len(arguments) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    definitions, output = arguments
    try:
        tables = parse(definitions)
        check(definitions, tables)
    except DefinitionError as error:
        print(error, file=sys.stderr)
        return 1
    text = generate(tables)
    output = Path(output)
    write_if_changed(output, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
