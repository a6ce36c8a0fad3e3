// The sound playback event's raising functions, its replacement of the game's queueing function and
// its debug toggle.
#pragma once

#include <vornelt/api.hpp>
#include <vornelt/event/sound_playback.hpp>

/// The replacement of the game's function that queues a sound permutation (EDI) for playback, with
/// three stack arguments that the caller removes: raises "before", queues the permutation through the
/// game's function unless the event was cancelled, raises "after", and gives the caller back every
/// register and the flags as it made the call.
VORNELT_C_API void sound_playback_event();

/// The game's queueing function as the override keeps it callable; filled at installation.
VORNELT_C_API void *sound_playback_function;

/// Raise the sound playback event for the permutation being queued: with the time "before", returning
/// whether it was cancelled, and with the time "after". A permutation whose sound tag is not loaded
/// raises nothing and writes a debug line.
VORNELT_C_API bool
dispatch_sound_playback_event_before(Vornelt::Engine::TagDefinitions::SoundPermutation *permutation) noexcept;
VORNELT_C_API void
dispatch_sound_playback_event_after(Vornelt::Engine::TagDefinitions::SoundPermutation *permutation) noexcept;

namespace Vornelt::Event {

/// `debug_sound_playback_event [enable]`: logs every sound playback event while it is on.
bool debug_sound_playback_event(int argument_count, const char **arguments);

} // namespace Vornelt::Event
