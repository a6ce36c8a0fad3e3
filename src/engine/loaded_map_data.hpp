// The loaded map's data in its map files: the bytes that its tags' file offsets name (a sound's samples,
// a bitmap's pixels), read from the files rather than from what the game holds in memory. Whoever knows
// the files (tag importing, which keeps the loaded map's file and the secondary maps' behind it) tells how
// they are read. No Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Vornelt::Engine {

/// Reads the `size` bytes at a file offset of the loaded map's data (an imported tag's offsets lie past
/// the loaded map's file, in the secondary maps' files): all of them, or nothing when the files do not
/// hold them all. Called on any thread.
using LoadedMapDataReader = std::optional<std::vector<std::byte>> (*)(std::uint32_t file_offset,
                                                                      std::uint32_t size) noexcept;

/// Makes `reader` read the loaded map's data from now on; none (as before tag importing is set up, and
/// on the dedicated server) reads nothing.
void set_loaded_map_data_reader(LoadedMapDataReader reader) noexcept;

/// The `size` bytes at a file offset of the loaded map's data, or nothing when they cannot all be read.
std::optional<std::vector<std::byte>> read_loaded_map_data(std::uint32_t file_offset, std::uint32_t size) noexcept;

} // namespace Vornelt::Engine
