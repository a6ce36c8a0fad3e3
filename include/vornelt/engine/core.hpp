// The game's console and the game directory.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "../api.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

/// Prints one line in the game console in `color`. The text is printed as it is, never read as a format.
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

/// The game directory: the sibling mod's "halo.path", else the argument after "-path" on the command line,
/// else "My Games\Halo CE" in the user's documents folder. Determined once; throws std::runtime_error when
/// the documents folder is needed and cannot be found.
VORNELT_API std::filesystem::path get_path();

} // namespace Vornelt::Engine
