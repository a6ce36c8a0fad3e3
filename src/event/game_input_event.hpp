// The game input event's raising functions, its hook stubs and its debug toggle.
#pragma once

#include <cstdint>

#include <vornelt/api.hpp>

/// Hook stubs (hand-written), one per input path, entered from caves that save nothing: each keeps
/// every register and the flags as the game had them, except the action register, which a cancelled
/// "before" sets to the unbound value 0x7FFF. The "after" follows "before" at once, ahead of the
/// game's own comparison.
VORNELT_C_API void keyboard_input_event();
VORNELT_C_API void mouse_input_event();
VORNELT_C_API void gamepad_input_event();

/// Raise the game input event for an input of `device` with the game's `button` code and whether the
/// game has an action bound to it (`mapped`, 0 or 1), each passed as a 32-bit value: with the time
/// "before", returning whether it was cancelled, and with the time "after".
VORNELT_C_API bool dispatch_input_event_before(std::uint32_t device, std::uint32_t button,
                                               std::uint32_t mapped) noexcept;
VORNELT_C_API void dispatch_input_event_after(std::uint32_t device, std::uint32_t button,
                                              std::uint32_t mapped) noexcept;

namespace Vornelt::Event {

/// `debug_game_input_event [enable]`: logs every game input event while it is on.
bool debug_game_input_event(int argument_count, const char **arguments);

} // namespace Vornelt::Event
