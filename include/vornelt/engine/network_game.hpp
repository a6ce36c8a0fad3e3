// The game's network game: what the event records refer to so far.
#pragma once

#include <cstdint>

namespace Vornelt::Engine {

/// The game's chat message record (network message type 15), as its decoder writes it.
struct NetworkGameChatMessage {
    std::uint8_t chat_type;
    std::uint8_t unread_1[3];

    /// The sender's server slot; 0xFF for the server.
    std::uint8_t player_index;
    std::uint8_t unread_5[3];

    /// The zero-terminated text.
    wchar_t *text;
};
static_assert(sizeof(wchar_t) == 2);
static_assert(sizeof(NetworkGameChatMessage) == 12);

} // namespace Vornelt::Engine
