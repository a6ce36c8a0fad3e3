// The game's network game: whether this process hosts or joins one, its server and game type, the server
// information with its player slots, and the encoding, decoding and sending of network messages.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../api.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

/// What kind of server the network game runs on.
enum NetworkGameServerType : std::uint16_t {
    NETWORK_GAME_SERVER_NONE = 0,
    NETWORK_GAME_SERVER_DEDICATED = 1,
    NETWORK_GAME_SERVER_LOCAL = 2,
};

/// The game type of the current network game.
enum NetworkGameType : std::uint16_t {
    NETWORK_GAME_TYPE_CTF = 1,
    NETWORK_GAME_TYPE_SLAYER = 2,
    NETWORK_GAME_TYPE_ODDBALL = 3,
    NETWORK_GAME_TYPE_KING = 4,
    NETWORK_GAME_TYPE_RACE = 5,
};

/// The game's message type numbers that the framework uses.
enum NetworkGameMessageType : std::uint32_t {
    NETWORK_GAME_MESSAGE_TYPE_HUD_CHAT = 15,
    NETWORK_GAME_MESSAGE_TYPE_RCON = 0x38,
};

/// An element of the game's player table; reached only through a pointer.
struct Player;

/// One of the sixteen player slots of the server information.
struct NetworkGameServerPlayer {
    std::byte unread_0[0x1F];

    /// The index of the slot's player in the player table; 0xFF for an empty slot.
    std::uint8_t player_index;

    /// The slot's player in the player table, or null when the index is not below the table's bound.
    VORNELT_API Player *get_player() const noexcept;
};
static_assert(sizeof(NetworkGameServerPlayer) == 32);

/// The game's server information.
struct NetworkGameServerInfo {
    static constexpr std::size_t player_slot_count = 16;

    std::byte unread_0[0x1EC];
    NetworkGameServerPlayer players[player_slot_count];

    /// The first slot whose player index equals the index half of `player`, or null.
    VORNELT_API NetworkGameServerPlayer *get_player(ResourceHandle player) noexcept;
};
static_assert(offsetof(NetworkGameServerInfo, players) == 0x1EC);

/// The game's chat message record (network message type 15), as its encoder reads it and its decoder
/// writes it.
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

/// The game's rcon message record (network message type 0x38): its text, zero-padded; a text of 80
/// bytes has no terminating zero.
struct NetworkGameRconMessage {
    static constexpr std::size_t text_size = 80;

    char text[text_size];
};
static_assert(sizeof(NetworkGameRconMessage) == 80);

namespace NetworkGameMessages {

/// The game's record of a received message, which its decoder reads; reached only through a pointer.
struct MessageHeader;

} // namespace NetworkGameMessages

/// The game's encoder always assumes an output buffer of this many bytes.
inline constexpr std::size_t network_game_encode_buffer_size = 0x7FF8;

/// The server type; none when the game's value cannot be found.
VORNELT_API NetworkGameServerType network_game_get_server_type() noexcept;

/// The game type of the current network game; 0 when the game's value cannot be found.
VORNELT_API NetworkGameType network_game_get_current_game_type() noexcept;

/// Whether the current game type is played in teams.
VORNELT_API bool network_game_current_game_is_team() noexcept;

/// Whether this process hosts a network game.
VORNELT_API bool network_game_is_server() noexcept;

/// Whether this process is connected to a server.
VORNELT_API bool network_game_is_client() noexcept;

/// The server information of the current network game, by the server type; null without one.
VORNELT_API NetworkGameServerInfo *network_game_get_server() noexcept;

/// The server slot of the local player, or -1 without server information, local player or slot.
VORNELT_API int network_game_get_local_rcon_id() noexcept;

/// Encodes a message into `buffer`, which must hold `network_game_encode_buffer_size` bytes; returns the
/// encoded size the game gives (0 when the game's encoder cannot be found).
VORNELT_API std::uint32_t network_game_encode_message(void *buffer, std::int32_t a, NetworkGameMessageType type,
                                                      std::uint32_t b, const void *message, std::uint32_t c,
                                                      std::uint32_t d, std::uint32_t e) noexcept;

/// The short form: a = 0, b = 0, c = 0, d = 1, e = 0.
VORNELT_API std::uint32_t network_game_encode_message(void *buffer, NetworkGameMessageType type,
                                                      const void *message) noexcept;

/// Decodes a received message into its record, through the game's decoder.
VORNELT_API void network_game_decode_message(void *decoded_message,
                                             NetworkGameMessages::MessageHeader *header) noexcept;

/// Sends an encoded message to every connected machine; nothing happens unless this process hosts.
VORNELT_API void network_game_server_send_message_to_all_machines(const void *data, std::uint32_t size, bool flag_1,
                                                                  bool flag_2, bool flag_3, bool flag_4,
                                                                  std::int32_t final_value) noexcept;

/// Sends an encoded message to one machine; nothing happens unless this process hosts.
VORNELT_API void network_game_server_send_message_to_machine(signed char machine, const void *data, std::uint32_t size,
                                                             bool flag_1, bool flag_2, bool flag_3, bool flag_4,
                                                             std::int32_t final_value) noexcept;

/// Sends an encoded message to the server; nothing happens while this process hosts or is not connected.
VORNELT_API void network_game_client_send_message(const void *data, std::uint32_t size) noexcept;

/// Sends a chat line through the game's client chat; a null text sends nothing.
VORNELT_API void network_game_client_send_chat_message(int chat_type, const wchar_t *text) noexcept;

/// The same for UTF-8 text, converted to at most 255 wide characters (a longer text is cut between
/// characters, never inside one; each maximal subpart of an ill-formed sequence becomes one U+FFFD).
VORNELT_API void network_game_client_send_chat_message(int chat_type, const char *text) noexcept;

/// Sends an rcon reply: a negative machine means every machine, 0 to 15 one machine, any other number
/// nobody. The text is cut to 79 bytes; a null text sends nothing.
VORNELT_API void network_game_server_send_rcon_message(signed char machine, const char *text) noexcept;

} // namespace Vornelt::Engine

extern "C" {
/// `network_game_get_local_rcon_id` under a plain name, for the game-call stubs.
VORNELT_API int chat_get_local_rcon_id() noexcept;
}
