#include <vornelt/engine/sound.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <vector>

#include <vornelt/engine/tag.hpp>
#include <vornelt/output/sound_decoding.hpp>

#include "engine/loaded_map_data.hpp"
#include "engine/signature_access.hpp"
#include "engine/sound_decoding/decoded_pcm_size.hpp"
#include "engine/tag_data/tag_data_access.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"
#include "engine/user_interface_asm.hpp"
#include "memory/readable_memory.hpp"

namespace Vornelt::Engine {

namespace {

constexpr std::size_t sound_globals_master_volume = 0xB78;

using TagDefinitions::Sound;
using TagDefinitions::SoundChannelCount;
using TagDefinitions::SoundFormat;
using TagDefinitions::SoundPermutation;
using TagDefinitions::SoundSampleRate;

/// Whether the permutation is one of the sound's, in the permutations of one of its pitch ranges. The
/// pitch ranges come from the map: when they do not lie in the tag data, the sound is refused.
bool sound_has_permutation(const TagDataSpaces &tag_data, const Sound &sound, const SoundPermutation *permutation) {
    const auto pitch_ranges = block_elements(tag_data, sound.pitch_ranges);
    if(!pitch_ranges) {
        throw std::runtime_error("The sound's pitch ranges lie outside the tag data");
    }
    // Whether a pitch range's permutations hold it is a comparison of addresses: nothing more is read.
    return std::any_of(pitch_ranges->begin(), pitch_ranges->end(), [permutation](const auto &pitch_range) {
        return block_holds(pitch_range.permutations, permutation);
    });
}

/// The playing time of PCM in milliseconds, rounded up: bytes ÷ (bits per sample ÷ 8) ÷ channels × 1000
/// ÷ sample rate, in 64-bit integers (a 32-bit byte count times 1000 does not fit 32 bits).
std::int64_t pcm_milliseconds(std::size_t pcm_bytes, std::uint32_t bits_per_sample, std::uint32_t channels,
                              std::uint32_t sample_rate) {
    const std::uint64_t bytes_per_second = std::uint64_t{bits_per_sample / 8} * channels * sample_rate;
    if(bytes_per_second == 0) {
        throw std::runtime_error("Invalid sound format");
    }
    const std::uint64_t milli_bytes = std::uint64_t{pcm_bytes} * 1000;
    return static_cast<std::int64_t>((milli_bytes + bytes_per_second - 1) / bytes_per_second);
}

/// The samples of a permutation that must be read to be measured: where the game holds them, when all
/// of them lie in memory that can be read (the pointer comes from the map file as well when the game took
/// it for loaded), else from the map file (`from_file` holds them then); none when neither has them. A
/// sound's samples that lie in the game's resource files are never the map file's.
const std::byte *readable_samples(const SoundPermutation &permutation,
                                  std::optional<std::vector<std::byte>> &from_file) {
    const auto *loaded = reinterpret_cast<const std::byte *>(static_cast<std::uintptr_t>(permutation.samples_pointer));
    const TagDataOffset &samples = permutation.samples;
    if(Memory::memory_is_readable(loaded, samples.size)) {
        return loaded;
    }
    constexpr std::uint32_t in_resource_files = 1;
    if(samples.external == in_resource_files) {
        return nullptr;
    }
    from_file = read_loaded_map_data(samples.file_offset, samples.size);
    return from_file ? from_file->data() : nullptr;
}

} // namespace

void play_sound(ResourceHandle sound_tag) {
    const Tag *tag = sound_tag.is_none() ? nullptr : get_tag(sound_tag);
    if(tag == nullptr || tag->primary_class != TAG_CLASS_SOUND) {
        throw std::runtime_error("Invalid sound tag");
    }
    play_sound_asm(sound_tag.handle);
}

std::uint8_t get_master_volume() noexcept {
    static const std::byte *sound_globals = stored_address(Memory::get_signature("master_volume"));
    return sound_globals != nullptr ? static_cast<std::uint8_t>(sound_globals[sound_globals_master_volume]) : 0;
}

std::chrono::milliseconds get_sound_permutation_samples_duration(TagDefinitions::SoundPermutation *permutation) {
    if(permutation == nullptr) {
        throw std::runtime_error("Invalid permutation");
    }
    const TagDataSpaces tag_data = loaded_tag_data();
    // Only a permutation of the loaded map's tag data is read, from its owner's handle on.
    if(!tag_data.contains(reinterpret_cast<std::uintptr_t>(permutation), sizeof(SoundPermutation))) {
        throw std::runtime_error("Invalid permutation");
    }
    // A sound without a root, or whose root does not lie in the tag data, is no sound to measure.
    const Reached<const Sound> owner =
        tag_root_of<const Sound>(tag_data, permutation->sound_tag_handle_0, TAG_CLASS_SOUND);
    if(!owner) {
        throw std::runtime_error("Invalid sound tag in permutation");
    }
    const Sound &sound = *owner;
    if(!sound_has_permutation(tag_data, sound, permutation)) {
        throw std::runtime_error("Permutation not found in sound");
    }
    std::uint32_t channels;
    switch(sound.channel_count) {
    case SoundChannelCount::SOUND_CHANNEL_COUNT_MONO:
        channels = 1;
        break;
    case SoundChannelCount::SOUND_CHANNEL_COUNT_STEREO:
        channels = 2;
        break;
    default:
        throw std::runtime_error("Invalid channel count in sound");
    }
    std::uint32_t sample_rate;
    switch(sound.sample_rate) {
    case SoundSampleRate::SOUND_SAMPLE_RATE_22050__HZ:
        sample_rate = 22050;
        break;
    case SoundSampleRate::SOUND_SAMPLE_RATE_44100__HZ:
        sample_rate = 44100;
        break;
    default:
        throw std::runtime_error("Invalid sample rate in sound");
    }
    // The game takes any pointer but null for samples it has loaded, and so does the duration; but the
    // pointer comes from the map file, like everything in the permutation. PCM and ADPCM are measured by
    // their size alone, and Ogg Vorbis is read only where its samples really are.
    if(permutation->samples_pointer == 0) {
        throw std::runtime_error("Samples not loaded yet");
    }
    const std::uint32_t size = permutation->samples.size;
    std::optional<std::vector<std::byte>> read_from_file;
    const std::byte *ogg_samples = nullptr;
    if(permutation->format == SoundFormat::SOUND_FORMAT_OGG_VORBIS) {
        ogg_samples = readable_samples(*permutation, read_from_file);
        if(ogg_samples == nullptr) {
            throw std::runtime_error("Samples not loaded yet");
        }
    }
    try {
        using Gantrel::SoundReader;
        switch(permutation->format) {
        case SoundFormat::SOUND_FORMAT_OGG_VORBIS:
            return std::chrono::milliseconds(static_cast<std::int64_t>(
                std::ceil(SoundReader::ogg_vorbis_samples_duration(ogg_samples, size) * 1000)));
        case SoundFormat::SOUND_FORMAT_XBOX_ADPCM:
            // Decoded, the samples would be 16 bits each and their count follows from the blocks alone:
            // none needs to be decoded to count them.
            return std::chrono::milliseconds(
                pcm_milliseconds(Gantrel::xbox_adpcm_pcm_size(size, channels), 16, channels, sample_rate));
        case SoundFormat::SOUND_FORMAT_16_BIT_PCM:
            // Decoding only swaps the bytes of each sample: the PCM is as long as the samples.
            return std::chrono::milliseconds(
                pcm_milliseconds(Gantrel::pcm_16_bit_big_endian_pcm_size(size, channels), 16, channels, sample_rate));
        default:
            throw std::runtime_error("Invalid sound format");
        }
    }
    catch(const std::runtime_error &error) {
        throw std::runtime_error(std::string("Could not get sound duration: ") + error.what());
    }
}

} // namespace Vornelt::Engine
