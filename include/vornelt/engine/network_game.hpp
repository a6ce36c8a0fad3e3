// The game's network game: whether this process hosts or joins one, and the server information with its
// player slots; the chat message record that the event records refer to.
#pragma once

#include <cstdint>

#include "../api.hpp"
#include "types.hpp"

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

/// Whether and how this process takes part in a network game, as the game keeps it in 16 bits.
enum NetworkGameServerType : std::uint16_t {
    NETWORK_GAME_SERVER_NONE = 0,
    NETWORK_GAME_SERVER_DEDICATED = 1,
    NETWORK_GAME_SERVER_LOCAL = 2,
};

/// One of the sixteen player slots of the server information.
struct NetworkGameServerPlayer {
    std::uint8_t unread_00[0x1F];

    /// The index of the slot's player in the player table.
    std::uint8_t player_index;

    /// The player of the slot, or null when its index is not below the player table's bound.
    VORNELT_API Player *get_player() const noexcept;
};
static_assert(sizeof(NetworkGameServerPlayer) == 32);

/// The game's server information.
struct NetworkGameServerInfo {
    std::uint8_t unread_000[0x1EC];
    NetworkGameServerPlayer players[16];

    /// The first slot whose player index equals the handle's index, or null.
    VORNELT_API NetworkGameServerPlayer *get_player(ResourceHandle player) noexcept;
};

/// The server type of this process.
VORNELT_API NetworkGameServerType network_game_get_server_type() noexcept;

/// The server information of the network game this process hosts (server type local) or serves as the
/// dedicated server; null for any other server type.
VORNELT_API NetworkGameServerInfo *network_game_get_server() noexcept;

} // namespace Vornelt::Engine
