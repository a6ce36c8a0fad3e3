/*
 * Holds the one process-wide importing state with its lock, and works out from it where each
 * secondary map's data goes and which memory counts as tag data. None of the functions that take
 * the state lock it themselves; the caller already holds the mutex. During a map load, the bases
 * are computed for each map before its tags are imported, and the game's header is switched over
 * last.
 */
#include "features/tag_importing/tag_data_importing_state.hpp"

#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include <vornelt/engine/tag.hpp>
#include <vornelt/log_safe_text.hpp>

#include "engine/tag_data/tag_data_spaces.hpp"

namespace Vornelt::Features {

// `std::mutex` is not recursive, so code that already holds it must not call an operation that
// locks it again.
std::mutex &state_mutex() {
    static std::mutex mutex;
    return mutex;
}

TagDataImportingState &importing_state() {
    static TagDataImportingState state;
    return state;
}

// Callers take a handle index at or above this count as not the loaded map's own tag; without a
// cache that is every index.
std::uint32_t loaded_tag_count(const TagDataImportingState &state) noexcept {
    return state.loaded_map_cache ? state.loaded_map_cache->tag_count() : 0;
}

ImportBases import_bases(const TagDataImportingState &state,
                         const std::vector<std::shared_ptr<SecondaryMapCache>> &maps, std::size_t position) {
    const MapCache &loaded = *state.loaded_map_cache;
    std::uint64_t file_base = loaded.file_size;
    std::uint64_t model_base = loaded.tag_data_header->model_data_size;
    // With a loaded file of 100 bytes and maps of 40 and 30, position 1 gets file base 140.
    // `map_file_at` adds up the same sizes in the same order to find the file again, so the order
    // of `maps` must match `secondary_maps`.
    for(std::size_t index = 0; index < position; index++) {
        file_base += maps[index]->file_size;
        model_base += maps[index]->tag_data_header->model_data_size;
    }
    const SecondaryMapCache &map = *maps[position];
    // The sums are 64-bit and the map's end is tested, not just its base, so the casts below lose
    // nothing.
    if(file_base + map.file_size > 0xFFFFFFFFU) {
        throw std::runtime_error(
            fmt::format("map {}: its file offsets would pass 4 GiB", TextEncoding::log_safe_text(map.name)));
    }
    if(model_base + map.tag_data_header->model_data_size > 0xFFFFFFFFU) {
        throw std::runtime_error(
            fmt::format("map {}: its model data offsets would pass 4 GiB", TextEncoding::log_safe_text(map.name)));
    }
    return {static_cast<std::uint32_t>(file_base), static_cast<std::uint32_t>(model_base),
            loaded.tag_data_header->vertex_size};
}

Engine::TagDataSpaces known_tag_data(const TagDataImportingState &state) {
    std::vector<Engine::TagDataView> caches;
    caches.reserve(1 + state.secondary_maps.size());
    if(state.loaded_map_cache) {
        caches.push_back(state.loaded_map_cache->in_memory());
    }
    for(const auto &map : state.secondary_maps) {
        caches.push_back(map->in_memory());
    }
    return Engine::loaded_tag_data().with(caches);
}

void point_game_at_virtual_tags(TagDataImportingState &state) noexcept {
    VirtualTagData &virtual_tag_data = *state.virtual_tag_data;
    // The spaces first, so that a reader that follows the header to an imported tag finds what it reads.
    std::vector<Engine::ImportedTagDataBlock> spaces;
    try {
        // Reserving up front leaves the pushes below no reallocation to do.
        spaces.reserve(1 + state.secondary_maps.size());
        // map-data-door(root): the virtual tag data's own block, no tag's root
        spaces.push_back({virtual_tag_data.data, virtual_tag_data.data_size});
        for(const auto &map : state.secondary_maps) {
            spaces.push_back({map->tag_data, map->tag_data_size()});
        }
    }
    catch(const std::bad_alloc &) {
        spaces.clear(); // imported tags then read as missing
    }
    Engine::register_imported_tag_data(std::move(spaces));
    Engine::register_imported_tag_array(virtual_tag_data.tags.data(),
                                        static_cast<std::uint32_t>(virtual_tag_data.tags.size()));
    Engine::TagDataHeader *header = Engine::get_tag_data_address();
    header->tag_array = virtual_tag_data.tags.data();
    header->tag_count = static_cast<std::uint32_t>(virtual_tag_data.tags.size());
}

} // namespace Vornelt::Features
