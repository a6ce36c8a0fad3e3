// The network game chat message event's raising functions and override stubs.
#pragma once

#include <vornelt/api.hpp>
#include <vornelt/engine/network_game.hpp>

/// Raise the chat message event with the game's decoded record: "before" (true when it was
/// cancelled) and "after".
VORNELT_C_API bool
dispatch_network_game_chat_message_event_before(Vornelt::Engine::NetworkGameChatMessage *chat_message) noexcept;
VORNELT_C_API void
dispatch_network_game_chat_message_event_after(Vornelt::Engine::NetworkGameChatMessage *chat_message) noexcept;

/// Override stubs (hand-written) of the game's call of its chat message decoder, one per side; each
/// goes on through the trampoline below.
VORNELT_C_API void network_game_client_decode_hud_message_call_override();
VORNELT_C_API void network_game_server_decode_hud_message_call_override();

/// The override's trampoline: the displaced instructions (their first five bytes made no-operations)
/// and the jump back behind the game's decoding call.
VORNELT_C_API void *network_game_decode_hud_message_call_override_return;

namespace Vornelt::Event {

/// `debug_network_game_chat_message_event [enable]`: logs every received chat message while it is on.
bool debug_network_game_chat_message_event(int argument_count, const char **arguments);

} // namespace Vornelt::Event
