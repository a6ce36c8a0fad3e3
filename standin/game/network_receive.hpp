// What reaches the game from the network, as C++ sees it: messages delivered to the game's handling of
// received messages (network_code.S), as a remote machine would send them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Standin {

/// The game receives the encoded message `bytes` (in the encoding of `network_encode`): the client
/// through its handling of received messages, the dedicated server only chat messages, through its own.
/// Records `network receive: ...` with the bytes; false when the message's type has no handling on this
/// side.
bool network_receive(const std::vector<std::uint8_t> &bytes);

/// A chat message of a remote player in a server slot, with its chat type and text (UTF-8), as the
/// game encodes it, received.
bool network_receive_chat(std::uint8_t slot, std::uint8_t chat_type, std::string_view text);

/// An rcon message from the server (its text cut to the record's 79 characters), received by the client.
bool network_receive_rcon(std::string_view text);

} // namespace Standin

extern "C" {
// network_code.S
/// The client's rcon routine, which prints the message's text in the console.
void game_network_rcon_message(const char *text);

// Called from network_code.S: the game shows a received chat line.
void standin_network_show_chat(const wchar_t *text) noexcept;
}
