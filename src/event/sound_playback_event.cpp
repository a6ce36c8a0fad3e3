// The sound playback event: each sound permutation that the game client queues for playback. The
// game's queueing function is replaced by one that raises the event around it and queues nothing
// when the event is cancelled.
#include "event/sound_playback_event.hpp"

#include <cstddef>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <vornelt/engine/tag.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/hook.hpp>
#include <vornelt/side.hpp>

#include "core/unaligned_read.hpp"
#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

void *sound_playback_function = nullptr;

namespace Vornelt::Event {

namespace {

using Engine::TagDefinitions::Sound;
using Engine::TagDefinitions::SoundPermutation;

// What the event reads of a permutation: its name, a zero-padded text at its start, and the handle of
// its sound tag.
constexpr std::size_t permutation_name_size = 32;
constexpr std::size_t permutation_sound_tag = 0x34;

std::string_view permutation_name(const SoundPermutation *permutation) noexcept {
    if(permutation == nullptr) {
        return {};
    }
    const auto *name = reinterpret_cast<const char *>(permutation);
    return {name, strnlen(name, permutation_name_size)};
}

/// The loaded tag of the permutation's sound; null when there is none.
const Engine::Tag *permutation_sound(const SoundPermutation *permutation) noexcept {
    if(permutation == nullptr) {
        return nullptr;
    }
    return Engine::get_tag(read_unaligned<Engine::ResourceHandle>(reinterpret_cast<const std::byte *>(permutation) +
                                                                   permutation_sound_tag));
}

void log_sound_playback_event(const SoundPlaybackEvent &event) {
    const Engine::Tag *tag = permutation_sound(event.args.permutation);
    const auto path = tag != nullptr ? Engine::tag_path(*tag) : std::nullopt;
    logger.debug.logger_stream_print_formatted("Sound playback event ({}): sound name: {}, permutation name: {}",
                                               event_time_to_string(event.time), path.value_or(""),
                                               permutation_name(event.args.permutation));
}

constexpr DebugToggleDefinition<SoundPlaybackEvent> sound_playback_toggle{
    "debug_sound_playback_event", "Sets whenever to log sound playback event.", "debug_sound_playback_event",
    EVENT_PRIORITY_DEFAULT, log_sound_playback_event};
using SoundPlaybackToggle = DebugToggle<SoundPlaybackEvent, sound_playback_toggle>;

/// Raises the event for a permutation whose sound is loaded: whether it was cancelled. `dispatcher`
/// names the caller in the debug line of a permutation without one.
bool raise_sound_playback(EventTime time, SoundPermutation *permutation, const char *dispatcher) noexcept {
    bool cancelled = false;
    run_in_game_hook(VORNELT_LISTENER_FAILURE("sound playback"), [&] {
        const Engine::Tag *tag = permutation_sound(permutation);
        if(tag == nullptr) {
            logger.debug.logger_stream_print_formatted("Could not find tag for permutation {} in {}",
                                                       permutation_name(permutation), dispatcher);
            return;
        }
        SoundPlaybackEvent event(time, {reinterpret_cast<Sound *>(tag->data), permutation});
        cancelled = dispatch_in_game_hook(VORNELT_LISTENER_FAILURE("sound playback"), event);
    });
    return cancelled;
}

} // namespace

bool debug_sound_playback_event(int argument_count, const char **arguments) {
    return SoundPlaybackToggle::command(argument_count, arguments);
}

template <>
void EventHandler<SoundPlaybackEvent>::init() {
    static bool installed = false;
    if(!install_once(installed) || get_vornelt_side() != 0) {
        return;
    }
    std::byte *const function =
        signature_site("enqueue_sound_function", "Could not find signatures for sound playback event");
    try {
        Memory::override_function(function, std::function<void()>(sound_playback_event),
                                  sound_playback_function);
    }
    catch(const std::runtime_error &error) {
        throw std::runtime_error(std::string("Could not hook sound playback event: ") + error.what());
    }
    SoundPlaybackToggle::register_command();
}

} // namespace Vornelt::Event

using namespace Vornelt::Event;

bool dispatch_sound_playback_event_before(Vornelt::Engine::TagDefinitions::SoundPermutation *permutation) noexcept {
    return raise_sound_playback(EVENT_TIME_BEFORE, permutation, "dispatch_sound_playback_event_before");
}

void dispatch_sound_playback_event_after(Vornelt::Engine::TagDefinitions::SoundPermutation *permutation) noexcept {
    raise_sound_playback(EVENT_TIME_AFTER, permutation, "dispatch_sound_playback_event_after");
}
