// The stand-in game's code and data as C++ sees them.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace Standin {

/// The game's ColorARGB: alpha, red, green, blue.
struct GameColor {
    float alpha, red, green, blue;
};

} // namespace Standin

extern "C" {
// Written in assembly (game_code.S).
void game_main_loop_tick();
bool game_execute_console_command(const char *line);
void game_console_out(); // register-based: called from assembly only
extern std::uint8_t game_console_enabled;
extern std::uint8_t *game_time_globals_pointer;

// Called from the game's assembly.
void standin_console_vprint(const Standin::GameColor *color, const char *format, va_list arguments);
void standin_record_tick(std::uint32_t tick);
int standin_run_builtin_command(const char *line);
}

namespace Standin {

/// The game's tick count.
std::uint32_t game_tick_count();

} // namespace Standin
