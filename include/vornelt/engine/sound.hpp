// The game client's sounds: playing a sound tag, the master volume, and the playing time of a sound
// permutation.
#pragma once

#include <chrono>
#include <cstdint>

#include "../api.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

namespace TagDefinitions {
/// One permutation of a sound's pitch range (124 bytes): its format at 0x28, the address of its loaded
/// samples at 0x30 (null while they are not loaded), its sound tag's handle at 0x34 and the size of its
/// samples at 0x40.
struct SoundPermutation;
} // namespace TagDefinitions

/// Plays a sound tag through the game. Throws std::runtime_error "Invalid sound tag" for none and for a
/// handle that names no sound of the loaded map. Nothing is played where the game plays no sound (the
/// dedicated server).
VORNELT_API void play_sound(ResourceHandle sound_tag);

/// The game's master volume; 0 where the game has none (the dedicated server).
VORNELT_API std::uint8_t get_master_volume() noexcept;

/// How long a permutation of the loaded map's tag data plays, rounded up to whole milliseconds, from its
/// loaded samples: 16-bit PCM and Xbox ADPCM by their size, Ogg Vorbis read where the game holds them
/// when all of that memory can be read, else from the map file. Throws std::runtime_error "Invalid
/// permutation" (null, or not in the tag data), "Invalid sound tag in permutation", "Permutation not found
/// in sound", "Invalid channel count in sound", "Invalid sample rate in sound", "Samples not loaded yet"
/// (also for Ogg Vorbis samples that neither memory nor the map file gives), and "Could not get sound
/// duration: " followed by the reason when the samples cannot be measured.
VORNELT_API std::chrono::milliseconds
get_sound_permutation_samples_duration(TagDefinitions::SoundPermutation *permutation);

} // namespace Vornelt::Engine
