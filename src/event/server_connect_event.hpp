// The server connect event's raising functions and hook stubs.
#pragma once

#include <cstdint>

#include <vornelt/api.hpp>

/// Raises the server connect event "before" with copies of the game's address, port and wide
/// password, and keeps those arguments for the "after" of this connect; true when it was cancelled
/// (the game then does not connect, no "after" follows, and nothing is kept).
VORNELT_C_API bool dispatch_server_connect_event_before(const std::uint32_t *address, const std::uint16_t *port,
                                                        const wchar_t *password) noexcept;

/// Raises the server connect event "after" with the arguments that its "before" kept, and forgets them;
/// nothing when no "before" kept any.
VORNELT_C_API void dispatch_server_connect_event_after() noexcept;

/// Hook stubs (hand-written) of the game's call of its connect function, called from a cave that saves
/// the flags and every register. The "before" stub passes the address record in EBX (the address at +0,
/// the port at +0x12) and the password record in ECX (the text 2 bytes in), and returns the dispatcher's
/// result in AL.
VORNELT_C_API bool server_connect_event_before();
VORNELT_C_API void server_connect_event_after();

namespace Vornelt::Event {

/// `debug_server_connect_event [enable]`: logs every server connect event while it is on.
bool debug_server_connect_event(int argument_count, const char **arguments);

} // namespace Vornelt::Event
