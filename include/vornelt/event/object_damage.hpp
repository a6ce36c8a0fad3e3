// The object damage event: each time the game applies damage to an object, on both sides.
#pragma once

#include "../engine/types.hpp"
#include "event.hpp"

namespace Vornelt::Event {

/// All copies: nothing a listener writes into them reaches the game.
struct ObjectDamageEventArgs {
    /// The damaged object.
    Engine::ResourceHandle object;

    /// The damage effect tag.
    Engine::ResourceHandle damage_effect;

    float multiplier;
    Engine::ResourceHandle causer_player;
    Engine::ResourceHandle causer_object;
};

/// Cancellable: damage cancelled "before" is not applied, and no "after" follows.
class ObjectDamageEvent final : public EventData<ObjectDamageEvent> {
public:
    ObjectDamageEventArgs args;

    ObjectDamageEvent(EventTime time, ObjectDamageEventArgs args) noexcept : EventData(time), args(args) {}

    bool cancellable() const override { return true; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(ObjectDamageEvent)
