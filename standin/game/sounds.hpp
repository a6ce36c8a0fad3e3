// The game client's sounds as C++ sees them: the samples of the loaded map's sounds, which the game
// reads from the map file when a sound first plays, and the master volume.
#pragma once

#include <cstdint>

namespace Standin {

/// Forgets the samples read for the map before (its sounds are gone with it).
void game_release_sound_samples();

/// Sets the master volume, as the game's sound settings do.
void game_set_master_volume(std::uint8_t volume);

} // namespace Standin
