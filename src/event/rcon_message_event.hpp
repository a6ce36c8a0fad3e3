// The rcon message event's raising functions, called straight from the hook's cave.
#pragma once

#include <vornelt/api.hpp>

/// Raise the rcon message event "before" (true when it was cancelled) and "after", with a copy of the
/// message's text. The cave pushes the flags and then every general register, so their one stack
/// argument is the saved EDI: the text's address 9 bytes into the game's rcon routine. A null address
/// raises nothing (and cancels nothing).
VORNELT_C_API bool dispatch_rcon_message_event_before(const char *message) noexcept;
VORNELT_C_API void dispatch_rcon_message_event_after(const char *message) noexcept;

namespace Vornelt::Event {

/// `debug_rcon_message_event [enable]`: logs every rcon message event while it is on.
bool debug_rcon_message_event(int argument_count, const char **arguments);

} // namespace Vornelt::Event
