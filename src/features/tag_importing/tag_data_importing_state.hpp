// The state that tag importing keeps for the process: the loaded map's file and cache, the secondary
// maps imported into it and those asked for at the next map load, and the virtual tag data.
//
// The map loading runs on the loading screen's worker thread while the game's main thread goes on, and
// plugins call the import, copy and reload operations on either; every reader and writer of this
// state holds `state_mutex()` while it works. Nothing that holds it waits for another thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/tag_data/tag_data_spaces.hpp"
#include "features/tag_importing/map_cache.hpp"

namespace Vornelt::Features {

struct TagDataImportingState {
    /// The map file that the game last opened.
    std::filesystem::path loaded_map_file_path;
    /// The loaded map's own tag data, as the game read it before anything was imported.
    std::unique_ptr<MapCache> loaded_map_cache;
    /// The secondary maps whose tags are in the loaded map, in import order.
    std::vector<std::shared_ptr<SecondaryMapCache>> secondary_maps;
    /// The secondary maps asked for at the map load under way.
    std::vector<std::shared_ptr<SecondaryMapCache>> pending_secondary_maps;
    std::unique_ptr<VirtualTagData> virtual_tag_data;
    /// The size of the game's model data buffer of the map load under way, enlarged for the secondary
    /// maps; 0 until the game allocates it. Only the game's read of the loaded map's model data into
    /// that buffer gets the secondary maps' model data, and never more than the buffer holds.
    std::uint32_t model_data_buffer_size = 0;
};

std::mutex &state_mutex();

/// The state; hold `state_mutex()` while using it.
TagDataImportingState &importing_state();

/// The number of the loaded map's own tags, from its cache.
std::uint32_t loaded_tag_count(const TagDataImportingState &state) noexcept;

/// The bases of the secondary map at `position` of `maps`: the loaded map's file size and model data
/// size plus those of the maps before it. Throws std::runtime_error when that map's file offsets
/// would pass 4 GiB.
ImportBases import_bases(const TagDataImportingState &state,
                         const std::vector<std::shared_ptr<SecondaryMapCache>> &maps, std::size_t position);

/// The tag data that the importing state knows: the loaded map's (`Engine::loaded_tag_data`), then the
/// loaded map's cache and each secondary map's, as the spaces of memory they lie in. Throws
/// std::bad_alloc.
Engine::TagDataSpaces known_tag_data(const TagDataImportingState &state);

/// Points the game's tag data header at the virtual tag array, and registers the virtual tag data's bytes
/// in use and the tag data of the secondary maps (which the imported tags' dependencies point into) as
/// the loaded map's tag data. Called again after every change of the virtual tag data that the game is to
/// see; the array itself stays where it is.
void point_game_at_virtual_tags(TagDataImportingState &state) noexcept;

} // namespace Vornelt::Features
