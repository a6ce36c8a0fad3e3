// The sound playback event: each sound permutation that the game client queues for playback. The
// game's queueing function is replaced by one that raises the event around it and queues nothing
// when the event is cancelled.
#include "event/sound_playback_event.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <vornelt/engine/tag.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/hook.hpp>

#include "engine/tag_data/tag_data_access.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"
#include "event/debug_toggle.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"

void *sound_playback_function = nullptr;

namespace Vornelt::Event {

namespace {

using Engine::TagDefinitions::Sound;
using Engine::TagDefinitions::SoundPermutation;

/// The permutation as it lies in the loaded map's tag data; null when it lies elsewhere.
const SoundPermutation *permutation_in(const Engine::TagDataSpaces &tag_data,
                                       const SoundPermutation *permutation) noexcept {
    return tag_data.structure<const SoundPermutation>(reinterpret_cast<std::uintptr_t>(permutation));
}

/// The permutation's name, a zero-padded text at its start; empty for a permutation outside the tag data.
std::string_view permutation_name(const Engine::TagDataSpaces &tag_data, const SoundPermutation *permutation) noexcept {
    const SoundPermutation *known = permutation_in(tag_data, permutation);
    if(known == nullptr) {
        return {};
    }
    return {known->name.string, strnlen(known->name.string, sizeof(known->name.string))};
}

/// The loaded tag of a permutation's sound and its root structure.
struct PermutationSound {
    const Engine::Tag *tag;
    Sound *root;
};

/// The permutation's sound, when the permutation and the sound's root lie in the tag data; nothing
/// otherwise.
std::optional<PermutationSound> permutation_sound(const Engine::TagDataSpaces &tag_data,
                                                  const SoundPermutation *permutation) noexcept {
    const SoundPermutation *known = permutation_in(tag_data, permutation);
    if(known == nullptr) {
        return std::nullopt;
    }
    const Engine::Tag *tag = Engine::get_tag(known->sound_tag_handle_0);
    const auto root = Engine::tag_root_of<Sound>(tag_data, tag, Engine::TAG_CLASS_NONE);
    return root ? std::optional(PermutationSound{tag, root.get()}) : std::nullopt;
}

void log_sound_playback_event(const SoundPlaybackEvent &event) {
    const Engine::TagDataSpaces tag_data = Engine::loaded_tag_data();
    const auto sound = permutation_sound(tag_data, event.args.permutation);
    const auto path = sound ? Engine::tag_path(tag_data, *sound->tag) : std::nullopt;
    logger.debug.logger_stream_print_formatted(
        "Sound playback event ({}): sound name: {}, permutation name: {}", event_time_to_string(event.time),
        TextEncoding::log_safe_text(path.value_or("")),
        TextEncoding::log_safe_text(permutation_name(tag_data, event.args.permutation)));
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
        const Engine::TagDataSpaces tag_data = Engine::loaded_tag_data();
        const auto sound = permutation_sound(tag_data, permutation);
        if(!sound) {
            logger.debug.logger_stream_print_formatted(
                "Could not find tag for permutation {} in {}",
                TextEncoding::log_safe_text(permutation_name(tag_data, permutation)), dispatcher);
            return;
        }
        SoundPlaybackEvent event(time, {sound->root, permutation});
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
    install_event<SoundPlaybackToggle>(
        installed,
        {EventSides::client_only, "enqueue_sound_function", "Could not find signatures for sound playback event",
         "Could not hook sound playback event: "},
        [](std::byte *function) {
            Memory::override_function(function, std::function<void()>(sound_playback_event), sound_playback_function);
        });
}

} // namespace Vornelt::Event

using namespace Vornelt::Event;

bool dispatch_sound_playback_event_before(Vornelt::Engine::TagDefinitions::SoundPermutation *permutation) noexcept {
    return raise_sound_playback(EVENT_TIME_BEFORE, permutation, "dispatch_sound_playback_event_before");
}

void dispatch_sound_playback_event_after(Vornelt::Engine::TagDefinitions::SoundPermutation *permutation) noexcept {
    raise_sound_playback(EVENT_TIME_AFTER, permutation, "dispatch_sound_playback_event_after");
}
