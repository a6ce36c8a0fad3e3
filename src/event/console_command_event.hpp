// The console command event's raising functions, its hook stubs and its debug toggle.
#pragma once

#include <vornelt/api.hpp>

/// Hook stubs (hand-written): pass the game's EDI, the address of the console line at the hooked
/// call, to the dispatchers below. The "before" stub returns the cancelled flag in AL.
VORNELT_C_API bool console_command_event_before();
VORNELT_C_API void console_command_event_after();

/// Raise the console command event for the line at `line` (NUL-terminated) with the time "before",
/// returning whether it was cancelled, and with the time "after".
VORNELT_C_API bool dispatch_console_command_event_before(const char *line) noexcept;
VORNELT_C_API void dispatch_console_command_event_after(const char *line) noexcept;

namespace Vornelt::Event {

/// `debug_console_command_event [enable]`: logs every console command event while it is on.
bool debug_console_command_event(int argument_count, const char **arguments);

} // namespace Vornelt::Event
