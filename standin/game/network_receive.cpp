// Messages that reach the game from the network: encoded as a remote machine sends them, handed to the
// game's handling of received messages with the header that its decoder reads, and the chat lines that
// the game shows, recorded in the transcript.
#include "network_receive.hpp"

#include <windows.h>

#include <cstring>
#include <string>

#include "../transcript.hpp"
#include "wide_text.hpp"
#include "network.hpp"

extern "C" {
// network_code.S
#ifdef STANDIN_CLIENT
void game_network_client_receive(const void *header_argument, std::uint32_t type, void *data);
#else
void game_network_server_receive_chat_entry(const void *header_argument);
#endif
}

namespace Standin {

namespace {

constexpr std::size_t rcon_record_size = 80;

} // namespace

bool network_receive(const std::vector<std::uint8_t> &bytes) {
    const std::uint16_t type = bytes.size() >= 2 ? static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8) : 0;
    transcript_printf("network receive, %u bytes: %s", static_cast<unsigned>(bytes.size()),
                      hex_bytes(bytes.data(), bytes.size()).c_str());
    // The decoder reads the header through the word that the header argument points at.
    const GameMessageHeader header{bytes.data(), static_cast<std::uint32_t>(bytes.size())};
    const GameMessageHeader *header_word = &header;
#ifdef STANDIN_CLIENT
    std::uint8_t record[rcon_record_size] = {};
    game_network_client_receive(&header_word, type, record);
    return type == message_type_chat || type == message_type_rcon;
#else
    if(type != message_type_chat) {
        transcript_printf("network receive: the dedicated server handles no message of type %u", type);
        return false;
    }
    game_network_server_receive_chat_entry(&header_word);
    return true;
#endif
}

bool network_receive_chat(std::uint8_t slot, std::uint8_t chat_type, std::string_view text) {
    const std::wstring line = wide_from_utf8(text);
    std::uint8_t record[12] = {};
    record[0] = chat_type;
    record[4] = slot;
    const auto text_address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(line.c_str()));
    std::memcpy(record + 8, &text_address, sizeof(text_address));
    return network_receive(network_encode(message_type_chat, record));
}

bool network_receive_rcon(std::string_view text) {
    char record[rcon_record_size] = {};
    std::memcpy(record, text.data(), std::min(text.size(), rcon_record_size - 1));
    return network_receive(network_encode(message_type_rcon, record));
}

} // namespace Standin

void standin_network_show_chat(const wchar_t *text) noexcept {
    try {
        Standin::transcript_printf("chat shown: %s",
                                   text != nullptr ? Standin::utf8_from_wide(text).c_str() : "(no text)");
    }
    catch(...) {
    }
}
