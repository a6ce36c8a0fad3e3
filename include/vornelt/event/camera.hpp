// The camera event: raised around the game client's reading of its camera data.
#pragma once

#include "../engine/game_state.hpp"
#include "event.hpp"

namespace Vornelt::Event {

struct CameraEventArgs {
    /// The game's live camera record: what a listener writes through it changes the camera at once.
    Engine::CameraData *camera;

    /// The camera mode, read when the event was built; writing it changes nothing in the game.
    Engine::CameraType type;
};

/// Not cancellable; client only.
class CameraEvent final : public EventData<CameraEvent> {
public:
    CameraEventArgs args;

    CameraEvent(EventTime time, CameraEventArgs args) noexcept : EventData(time), args(args) {}

    bool cancellable() const override { return false; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(CameraEvent)
