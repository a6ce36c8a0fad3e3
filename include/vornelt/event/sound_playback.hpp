// The sound playback event: each sound permutation that the game client queues for playback.
#pragma once

#include "event.hpp"

namespace Vornelt::Engine::TagDefinitions {
struct Sound;
struct SoundPermutation;
} // namespace Vornelt::Engine::TagDefinitions

namespace Vornelt::Event {

/// Both point into the game's tag data: writing through them changes the tag data, changing the
/// pointers themselves changes nothing in the game.
struct SoundPlaybackEventArgs {
    /// The root structure of the sound tag that the permutation belongs to.
    Engine::TagDefinitions::Sound *sound;

    /// The permutation being queued.
    Engine::TagDefinitions::SoundPermutation *permutation;
};

/// Cancellable: a sound cancelled "before" is not queued, and no "after" follows. Client only.
class SoundPlaybackEvent final : public EventData<SoundPlaybackEvent> {
public:
    SoundPlaybackEventArgs args;

    SoundPlaybackEvent(EventTime time, SoundPlaybackEventArgs args) noexcept : EventData(time), args(args) {}

    bool cancellable() const override { return true; }
};

} // namespace Vornelt::Event

VORNELT_DECLARE_EVENT_TYPE(SoundPlaybackEvent)
