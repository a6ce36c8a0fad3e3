// The game client's sounds as C++ sees them: the samples of the loaded map's sounds, which the game
// reads from the map file when a sound first plays, and the master volume.
#pragma once

#include <cstdint>

namespace Standin {

/// Forgets the samples read for the map before (its sounds are gone with it).
void game_release_sound_samples();

/// The game plays a sound tag of the loaded map through its own sound playing, as its objects and
/// effects do; the dedicated server records that it plays no sound.
void game_play_sound(std::uint32_t sound);

/// Sets the master volume, as the game's sound settings do.
void game_set_master_volume(std::uint8_t volume);

} // namespace Standin
