// The game's window record.
#pragma once

#include <windows.h>

#include <cstdint>

namespace Vornelt::Engine {

struct WindowGlobals {
    std::uint32_t unused;
    HWND window;
};
static_assert(sizeof(WindowGlobals) == 8);

/// The game's window record. Throws std::runtime_error "window_globals signature not found" while the game's
/// record is not known (always on the dedicated server).
WindowGlobals *get_window_globals();

/// Start-up hands the game's record over once it has found it.
void set_window_globals(WindowGlobals *globals) noexcept;

} // namespace Vornelt::Engine
