// The game's maps as C++ sees them: the tag data region, the maps folder and its list, and the
// loading of a map (map_code.S, maps.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Standin {

inline constexpr std::uintptr_t tag_data_address = 0x40440000;
inline constexpr std::uint32_t tag_data_region_size = 0x1700000;

/// Reserves and commits the tag data region at its fixed address (true when it is already); false when
/// the address is taken.
bool game_reserve_tag_data();

/// Fills the game's map list from the map files in the maps folder of the current directory whose
/// headers are good for the running edition (their names are the files' names without ".map"), in
/// the order of their names.
void game_find_maps();

/// What the scenario command `map NAME` does: the client starts a single player game on a map that its
/// list knows as one and a multiplayer game on any other; the dedicated server starts its game. The
/// client shows its loading screen while the map loads. NAME may be a path such as "levels\ui\ui",
/// whose map file is named after its last part. True when the map loaded.
bool game_start_map(const char *name);

/// Whether the game's main thread is in the client's map load of `game_start_map`.
bool game_waiting_for_map();

/// Makes every read of map file data take `milliseconds` longer (0: as long as the file takes), so that
/// a map's load lasts long enough to be watched. On a clock moved by hand (game_clock.hpp) the read
/// takes that much of the game's time.
void game_set_map_read_delay(std::uint32_t milliseconds);

/// Reads bytes of the loaded map's file through the game's map data read (as it reads sounds and
/// bitmaps); true when all of them were read.
bool game_read_loaded_map(void *buffer, std::uint32_t file_offset, std::uint32_t size);

/// From now on the game cannot allocate the buffers into which it reads the samples of its sounds and
/// the pixels of its bitmaps. Like the real game, it still reads them, into a null buffer (where it
/// would crash).
void game_run_out_of_memory();

/// Whether the game has run out of memory for the buffers of its map data reads.
bool game_out_of_memory();

/// The model data buffer of the loaded map (client), or null.
const void *game_model_data_buffer();

} // namespace Standin
