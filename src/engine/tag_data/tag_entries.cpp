// The entries of the game's tag array, by index and by handle, and their paths. The array's address and
// count come from the map: an entry is handed out only where all of it lies in the loaded map's tag data
// or in the tag array that tag importing gave the game. No Windows headers.
#include <vornelt/engine/tag.hpp>

#include <cstdint>

#include "engine/tag_data/tag_data_access.hpp"

namespace Vornelt::Engine {

TagDataHeader *get_tag_data_address() noexcept {
    return reinterpret_cast<TagDataHeader *>(static_cast<std::uintptr_t>(tag_data_region_address));
}

Tag *get_tag(std::uint32_t index) noexcept {
    const TagDataHeader *header = get_tag_data_address();
    if(index == ResourceHandle::none || index >= header->tag_count) {
        return nullptr;
    }
    const std::uint64_t entry =
        std::uint64_t{reinterpret_cast<std::uintptr_t>(header->tag_array)} + std::uint64_t{index} * sizeof(Tag);
    if(!loaded_map_tag_data().contains(entry, sizeof(Tag)) && !in_imported_tag_array(entry, sizeof(Tag))) {
        return nullptr;
    }
    return reinterpret_cast<Tag *>(static_cast<std::uintptr_t>(entry));
}

Tag *get_tag(ResourceHandle handle) noexcept {
    return handle.is_none() ? nullptr : get_tag(std::uint32_t{handle.index()});
}

std::optional<std::string_view> tag_path(const Tag &tag) noexcept {
    return tag_path(loaded_tag_data(), tag);
}

} // namespace Vornelt::Engine

Vornelt::Engine::Tag *get_tag_address_from_id(std::uint32_t handle) noexcept {
    return Vornelt::Engine::get_tag(Vornelt::Engine::ResourceHandle{handle});
}
