// The console command event: each console line that the game passes to its command interpreter.
#pragma once

#include <string>
#include <utility>

#include "event.hpp"

namespace Vornelt::Event {

struct ConsoleCommandEventArgs {
    /// A copy of the line. Later listeners see a change to it; the game executes the line it passed.
    std::string command;
};

/// Cancellable: a line cancelled "before" is not executed by the game, and no "after" follows.
class ConsoleCommandEvent final : public EventData<ConsoleCommandEvent> {
public:
    ConsoleCommandEventArgs args;

    ConsoleCommandEvent(EventTime time, ConsoleCommandEventArgs args) : EventData(time), args(std::move(args)) {}

    bool cancellable() const override { return true; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(ConsoleCommandEvent)
