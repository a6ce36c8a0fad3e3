// The echo command: "PING" sent over the network game's chat on the framework's own chat channel, and
// every machine that runs the framework answering it with "PONG". It tells a player or a server
// operator that the other side runs the framework and that messages get through.
#include "features/features.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/engine/network_game.hpp>
#include <vornelt/event/network_game_chat_message.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>

#include "core/side.hpp"

namespace Vornelt::Features {

namespace {

using Engine::NetworkGameChatMessage;

// The framework's chat channel, a chat type that the game itself never sends.
constexpr std::uint8_t echo_chat_type = 10;

// The player index that the server puts into its own messages.
constexpr std::uint8_t server_player_index = 255;

// Server slots, which are also the numbers of the machines that the server sends to.
constexpr int machine_count = static_cast<int>(Engine::NetworkGameServerInfo::player_slot_count);

/// Encodes a chat message of the framework's channel with `text` (on the client from the local player's
/// slot, on the server from the server) and sends it: from the client to the server; from the server
/// to `machine`, or to every machine when there is none.
void send_echo_message(const wchar_t *text, std::optional<signed char> machine = std::nullopt) {
    const bool client = get_vornelt_side() == side_client;
    NetworkGameChatMessage message{};
    message.chat_type = echo_chat_type;
    message.player_index =
        client ? static_cast<std::uint8_t>(Engine::network_game_get_local_rcon_id()) : server_player_index;
    message.text = const_cast<wchar_t *>(text);

    // The game's encoder writes up to this many bytes whatever the message.
    std::vector<std::byte> buffer(Engine::network_game_encode_buffer_size);
    const std::uint32_t size =
        Engine::network_game_encode_message(buffer.data(), Engine::NETWORK_GAME_MESSAGE_TYPE_HUD_CHAT, &message);
    if(client) {
        Engine::network_game_client_send_message(buffer.data(), size);
    }
    else if(machine) {
        Engine::network_game_server_send_message_to_machine(*machine, buffer.data(), size, true, true, false, true, 2);
    }
    else {
        Engine::network_game_server_send_message_to_all_machines(buffer.data(), size, true, true, false, true, 2);
    }
}

/// The text as the log shows it: each character cut to its low byte, and the control characters that
/// gives (the low byte of U+010A is a line break) written as escapes, so that a message stays one line.
std::string logged(std::wstring_view text) {
    std::u16string cut(text.size(), u'\0');
    std::transform(text.begin(), text.end(), cut.begin(),
                   [](wchar_t character) { return static_cast<char16_t>(character & 0xFF); });
    return TextEncoding::log_safe_text(cut);
}

void on_echo_chat_message(const Event::NetworkGameChatMessageEvent &event) {
    const NetworkGameChatMessage *message = event.args.chat_message;
    if(event.time != Event::EVENT_TIME_BEFORE || message == nullptr || message->text == nullptr ||
       message->chat_type != echo_chat_type) {
        return;
    }
    // The server answers the machine of the sender's slot; a sender outside the slots gets no answer
    // rather than one to a machine that is not there.
    const auto sender = static_cast<signed char>(message->player_index);
    const bool client = get_vornelt_side() == side_client;
    if(!client && (sender < 0 || sender >= machine_count)) {
        return;
    }
    const std::wstring_view text = message->text;
    if(text.starts_with(L"PING")) {
        logger.info.logger_stream_print_formatted("Vorn Vorn says {}. Sending pong...", logged(text));
        send_echo_message(L"PONG", client ? std::nullopt : std::optional(sender));
    }
    if(text.starts_with(L"PONG")) {
        logger.info.logger_stream_print_formatted("Vorn Vorn says {}.", logged(text));
    }
}

bool send_ping_message_command(int, const char **) {
    send_echo_message(L"PING");
    logger.info.logger_stream_print_line("Ping sent!");
    return true;
}

} // namespace

void set_up_echo_message_command() {
    Event::EventHandler<Event::NetworkGameChatMessageEvent>::add_listener_const(on_echo_chat_message,
                                                                                Event::EVENT_PRIORITY_HIGHEST);
    Command command("send_ping_message", "debug", "Send a ping message through the chat.", std::nullopt,
                    send_ping_message_command, false, 0, 0, true, false);
    command.register_command_impl(get_vornelt_module());
}

} // namespace Vornelt::Features
