// The game input event: each key, mouse button and gamepad button input, where the game client
// tests whether the input is bound to an action.
#pragma once

#include <cstdint>

#include "../engine/user_interface.hpp"
#include "event.hpp"

namespace Vornelt::Event {

/// Changes to these fields reach later listeners only; the game sees nothing of them.
struct GameInputEventArgs {
    Engine::InputDevice device;

    /// The game's code of the key, mouse button or gamepad button.
    std::uint32_t button;

    /// Whether the game has an action bound to this input.
    bool mapped;
};

/// Cancellable: a cancelled input is treated by the game as unbound, and no "after" follows.
/// The "after" event follows "before" at once, ahead of the game's handling. Client only.
class GameInputEvent final : public EventData<GameInputEvent> {
public:
    GameInputEventArgs args;

    GameInputEvent(EventTime time, GameInputEventArgs args) noexcept : EventData(time), args(args) {}

    bool cancellable() const override { return true; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(GameInputEvent)
