// The network game chat message event: each chat message that arrives over the network, on both
// sides.
#pragma once

#include "../engine/network_game.hpp"
#include "event.hpp"

namespace Vornelt::Event {

struct NetworkGameChatMessageEventArgs {
    /// The game's own decoded record, in the game's stack frame and valid only during the dispatch:
    /// what a "before" listener writes into it is what the game goes on to handle.
    Engine::NetworkGameChatMessage *chat_message;
};

/// Cancellable: a message cancelled "before" is not handled by the game, and no "after" follows.
class NetworkGameChatMessageEvent final : public EventData<NetworkGameChatMessageEvent> {
public:
    NetworkGameChatMessageEventArgs args;

    NetworkGameChatMessageEvent(EventTime time, NetworkGameChatMessageEventArgs args) noexcept
        : EventData(time), args(args) {}

    bool cancellable() const override { return true; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(NetworkGameChatMessageEvent)
