// The tick event: raised around every run of the game's tick function, on both sides.
#pragma once

#include <cstdint>

#include "event.hpp"

namespace Vornelt::Event {

struct TickEventArgs {
    /// Whole milliseconds between the last two "after" events of the tick; 0 until there were two.
    std::uint32_t delta_time_ms;

    /// The game's tick counter when the event was built.
    std::uint32_t tick_count;
};

/// Not cancellable.
class TickEvent final : public EventData<TickEvent> {
public:
    TickEventArgs args;

    TickEvent(EventTime time, TickEventArgs args) noexcept : EventData(time), args(args) {}

    bool cancellable() const override { return false; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(TickEvent)
