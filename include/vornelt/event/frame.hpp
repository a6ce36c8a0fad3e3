// The frame event: each pass of the game client through its per-frame routine.
#pragma once

#include "event.hpp"

namespace Vornelt::Event {

/// No arguments; not cancellable; client only.
class FrameEvent final : public EventData<FrameEvent> {
public:
    explicit FrameEvent(EventTime time) noexcept : EventData(time) {}

    bool cancellable() const override { return false; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(FrameEvent)
