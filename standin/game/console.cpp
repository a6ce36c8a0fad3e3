// The game's C++ side: console output into the transcript, ticks, frames, the camera read, and the
// helpers that its assembly calls.
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "../scenario.hpp"
#include "../transcript.hpp"
#include "game.hpp"

extern "C" void standin_console_vprint(const Standin::GameColor *color, const char *format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof(text), format, arguments);
    // A line that ends in a line break is shown as one line, as the game's console shows it.
    for(std::size_t length = std::strlen(text); length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r');) {
        text[--length] = '\0';
    }
    Standin::transcript_printf("console a=%.2f r=%.2f g=%.2f b=%.2f: %s", color->alpha, color->red, color->green,
                               color->blue, text);
}

extern "C" void standin_record_tick(std::uint32_t tick) {
    Standin::transcript_printf("game tick %u", tick);
}

extern "C" void standin_record_frame(std::uint32_t frame, std::uint32_t frame_time_ms) {
    Standin::transcript_printf("game frame %u: %u ms", frame, frame_time_ms);
}

extern "C" void standin_record_camera_read(const float *camera_data) {
    Standin::transcript_printf("camera read: position (%.2f, %.2f, %.2f), field of view %.2f", camera_data[0],
                               camera_data[1], camera_data[2], camera_data[14]);
}

extern "C" void standin_request_quit() {
    Standin::request_quit();
}

extern "C" void standin_button_name(std::uint32_t device, std::uint32_t button, wchar_t *name, std::uint32_t size) {
    const wchar_t *kind = device == 1   ? L"Key"
                          : device == 2 ? L"Mouse button"
                          : device == 3 ? L"Gamepad button"
                                        : L"Input";
    std::swprintf(name, size, L"%ls %u", kind, button);
}

namespace Standin {

std::uint32_t game_tick_count() {
    std::uint32_t count;
    std::memcpy(&count, game_time_globals_pointer + 0xC, sizeof(count));
    return count;
}

void game_console_type(const char *line) {
    std::snprintf(game_console_input, sizeof(game_console_input), "%s", line);
}

} // namespace Standin
