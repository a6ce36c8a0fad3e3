/*
 * Tells what part this process has in the network game, finds the server information and the local
 * player's slot in it, and encodes and sends messages through the game's own functions. The
 * lookups answer null, -1, false or a default value when an address is not found, so callers test
 * the result and catch nothing. An rcon message goes out in two steps: it is encoded into a
 * buffer, then the size that the encoding returned is sent with that buffer to one machine or to
 * all.
 */
#include <vornelt/engine/network_game.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

#include <vornelt/engine/game_state.hpp>

#include "engine/chat_text.hpp"
#include "core/unaligned_read.hpp"
#include "engine/network_game_asm.hpp"
#include "engine/signature_access.hpp"

namespace Vornelt::Engine {

namespace {

/// The network game data: the server word (nonzero while this process hosts), then the client word
/// (nonzero while it is connected to a server); null when the game's data cannot be found.
const std::uint32_t *network_game_data() noexcept {
    // Looked up on the first call only; a null result is kept as well.
    static const auto *data =
        reinterpret_cast<const std::uint32_t *>(stored_address(Memory::get_signature("network_game_data_pointer")));
    return data;
}

/// The game type's address; the team flag lies 4 bytes after it.
const std::byte *current_game_type_address() noexcept {
    static const std::byte *address = stored_address(Memory::get_signature("current_gametype"), 2);
    return address;
}

} // namespace

NetworkGameServerType network_game_get_server_type() noexcept {
    static const std::byte *address = stored_address(Memory::get_signature("server_type"), 3);
    return address != nullptr ? read_unaligned<NetworkGameServerType>(address) : NETWORK_GAME_SERVER_NONE;
}

// The value-initialized type (zero) stands for a game type whose address is not known, so that
// answer alone does not prove a game is running.
NetworkGameType network_game_get_current_game_type() noexcept {
    const std::byte *address = current_game_type_address();
    return address != nullptr ? read_unaligned<NetworkGameType>(address) : NetworkGameType{};
}

bool network_game_current_game_is_team() noexcept {
    const std::byte *address = current_game_type_address();
    return address != nullptr && read_unaligned<std::uint8_t>(address + 4) != 0;
}

bool network_game_is_server() noexcept {
    const std::uint32_t *data = network_game_data();
    return data != nullptr && data[0] != 0;
}

// Tested apart from the server word: with both words nonzero, this process is server and client at
// once.
bool network_game_is_client() noexcept {
    const std::uint32_t *data = network_game_data();
    return data != nullptr && data[1] != 0;
}

NetworkGameServerInfo *network_game_get_server() noexcept {
    // The game keeps an address 8 bytes into each information.
    switch(network_game_get_server_type()) {
    case NETWORK_GAME_SERVER_DEDICATED: {
        // Each role's address is looked up the first time that role is seen, then kept. The
        // structure begins 8 bytes before it: an address of 0x1008 gives 0x1000.
        static std::byte *client = stored_address(Memory::get_signature("server_info_client"));
        return client != nullptr ? reinterpret_cast<NetworkGameServerInfo *>(client - 8) : nullptr;
    }
    case NETWORK_GAME_SERVER_LOCAL: {
        static std::byte *host = stored_address(Memory::get_signature("server_info_host"));
        return host != nullptr ? reinterpret_cast<NetworkGameServerInfo *>(host - 8) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Compares only the index part of the handle, not its id, and gives the first slot that matches.
// The result points into this information's own array, so it is valid only as long as the
// information is.
NetworkGameServerPlayer *NetworkGameServerInfo::get_player(ResourceHandle player) noexcept {
    auto slot = std::find_if(std::begin(players), std::end(players),
                             [&](const NetworkGameServerPlayer &slot) { return slot.player_index == player.index(); });
    return slot != std::end(players) ? slot : nullptr;
}

// The id is the slot's position in the server's player array: a slot at `players + 3` gives 3. It
// is -1 without server information, without a client player, or when no slot holds that player's
// index.
int network_game_get_local_rcon_id() noexcept {
    NetworkGameServerInfo *server = network_game_get_server();
    if(server == nullptr || get_player_table().get_client_player() == nullptr) {
        return -1;
    }
    NetworkGameServerPlayer *slot = server->get_player(get_client_player_handle());
    return slot != nullptr ? static_cast<int>(slot - server->players) : -1;
}

std::uint32_t network_game_encode_message(void *buffer, std::int32_t a, NetworkGameMessageType type, std::uint32_t b,
                                          const void *message, std::uint32_t c, std::uint32_t d,
                                          std::uint32_t e) noexcept {
    return network_game_encode_message_asm(buffer, a, type, b, message, c, d, e);
}

// The short form for ordinary messages: it fixes `d` at 1 and the other unnamed arguments at 0.
// The buffer must have room for the encoded message, since its size is not passed on.
std::uint32_t network_game_encode_message(void *buffer, NetworkGameMessageType type, const void *message) noexcept {
    return network_game_encode_message(buffer, 0, type, 0, message, 0, 1, 0);
}

void network_game_decode_message(void *decoded_message, NetworkGameMessages::MessageHeader *header) noexcept {
    // The stub wants the address of a word that holds the header's address, so the parameter is
    // copied to a local word that lives until the call returns.
    NetworkGameMessages::MessageHeader *header_word = header;
    network_game_decode_message_asm(decoded_message, &header_word);
}

void network_game_server_send_message_to_all_machines(const void *data, std::uint32_t size, bool flag_1, bool flag_2,
                                                      bool flag_3, bool flag_4, std::int32_t final_value) noexcept {
    network_game_server_send_message_to_all_machines_asm(data, size, flag_1, flag_2, flag_3, flag_4, final_value);
}

void network_game_server_send_message_to_machine(signed char machine, const void *data, std::uint32_t size, bool flag_1,
                                                 bool flag_2, bool flag_3, bool flag_4,
                                                 std::int32_t final_value) noexcept {
    network_game_server_send_message_to_machine_asm(machine, data, size, flag_1, flag_2, flag_3, flag_4, final_value);
}

void network_game_client_send_message(const void *data, std::uint32_t size) noexcept {
    network_game_client_send_message_asm(data, size);
}

void network_game_client_send_chat_message(int chat_type, const wchar_t *text) noexcept {
    if(text != nullptr) {
        network_game_client_send_chat_message_asm(chat_type, text);
    }
}

void network_game_client_send_chat_message(int chat_type, const char *text) noexcept {
    if(text == nullptr) {
        return;
    }
    // The game's function takes wide text, so the UTF-8 text is converted into a local buffer
    // first.
    ChatText wide{};
    chat_text_from_utf8(text, wide);
    network_game_client_send_chat_message_asm(chat_type, wide.data());
}

// A negative `machine` addresses all machines, and one from 0 up to the slot count addresses that
// machine. A number at or past the slot count is sent to nobody, without an error.
void network_game_server_send_rcon_message(signed char machine, const char *text) noexcept {
    if(text == nullptr) {
        return;
    }
    // The record ends with a zero: a longer text is cut to the 79 bytes before it.
    NetworkGameRconMessage record{};
    // `strnlen` stops at the limit, so a 100-byte text gives 79 bytes. The record was zeroed
    // first, so the byte after the copied text is already its end.
    std::memcpy(record.text, text, strnlen(text, sizeof(record.text) - 1));
    std::vector<std::byte> buffer;
    // The function is noexcept: an allocation failure that left it would end the process, so the
    // message is dropped instead.
    try {
        buffer.resize(network_game_encode_buffer_size);
    }
    catch(...) {
        return;
    }
    std::uint32_t size = network_game_encode_message(buffer.data(), NETWORK_GAME_MESSAGE_TYPE_RCON, &record);
    if(machine < 0) {
        network_game_server_send_message_to_all_machines(buffer.data(), size, true, true, false, true, 2);
    }
    else if(machine < static_cast<signed char>(NetworkGameServerInfo::player_slot_count)) {
        network_game_server_send_message_to_machine(machine, buffer.data(), size, true, true, false, true, 2);
    }
}

} // namespace Vornelt::Engine

// Stands outside the namespace and gives the same result, -1 included.
int chat_get_local_rcon_id() noexcept {
    return Vornelt::Engine::network_game_get_local_rcon_id();
}
