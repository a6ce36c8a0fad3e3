// The tags of the loaded map: the tag array's entries and the names of the tag classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "../api.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

/// Where the game keeps the loaded map's tag data, in every edition: every address inside it is absolute.
inline constexpr std::uintptr_t tag_data_address = 0x40440000;
inline constexpr std::size_t tag_data_size = 0x1700000;

/// Whether the `size` bytes at `address` lie inside the tag data.
constexpr bool is_inside_tag_data(std::uintptr_t address, std::size_t size) noexcept {
    return address >= tag_data_address && size <= tag_data_size &&
           address - tag_data_address <= tag_data_size - size;
}

/// One 32-byte entry of the game's tag array.
struct Tag {
    TagClassInt primary_class;
    TagClassInt secondary_class;
    TagClassInt tertiary_class;
    ResourceHandle handle;
    std::uint32_t path_address; ///< a zero-terminated text inside the tag data
    std::uint32_t data_address; ///< the tag's root structure; 0xFFFFFFFF for some entries
    std::uint32_t indexed;
    std::uint32_t reserved;
};
static_assert(sizeof(Tag) == 32);

/// The tag of the loaded map with the index of `handle` (the id half is not compared); null for none
/// and for an index not below the tag count.
VORNELT_API Tag *get_tag(ResourceHandle handle) noexcept;

/// The name of a tag class ("biped" for "bipd"); "none" for a code without one.
VORNELT_API std::string tag_class_to_string(TagClassInt tag_class);

/// The class whose name is exactly `name` (case-sensitive); 0xFFFFFFFF for any other text.
VORNELT_API TagClassInt tag_class_from_string(const std::string &name);

} // namespace Vornelt::Engine
