// The game's own console print, reached through the hand-written stub console_print_asm.
#pragma once

#include <vornelt/api.hpp>
#include <vornelt/engine/types.hpp>

/// Calls the game's console print ("console_out") with EAX = `color` and the stack holding the format
/// "%s" and `text`; saves and restores the flags and all general registers. Does nothing when the
/// signature is absent.
VORNELT_C_API void console_print_asm(const Vornelt::Engine::ColorARGB *color, const char *text);

namespace Vornelt::Engine {

/// From now on console lines go to the game's console. Start-up calls it once the signatures are found.
void connect_game_console() noexcept;

} // namespace Vornelt::Engine
