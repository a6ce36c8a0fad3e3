// The stand-in game's code and data as C++ sees them.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Standin {

/// The game's ColorARGB: alpha, red, green, blue.
struct GameColor {
    float alpha, red, green, blue;
};

/// Room for the build text, its terminating zero included.
inline constexpr std::size_t game_build_text_size = 32;

/// Room for a console line, its terminating zero included.
inline constexpr std::size_t game_console_input_size = 256;

} // namespace Standin

extern "C" {
// Written in assembly (game/*.S); those that may reach the framework are entered through their entries
// (game/entries.hpp).
void game_set_up();
void game_main_loop_tick();
void game_main_loop_frame(std::uint32_t frame_time_ms);
void game_console_execute_input();
void game_console_complete_input();
void game_open_pause_menu();
void game_console_out(); // register-based: called from assembly only
extern std::uint8_t game_console_enabled;
extern std::uint8_t *game_time_globals_pointer;
extern char game_build_text[Standin::game_build_text_size];
extern char game_console_input[Standin::game_console_input_size];

void game_play_bik_video(const char *path); // client only

// Called from the game's assembly.
void standin_console_vprint(const Standin::GameColor *color, const char *format, va_list arguments);
void standin_record_tick(std::uint32_t tick);
void standin_record_frame(std::uint32_t frame, std::uint32_t frame_time_ms);
void standin_record_camera_read(const float *camera_data);
void standin_request_quit();
void standin_button_name(std::uint32_t device, std::uint32_t button, wchar_t *name, std::uint32_t size);
void standin_play_video(const char *path, std::uint32_t width, std::uint32_t height);
}

namespace Standin {

/// The game's tick count.
std::uint32_t game_tick_count();

/// Puts a line into the console's input, as if typed there (cut to fit).
void game_console_type(const char *line);

} // namespace Standin
