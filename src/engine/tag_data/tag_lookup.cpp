// The lookup of a tag by path and class, through the game's own lookup. The game walks its tag array as
// far as the header's count and compares the path of each entry of the class: nothing of that is
// bounded, and both come from the map. So the array and the paths that the game may compare are checked
// first, and a lookup that would lead the game out of the tag data finds nothing.
#include <vornelt/engine/tag.hpp>

#include "engine/tag_data/tag_data_access.hpp"
#include "engine/tag_data/tag_lookup.hpp"

namespace Vornelt::Engine {

namespace {

/// Whether the game's lookup of a class reads only tag data: every entry of its tag array lies in it, and
/// so does the path of each entry that holds the class as any of its three classes (which of them the
/// game compares is its own business).
bool game_lookup_stays_in_tag_data(std::uint32_t tag_class) noexcept {
    const TagDataHeader &header = *get_tag_data_address();
    const auto array = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(header.tag_array));
    const std::uint64_t size = std::uint64_t{header.tag_count} * sizeof(Tag);
    if(!loaded_map_tag_data().contains(array, size) && !in_imported_tag_array(array, size)) {
        return false;
    }
    const TagDataSpaces tag_data = loaded_tag_data();
    for(std::uint32_t index = 0; index < header.tag_count; index++) {
        const Tag &tag = header.tag_array[index];
        const bool of_class =
            tag.primary_class == tag_class || tag.secondary_class == tag_class || tag.tertiary_class == tag_class;
        if(of_class && !tag_path(tag_data, tag)) {
            return false;
        }
    }
    return true;
}

} // namespace

Tag *get_tag(std::string path, std::uint32_t tag_class) noexcept {
    if(!game_lookup_stays_in_tag_data(tag_class)) {
        return nullptr;
    }
    return get_tag(ResourceHandle{get_tag_handle(path.c_str(), tag_class)});
}

} // namespace Vornelt::Engine
