// The rcon message event: each remote console message that reaches the game client.
#pragma once

#include <string>
#include <utility>

#include "event.hpp"

namespace Vornelt::Event {

struct RconMessageEventArgs {
    /// A copy of the message text; nothing written into it reaches the game.
    std::string message;
};

/// Cancellable: a message cancelled "before" skips the game's handling, and no "after" follows.
/// Client only.
class RconMessageEvent final : public EventData<RconMessageEvent> {
public:
    RconMessageEventArgs args;

    RconMessageEvent(EventTime time, RconMessageEventArgs args) : EventData(time), args(std::move(args)) {}

    bool cancellable() const override { return true; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(RconMessageEvent)
