// Texts that the events copy out of the game's memory.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace Vornelt::Event {

/// The longest map file path that the game builds: its path buffers hold 260 characters.
inline constexpr std::size_t map_path_length_limit = 259;

/// The longest map name that the events hand on. The name that the game passes when it loads a map may be
/// a path (`levels\ui\ui`), so it is bounded as the game's paths are, not by the 32 characters of the map
/// name fields of its records.
inline constexpr std::size_t map_name_length_limit = map_path_length_limit;

/// The game's rcon message records hold 80 characters.
inline constexpr std::size_t rcon_message_size = 80;

/// A copy of the zero-terminated text at `text`, of at most `limit` characters: a game buffer whose
/// terminator is missing is never read past its end.
inline std::string bounded_text(const char *text, std::size_t limit) {
    return std::string(text, strnlen(text, limit));
}

} // namespace Vornelt::Event
