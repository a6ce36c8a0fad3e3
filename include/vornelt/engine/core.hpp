// The game's console and the game directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "../api.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

/// Prints one line in the game console in `color`: the text up to its first zero, at most its first 255
/// characters (the game's console line). The text is printed as it is, never read as a format.
VORNELT_API void console_print(std::string text, ColorARGB color);

/// Formats printf-style and prints the result (at most its first 255 characters) with `console_print`.
template <typename... Args>
void console_printf(const ColorARGB &color, const char *format, Args... arguments) {
    char text[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    if(std::snprintf(text, sizeof(text), format, arguments...) < 0) {
        text[0] = '\0';
    }
#pragma GCC diagnostic pop
    console_print(text, color);
}

/// The edition of the running game.
enum EngineEdition : std::int32_t {
    ENGINE_TYPE_CUSTOM_EDITION = 0,
    ENGINE_TYPE_RETAIL = 1,
    ENGINE_TYPE_DEMO = 2,
};

/// The game's tick counter.
VORNELT_API std::uint32_t get_tick_count();

/// The edition of the running game, read from its build text on the first successful call. Throws
/// std::runtime_error "engine_edition signature not found" or "Unknown engine edition <text>".
VORNELT_API EngineEdition get_engine_edition();

/// The game directory: the sibling mod's "halo.path", else the argument after "-path" on the command line,
/// else "My Games\Halo CE" in the user's documents folder. Determined once; throws std::runtime_error when
/// the documents folder is needed and cannot be found.
VORNELT_API std::filesystem::path get_path();

} // namespace Vornelt::Engine
