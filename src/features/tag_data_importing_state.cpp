/*
 * Holds the process's single import state and its mutex, and answers questions about that state.
 * It works out where a secondary map's file and model offsets begin, tells whether a text or byte
 * range lies in known tag data, and points the game at the merged tag array. Both lookups try the
 * game's region first, then the virtual tag data, the loaded map and the secondary maps. Nothing
 * here locks the mutex itself.
 */
#include "features/tag_data_importing_state.hpp"

#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

#include <vornelt/engine/tag.hpp>

namespace Vornelt::Features {

std::mutex &state_mutex() {
    static std::mutex mutex;
    return mutex;
}

TagDataImportingState &importing_state() {
    static TagDataImportingState state;
    return state;
}

std::uint32_t loaded_tag_count(const TagDataImportingState &state) noexcept {
    return state.loaded_map_cache ? state.loaded_map_cache->tag_count() : 0;
}

// Needs a loaded map and a position below maps.size(). With a loaded file of 100 bytes and maps of
// 40 and 60, position 1 gives a file base of 140.
ImportBases import_bases(const TagDataImportingState &state,
                         const std::vector<std::shared_ptr<SecondaryMapCache>> &maps, std::size_t position) {
    const MapCache &loaded = *state.loaded_map_cache;
    // Summed in 64 bits so that the checks below see a total past 0xFFFFFFFF instead of a wrapped
    // one, and the narrowing casts lose nothing.
    std::uint64_t file_base = loaded.header.file_size;
    std::uint64_t model_base = loaded.tag_data_header->model_data_size;
    for(std::size_t index = 0; index < position; index++) {
        file_base += maps[index]->header.file_size;
        model_base += maps[index]->tag_data_header->model_data_size;
    }
    const SecondaryMapCache &map = *maps[position];
    if(file_base + map.header.file_size > 0xFFFFFFFFU) {
        throw std::runtime_error(fmt::format("map {}: its file offsets would pass 4 GiB", map.name));
    }
    if(model_base + map.tag_data_header->model_data_size > 0xFFFFFFFFU) {
        throw std::runtime_error(fmt::format("map {}: its model data offsets would pass 4 GiB", map.name));
    }
    return {static_cast<std::uint32_t>(file_base), static_cast<std::uint32_t>(model_base),
            loaded.tag_data_header->vertex_size};
}

std::optional<std::string_view> known_text(const TagDataImportingState &state, const char *text) noexcept {
    if(text == nullptr) {
        return std::nullopt;
    }
    Engine::Tag probe{};
    probe.path = const_cast<char *>(text);
    if(auto in_region = Engine::tag_path(probe)) {
        return in_region;
    }
    if(const VirtualTagData *virtual_tag_data = state.virtual_tag_data.get();
       virtual_tag_data != nullptr && virtual_tag_data->holds(text)) {
        // Bounds the search to the bytes in use: with data_size 100 and a text at offset 90, 10
        // bytes are searched.
        const auto room = static_cast<std::size_t>(virtual_tag_data->data.get() + virtual_tag_data->data_size -
                                                   reinterpret_cast<const std::byte *>(text));
        if(const void *end = std::memchr(text, 0, room)) {
            return std::string_view(text, static_cast<std::size_t>(static_cast<const char *>(end) - text));
        }
        // An unterminated text ends the lookup here, without trying the map caches.
        return std::nullopt;
    }
    if(state.loaded_map_cache && state.loaded_map_cache->holds(text)) {
        return state.loaded_map_cache->text_at(text);
    }
    for(const auto &cache : state.secondary_maps) {
        if(cache->holds(text)) {
            return cache->text_at(text);
        }
    }
    return std::nullopt;
}

bool in_known_data(const TagDataImportingState &state, const void *address, std::uint64_t size) noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto region = reinterpret_cast<std::uintptr_t>(Engine::get_tag_data_address());
    // Subtracting instead of adding address and size keeps a huge size from wrapping round. At 90
    // bytes into a region of 100, size 10 passes and 11 fails.
    if(at >= region && at - region <= Engine::tag_data_region_size && size <= Engine::tag_data_region_size - (at - region)) {
        return true;
    }
    if(state.virtual_tag_data && state.virtual_tag_data->holds(address, size)) {
        return true;
    }
    if(state.loaded_map_cache && state.loaded_map_cache->holds(address, size)) {
        return true;
    }
    for(const auto &cache : state.secondary_maps) {
        if(cache->holds(address, size)) {
            return true;
        }
    }
    return false;
}

void point_game_at_virtual_tags(VirtualTagData &virtual_tag_data) noexcept {
    try {
        virtual_tag_data.tags.shrink_to_fit();
    }
    catch(...) {
        // No memory for a smaller array: the larger one serves as well.
    }
    // The header borrows the array, so virtual_tag_data must outlive its use. Tags appended later
    // are not counted until this runs again.
    Engine::TagDataHeader *header = Engine::get_tag_data_address();
    header->tag_array = virtual_tag_data.tags.data();
    header->tag_count = static_cast<std::uint32_t>(virtual_tag_data.tags.size());
}

} // namespace Vornelt::Features
