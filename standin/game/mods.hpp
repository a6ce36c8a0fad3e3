// Other mods and the server extension Zelk, which patch the game before the framework loads: each
// puts a 5-byte jump at a site of the game's code into a patch of its own.
#pragma once

#include <string>

namespace Standin {

/// Applies another mod's jump at the site of the signature row `site`: "on_tick", "on_frame",
/// "execute_console_command_function_call", "console_tab_completion_function_call", "map_load_path",
/// "network_game_client_decode_hud_message_call" or, in the client, "camera_data_read". Records it in
/// the transcript. False for any other name.
bool apply_premod(const std::string &site);

/// Installs the server extension Zelk's console loader at the site of
/// "execute_console_command_zelk_loader_hook"; the loader records each line it sees in the transcript.
void install_zelk_loader();

} // namespace Standin

extern "C" {
// Called from the mods' assembly.
void standin_record_mod_note(const char *text);
void standin_record_zelk_loader(const char *line);
}
