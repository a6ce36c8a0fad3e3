// Sound subtitles: every sound that the game plays and whose permutation carries subtitle text in its
// tag data is shown as a subtitle for as long as the sound lasts.
#include "features/features.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <vornelt/engine/sound.hpp>
#include <vornelt/event/map_load.hpp>
#include <vornelt/event/sound_playback.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/output/subtitles.hpp>

#include "engine/tag_data/tag_data_spaces.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"

namespace Vornelt::Features {

namespace {

using Engine::TagDefinitions::SoundPermutation;

// Subtitles of sounds are white.
constexpr Engine::ColorARGB subtitle_color{1.0F, 1.0F, 1.0F, 1.0F};

/// The permutation's subtitle text: UTF-16 characters up to the first zero, at most as many as its
/// data holds; nothing when its data (whose address and size come from the map) does not lie in the tag
/// data.
std::optional<std::wstring> subtitle_text(const SoundPermutation &permutation) {
    const Engine::TagDataOffset &data = permutation.subtitle_data;
    const Engine::TagDataSpaces tag_data = Engine::loaded_tag_data();
    const std::byte *bytes = tag_data.bytes(reinterpret_cast<std::uintptr_t>(data.pointer), data.size);
    if(bytes == nullptr) {
        return std::nullopt;
    }
    const std::size_t most = data.size / sizeof(wchar_t);
    std::wstring text;
    for(std::size_t i = 0; i < most; i++) {
        // The data has no alignment of its own.
        wchar_t character;
        std::memcpy(&character, bytes + i * sizeof(character), sizeof(character));
        if(character == L'\0') {
            break;
        }
        text += character;
    }
    return text;
}

/// What a permutation's duration was measured from: its format and where its samples lie, in memory
/// and in the map file.
struct MeasuredSamples {
    Engine::TagDefinitions::SoundFormat format;
    std::uint32_t pointer;
    std::uint32_t size;
    std::uint32_t external;
    std::uint32_t file_offset;

    static MeasuredSamples of(const SoundPermutation &permutation) {
        return {permutation.format, permutation.samples_pointer, permutation.samples.size, permutation.samples.external,
                permutation.samples.file_offset};
    }
    bool operator==(const MeasuredSamples &) const = default;
};

struct KeptDuration {
    MeasuredSamples samples;
    std::chrono::milliseconds duration;
};

/// The durations measured since the last map load, by permutation: a sound played again is not measured
/// again (an Ogg Vorbis permutation would be read whole each time) while its samples stay the ones it
/// was measured from. Used on the game's thread only; a map load, which may be raised on the loading
/// worker's, only counts itself, and the next use forgets what was kept before it.
std::unordered_map<const SoundPermutation *, KeptDuration> kept_durations;
std::atomic<unsigned> map_loads{0};
unsigned map_loads_kept = 0;

void on_map_load_forget_durations(const Event::MapLoadEvent &) {
    map_loads.fetch_add(1, std::memory_order_relaxed);
}

/// The permutation's duration, kept or measured; throws what measuring throws.
std::chrono::milliseconds samples_duration(SoundPermutation &permutation) {
    const unsigned loads = map_loads.load(std::memory_order_relaxed);
    if(loads != map_loads_kept) {
        kept_durations.clear();
        map_loads_kept = loads;
    }
    const MeasuredSamples samples = MeasuredSamples::of(permutation);
    const auto kept = kept_durations.find(&permutation);
    if(kept != kept_durations.end() && kept->second.samples == samples) {
        return kept->second.duration;
    }
    const std::chrono::milliseconds duration = Engine::get_sound_permutation_samples_duration(&permutation);
    try {
        kept_durations.insert_or_assign(&permutation, KeptDuration{samples, duration});
    }
    catch(const std::bad_alloc &) {
        // Not kept: measured again next time.
    }
    return duration;
}

std::string_view permutation_name(const SoundPermutation &permutation) {
    return {permutation.name.string, strnlen(permutation.name.string, sizeof(permutation.name.string))};
}

void on_sound_playback_subtitle(const Event::SoundPlaybackEvent &event) {
    // A cancelled sound is not played and raises no "after".
    if(event.time != Event::EVENT_TIME_AFTER || event.cancelled || event.args.permutation == nullptr) {
        return;
    }
    SoundPermutation &permutation = *event.args.permutation;
    const Engine::TagDataOffset &subtitle = permutation.subtitle_data;
    if(subtitle.size == 0 || subtitle.pointer == nullptr) {
        return;
    }
    std::optional<std::wstring> text = subtitle_text(permutation);
    if(!text) {
        logger.warning.logger_stream_print_formatted("Could not show the subtitle of sound {}: its subtitle data of {} "
                                                     "bytes at 0x{:08X} lies outside the tag data",
                                                     TextEncoding::log_safe_text(permutation_name(permutation)),
                                                     subtitle.size, reinterpret_cast<std::uintptr_t>(subtitle.pointer));
        return;
    }
    if(permutation.samples_pointer == 0) {
        logger.debug.logger_stream_print_formatted("Null samples pointer for sound {}",
                                                   TextEncoding::log_safe_text(permutation_name(permutation)));
        return;
    }
    std::chrono::milliseconds duration;
    try {
        duration = samples_duration(permutation);
    }
    catch(const std::runtime_error &error) {
        // Without its length the subtitle could not go away with the sound: it is not shown.
        logger.warning.logger_stream_print_formatted("Could not show the subtitle of sound {}: {}",
                                                     TextEncoding::log_safe_text(permutation_name(permutation)),
                                                     error.what());
        return;
    }
    add_subtitle(std::move(*text), subtitle_color, duration);
}

} // namespace

void set_up_sound_subtitles() {
    Event::EventHandler<Event::MapLoadEvent>::add_listener_const(on_map_load_forget_durations,
                                                                 Event::EVENT_PRIORITY_DEFAULT);
    Event::EventHandler<Event::SoundPlaybackEvent>::add_listener_const(on_sound_playback_subtitle,
                                                                       Event::EVENT_PRIORITY_DEFAULT);
}

} // namespace Vornelt::Features
