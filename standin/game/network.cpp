// The game's network game: its server and client objects, the server information's slots, the
// encoding and decoding of messages, and what it sends (recorded in the transcript, since the
// stand-in has no network).
#include "network.hpp"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "../transcript.hpp"
#include "objects.hpp"
#include "records.hpp"

extern "C" {
// The game's data (network_code.S).
extern std::uint16_t game_network_server_type;
extern std::uint8_t game_network_game_type[8];  // the type (16 bits), at 4 whether it is a team game
extern std::uint32_t game_network_game_data[2]; // the server object, the client object
extern std::uint8_t game_server_info_host[];
extern std::uint8_t game_server_info_client[];
extern std::uint32_t game_local_player[2]; // the local player's handle at 4
}

namespace Standin {

namespace {

// The server information: sixteen 32-byte slots at 0x1EC, the player's index at 0x1F of each.
constexpr std::size_t server_info_slots = 0x1EC;
constexpr std::size_t server_slot_size = 32;
constexpr std::size_t server_slot_player_index = 0x1F;
constexpr std::uint8_t no_player = 0xFF;

// The client object holds its connection's address at 0xADC; the connection holds its stream at 0x10
// and the message counter at 0xA80. The stream begins with the room it has left, which the client's
// send function hands back (no room, no message).
constexpr std::size_t client_connection = 0xADC;
constexpr std::size_t connection_stream = 0x10;
constexpr std::size_t stream_room = 0;
constexpr std::uint32_t stream_capacity = 0x4000;
constexpr std::size_t connection_counter = 0xA80;

#ifdef STANDIN_SERVER
constexpr std::uint16_t idle_server_type = 1; // the dedicated server is always one
#else
constexpr std::uint16_t idle_server_type = 0;
#endif

alignas(4) std::uint8_t server_object[0x40];
[[maybe_unused]] alignas(4) std::uint8_t client_object[client_connection + 4]; // a client's only
alignas(4) std::uint8_t client_connection_record[connection_counter + 4];

// What the client wrote into its connection's stream, in order.
std::mutex client_stream_writes_mutex;
std::vector<ClientStreamWrite> client_stream_writes;

// Room for a decoded chat line and its terminating zero.
wchar_t decoded_chat_text[256];

constexpr std::size_t chat_text_limit = 255;
constexpr std::size_t rcon_text_size = 80;

std::uint32_t address_of(const void *record) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(record));
}

/// The server information that the server type selects, as the game keeps it.
std::uint8_t *current_server_info() {
    switch(game_network_server_type) {
    case 1:
        return game_server_info_client;
    case 2:
        return game_server_info_host;
    default:
        return nullptr;
    }
}

void empty_slots(std::uint8_t *server_info) {
    for(std::size_t slot = 0; slot < server_player_slot_count; slot++) {
        server_info[server_info_slots + slot * server_slot_size + server_slot_player_index] = no_player;
    }
}

void put_u16(std::vector<std::uint8_t> &bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::uint16_t get_u16(const std::uint8_t *bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::string flags_text(std::uint32_t flag_1, std::uint32_t flag_2, std::uint32_t flag_3, std::uint32_t flag_4,
                       std::int32_t final_value) {
    char text[64];
    std::snprintf(text, sizeof(text), "flags %u %u %u %u, final %d", flag_1, flag_2, flag_3, flag_4,
                  static_cast<int>(final_value));
    return text;
}

} // namespace

void network_host() {
    game_network_server_type = idle_server_type == 0 ? 2 : idle_server_type;
    game_network_game_data[0] = address_of(server_object);
    game_network_game_data[1] = 0;
    empty_slots(current_server_info());
    transcript_line("network game hosted");
    if(game_local_player[1] != no_handle) {
        network_set_slot(0, game_local_player[1] & 0xFFFF);
    }
}

bool network_join() {
#ifdef STANDIN_SERVER
    transcript_line("network game not joined: a dedicated server joins no game");
    return false;
#else
    std::memset(client_connection_record, 0, sizeof(client_connection_record));
    put<std::uint32_t>(client_object, client_connection, address_of(client_connection_record));
    put<std::uint32_t>(client_connection_record, connection_stream + stream_room, stream_capacity);
    game_network_server_type = 1;
    game_network_game_data[0] = 0;
    game_network_game_data[1] = address_of(client_object);
    empty_slots(current_server_info());
    transcript_line("network game joined");
    return true;
#endif
}

void network_leave() {
    game_network_server_type = idle_server_type;
    game_network_game_data[0] = 0;
    game_network_game_data[1] = 0;
    transcript_line("network game left");
}

bool network_set_slot(std::uint32_t slot, std::uint32_t player_index) {
    std::uint8_t *server_info = current_server_info();
    if(server_info == nullptr || slot >= server_player_slot_count || player_index > no_player) {
        return false;
    }
    server_info[server_info_slots + slot * server_slot_size + server_slot_player_index] =
        static_cast<std::uint8_t>(player_index);
    transcript_printf("server slot %u: player %u", slot, player_index);
    return true;
}

bool network_add_player(std::uint32_t slot, const std::string &name) {
    if(current_server_info() == nullptr || slot >= server_player_slot_count) {
        return false;
    }
    std::uint32_t player = game_spawn_remote_player(name);
    return player != no_handle && network_set_slot(slot, player & 0xFFFF);
}

void network_set_game_type(std::uint16_t type, bool team) {
    put<std::uint16_t>(game_network_game_type, 0, type);
    game_network_game_type[4] = team ? 1 : 0;
}

std::vector<std::uint8_t> network_encode(std::uint16_t type, const void *message) {
    std::vector<std::uint8_t> bytes;
    put_u16(bytes, type);
    if(type == message_type_chat) {
        // The record: chat type at 0, the sender's slot at 4, the text's address at 8.
        bytes.push_back(get<std::uint8_t>(message, 0));
        bytes.push_back(get<std::uint8_t>(message, 4));
        const auto *text = reinterpret_cast<const wchar_t *>(get<std::uintptr_t>(message, 8));
        std::size_t length = text != nullptr ? wcsnlen(text, chat_text_limit) : 0;
        put_u16(bytes, static_cast<std::uint16_t>(length));
        for(std::size_t i = 0; i < length; i++) {
            put_u16(bytes, static_cast<std::uint16_t>(text[i]));
        }
    }
    else if(type == message_type_rcon) {
        const char *text = static_cast<const char *>(message);
        std::size_t length = strnlen(text, rcon_text_size);
        bytes.push_back(static_cast<std::uint8_t>(length));
        bytes.insert(bytes.end(), text, text + length);
    }
    return bytes;
}

std::string hex_bytes(const void *data, std::size_t size) {
    std::string text;
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    for(std::size_t i = 0; i < size; i++) {
        char digits[4];
        std::snprintf(digits, sizeof(digits), i == 0 ? "%02X" : " %02X", bytes[i]);
        text += digits;
    }
    return text;
}

std::vector<ClientStreamWrite> network_client_stream_writes() {
    std::lock_guard lock(client_stream_writes_mutex);
    return client_stream_writes;
}

std::uint32_t network_client_connection_counter() {
    return get<std::uint32_t>(client_connection_record, connection_counter);
}

} // namespace Standin

// Called from the game's network code (network_code.S); no exception may leave them.
extern "C" {

/// The encoder's work: the message's encoding into the buffer of `room` bytes; its size, or 0 when
/// it does not fit or there is no message.
std::uint32_t standin_network_encode(std::uint8_t *buffer, std::uint32_t room, std::uint32_t type,
                                     const void *const *message_word) noexcept {
    try {
        if(message_word == nullptr || *message_word == nullptr) {
            return 0;
        }
        std::vector<std::uint8_t> bytes = Standin::network_encode(static_cast<std::uint16_t>(type), *message_word);
        if(bytes.size() > room) {
            Standin::transcript_printf("network encode: message type %u does not fit", type);
            return 0;
        }
        Standin::transcript_printf("network encode: message type %u, %u bytes", type,
                                   static_cast<unsigned>(bytes.size()));
        std::memcpy(buffer, bytes.data(), bytes.size());
        return static_cast<std::uint32_t>(bytes.size());
    }
    catch(...) {
        return 0;
    }
}

/// The decoder's work: the message of the header into its record. 1 when it was decoded, 0 for bytes
/// that are no message the game knows.
std::uint8_t standin_network_decode(std::uint8_t *record,
                                    const Standin::GameMessageHeader *const *header_word) noexcept {
    using namespace Standin;
    const GameMessageHeader *header = header_word != nullptr ? *header_word : nullptr;
    if(header == nullptr || header->data == nullptr || header->size < 2) {
        return 0;
    }
    const std::uint8_t *bytes = header->data;
    const std::uint16_t type = get_u16(bytes);
    if(type == message_type_chat) {
        if(header->size < 6) {
            return 0;
        }
        const std::uint16_t length = get_u16(bytes + 4);
        if(length > chat_text_limit || header->size != 6u + 2u * length) {
            return 0;
        }
        for(std::size_t i = 0; i < length; i++) {
            decoded_chat_text[i] = static_cast<wchar_t>(get_u16(bytes + 6 + 2 * i));
        }
        decoded_chat_text[length] = L'\0';
        std::memset(record, 0, 12);
        record[0] = bytes[2];
        record[4] = bytes[3];
        put<std::uint32_t>(record, 8, address_of(decoded_chat_text));
        return 1;
    }
    if(type == message_type_rcon) {
        if(header->size < 3 || bytes[2] > rcon_text_size || header->size != 3u + bytes[2]) {
            return 0;
        }
        std::memset(record, 0, rcon_text_size);
        std::memcpy(record, bytes + 3, bytes[2]);
        return 1;
    }
    return 0;
}

/// A server's send to one machine (0 to 15) or, for -1, to every machine.
void standin_network_send(const void *server, std::int32_t machine, const std::uint8_t *data, std::uint32_t size,
                          std::uint32_t flag_1, std::uint32_t flag_2, std::uint32_t flag_3, std::uint32_t flag_4,
                          std::int32_t final_value) noexcept {
    using namespace Standin;
    try {
        if(server != server_object) {
            transcript_printf("network send refused: 0x%08X is no server of this game", address_of(server));
            return;
        }
        if(machine >= static_cast<std::int32_t>(server_player_slot_count) || machine < -1) {
            transcript_printf("network send refused: no machine %d", static_cast<int>(machine));
            return;
        }
        std::string to = machine < 0 ? "all machines" : "machine " + std::to_string(machine);
        transcript_printf("network send to %s, %s, %u bytes: %s", to.c_str(),
                          flags_text(flag_1, flag_2, flag_3, flag_4, final_value).c_str(), size,
                          hex_bytes(data, size).c_str());
    }
    catch(...) {
    }
}

/// The client's chat: the chat message of the type, slot and text, encoded and sent to the server.
void standin_network_client_chat(std::uint32_t chat_type, std::uint32_t slot, const wchar_t *text) noexcept {
    using namespace Standin;
    try {
        if(game_network_game_data[1] == 0) {
            transcript_line("network client chat not sent: not connected");
            return;
        }
        std::uint8_t record[12] = {};
        record[0] = static_cast<std::uint8_t>(chat_type);
        record[4] = static_cast<std::uint8_t>(slot);
        put<std::uint32_t>(record, 8, address_of(text));
        std::vector<std::uint8_t> bytes = network_encode(message_type_chat, record);
        transcript_printf("network client chat, %u bytes: %s", static_cast<unsigned>(bytes.size()),
                          hex_bytes(bytes.data(), bytes.size()).c_str());
    }
    catch(...) {
    }
}

/// A write of `count` bytes from `source` into the client connection's stream.
void standin_network_stream_write(std::uint8_t *stream, const std::uint8_t *source, std::uint32_t count) noexcept {
    using namespace Standin;
    try {
        if(stream != client_connection_record + connection_stream) {
            transcript_printf("network stream write refused: 0x%08X is no stream of this game", address_of(stream));
            return;
        }
        transcript_printf("network client stream write, %u bytes: %s", count, hex_bytes(source, count).c_str());
        std::lock_guard lock(client_stream_writes_mutex);
        client_stream_writes.push_back(
            {std::chrono::steady_clock::now(), std::vector<std::uint8_t>(source, source + count)});
    }
    catch(...) {
    }
}

} // extern "C"
