// The network game chat message event, on both sides: each chat message that arrives over the network,
// decoded into the game's own record before the game handles it. Installed on the first tick.
#include "event/network_game_chat_message_event.hpp"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include <vornelt/event/network_game_chat_message.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/code_write.hpp>
#include <vornelt/memory/hook.hpp>

#include "core/side.hpp"
#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

void *network_game_decode_hud_message_call_override_return = nullptr;

namespace Vornelt::Event {

namespace {

// The relocated decoding call at the start of the override's cave, which the stubs replace.
constexpr std::uint32_t decoding_call_size = 5;

void log_network_game_chat_message_event(const NetworkGameChatMessageEvent &event) {
    if(event.time == EVENT_TIME_BEFORE) {
        logger.debug.logger_stream_print_formatted("Network game message event: message type: {}",
                                                   static_cast<std::int8_t>(event.args.chat_message->chat_type));
    }
}

constexpr DebugToggleDefinition<NetworkGameChatMessageEvent> chat_message_toggle{
    "debug_network_game_chat_message_event", "Sets whenever to log when a network game chat message is received.",
    "debug_network_game_message_event", EVENT_PRIORITY_HIGHEST, log_network_game_chat_message_event};
using ChatMessageToggle = DebugToggle<NetworkGameChatMessageEvent, chat_message_toggle>;

} // namespace

bool debug_network_game_chat_message_event(int argument_count, const char **arguments) {
    return ChatMessageToggle::command(argument_count, arguments);
}

template <>
void EventHandler<NetworkGameChatMessageEvent>::init() {
    static bool installed = false;
    const bool client = get_vornelt_side() == side_client;
    install_event<ChatMessageToggle>(
        installed,
        {EventSides::client_and_server,
         client ? "network_game_client_decode_hud_message_call" : "network_game_server_decode_hud_message_call",
         "Could not find signature for network game chat message event",
         "Could not hook network game chat message event: "},
        [client](std::byte *site) {
            if(Memory::already_hooked(site)) {
                site = follow_call_or_jump(site);
            }
            void (*const stub)() = client ? network_game_client_decode_hud_message_call_override
                                          : network_game_server_decode_hud_message_call_override;
            Memory::override_function(site, stub, network_game_decode_hud_message_call_override_return);
            // The stub has decoded the message already: going on through the cave must not decode it again.
            Memory::fill_with_nops(network_game_decode_hud_message_call_override_return, decoding_call_size);
        });
}

} // namespace Vornelt::Event

using namespace Vornelt::Event;

bool dispatch_network_game_chat_message_event_before(Vornelt::Engine::NetworkGameChatMessage *chat_message) noexcept {
    NetworkGameChatMessageEvent event(EVENT_TIME_BEFORE, {chat_message});
    return dispatch_in_game_hook(VORNELT_LISTENER_FAILURE("network game chat message"), event);
}

void dispatch_network_game_chat_message_event_after(Vornelt::Engine::NetworkGameChatMessage *chat_message) noexcept {
    NetworkGameChatMessageEvent event(EVENT_TIME_AFTER, {chat_message});
    dispatch_in_game_hook(VORNELT_LISTENER_FAILURE("network game chat message"), event);
}
