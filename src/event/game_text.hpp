// Texts that the events copy out of the game's memory.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace Vornelt::Event {

/// The game's map name fields hold 32 characters, terminator included.
inline constexpr std::size_t map_name_field_size = 32;

/// The longest map file path that the game builds: its path buffers hold 260 characters.
inline constexpr std::size_t map_path_length_limit = 259;

/// The game's rcon message records hold 80 characters.
inline constexpr std::size_t rcon_message_size = 80;

/// A copy of the zero-terminated text at `text`, of at most `limit` characters: a game buffer whose
/// terminator is missing is never read past its end.
inline std::string bounded_text(const char *text, std::size_t limit) {
    return std::string(text, strnlen(text, limit));
}

} // namespace Vornelt::Event
