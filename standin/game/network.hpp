// The game's network game as C++ sees it: hosting and joining a game, the server information's
// player slots, the game's encoding of messages, and the records of what it sends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Standin {

inline constexpr std::uint16_t message_type_chat = 15;
inline constexpr std::uint16_t message_type_rcon = 0x38;
inline constexpr std::size_t server_player_slot_count = 16;

/// The game's record of a received message, which its decoder reads: the encoded bytes.
struct GameMessageHeader {
    const std::uint8_t *data;
    std::uint32_t size;
};

/// This process hosts a network game: the server object is in place, the server information's slots
/// are empty but for the local player, if there is one, in slot 0; a client hosts a local game (server
/// type 2).
void network_host();

/// The client joins a dedicated server (server type 1) with empty slots; false on the dedicated server.
bool network_join();

/// Ends the network game.
void network_leave();

/// Puts the player of table index `player_index` (0xFF: none) into a slot of the current server
/// information; false when there is none or the slot is not below 16.
bool network_set_slot(std::uint32_t slot, std::uint32_t player_index);

/// A remote player joins: a new player of that name in the player table, in a slot of the current server
/// information. False when there is no server information, the slot is not below 16 or the table is full.
bool network_add_player(std::uint32_t slot, const std::string &name);

/// Sets the current game type and whether it is played in teams.
void network_set_game_type(std::uint16_t type, bool team);

/// The game's encoding of a message record of the given type (what its encoder writes): the type
/// (16 bits), then for a chat message its type, sender's slot, text length (16 bits) and wide text,
/// for an rcon message its text's length and bytes. Other types encode as the type alone.
std::vector<std::uint8_t> network_encode(std::uint16_t type, const void *message);

/// Bytes as the transcript writes them: two upper-case hexadecimal digits each, separated by spaces.
std::string hex_bytes(const void *data, std::size_t size);

/// A write into the client connection's stream: when it was made and its bytes.
struct ClientStreamWrite {
    std::chrono::steady_clock::time_point time;
    std::vector<std::uint8_t> bytes;
};

/// What the client has written into its connection's stream since the game started, in order (the
/// transcript records the same bytes).
std::vector<ClientStreamWrite> network_client_stream_writes();

/// The counter that the client raises on its connection for each message.
std::uint32_t network_client_connection_counter();

} // namespace Standin
