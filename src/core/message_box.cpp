#include <vornelt/logger.hpp>

#include <cstdio>

#include <vornelt/engine/rasterizer.hpp>

namespace Vornelt {

namespace {

HWND game_window() noexcept {
    try {
        return Engine::get_window_globals()->window;
    }
    catch(...) {
        return nullptr; // no game window (the dedicated server, or before the window exists)
    }
}

} // namespace

void show_message_box_raw(unsigned type, const char *text) noexcept {
    HWND owner = game_window();
    // A box owned by a window of another thread waits for that thread to answer its messages, and that
    // thread may be waiting for this one (the game's main thread for its map loading worker). Such a box
    // has no owner, and stays above the game's window instead.
    if(owner != nullptr && GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId()) {
        owner = nullptr;
        type |= MB_TOPMOST;
    }
    MessageBoxA(owner, text != nullptr ? text : "", "Vornelt", type);
}

template <typename T>
void show_error_box(const char *format, T argument) noexcept {
    char text[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    if(std::snprintf(text, sizeof(text), format != nullptr ? format : "", argument) < 0) {
        text[0] = '\0';
    }
#pragma GCC diagnostic pop
    show_message_box_raw(MB_ICONERROR, text);
}

template VORNELT_API void show_error_box<const char *>(const char *format, const char *argument) noexcept;
template VORNELT_API void show_error_box<char *>(const char *format, char *argument) noexcept;

} // namespace Vornelt
