// The loaded map's tags: the tag data header at the game's fixed tag data address, the tag array, the
// lookups of a tag by handle, by index and by path and class, and the names of the tag classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "../api.hpp"
#include "tag_class_list.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

/// The code of a class text of four characters, the first in the high byte ("bipd" is 0x62697064).
constexpr std::uint32_t tag_class_code(const char (&code)[5]) noexcept {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

#define VORNELT_TAG_CLASS_ENUMERATOR(identifier, code, name) TAG_CLASS_##identifier = tag_class_code(code),
enum TagClassInt : std::uint32_t {
    VORNELT_TAG_CLASSES(VORNELT_TAG_CLASS_ENUMERATOR) TAG_CLASS_NONE = 0xFFFFFFFF,
};
#undef VORNELT_TAG_CLASS_ENUMERATOR

/// One entry of the tag array.
///
/// An entry, and every pointer into tag data read out of it or out of a tag's structures (`path`, `data`,
/// a block's elements, a dependency's path, a `tag_path` view), is good until the next map load begins
/// (the map load event's "before" is the last moment): the game then reads the next map over the same
/// region, and tag importing frees the tags it brought in. Keep a tag's handle or path, never a pointer,
/// past a map load, and look the tag up again after it.
struct Tag {
    TagClassInt primary_class;
    TagClassInt secondary_class;
    TagClassInt tertiary_class;
    ResourceHandle handle;
    /// The tag's path, zero-terminated, inside the tag data (read it with `tag_path`).
    char *path;
    /// The tag's root structure; some entries hold 0xFFFFFFFF.
    std::byte *data;
    std::uint32_t indexed;
    std::byte unused_1c[4];

    // The walkers of the tag's data tree. Each reads the entry's primary class and data address once,
    // at the start, and never writes the entry; a class that a walker does not handle is left alone.
    // They keep no state and may be called again from their own callbacks.
    //
    // They follow the tree's addresses, counts and sizes as they are, checking none of them: the caller
    // hands them only an entry whose tree it knows to be whole, with its root, every block's elements
    // and every data blob in memory that the process may read (and, for rebasing and resolving, write),
    // as the tags of a map that the game loaded or that tag importing read and checked. A tree that a
    // map gave and nothing checked may point anywhere, and a walk over it reads and writes there.

    /// Moves every address of the tree by `new_base` - the tag data address (32-bit wrap-around), where
    /// `new_base` is where the tag data that the addresses belong to now begins; the entry's data address
    /// already says where the root lies. `remap`, when it holds a function, gives each data blob that is
    /// not external (1) and has a non-zero file offset its new file offset. Addresses of 0 stay 0.
    VORNELT_API void rebase_data_offsets(std::byte *new_base,
                                         std::optional<std::function<unsigned int(unsigned int)>> remap);

    /// Replaces each tag handle of the tree that is not none by what `resolve` returns for it, once per
    /// handle in walk order. The function may change the tag array, but not the tree being walked.
    VORNELT_API void resolve_dependencies(std::function<ResourceHandle(ResourceHandle)> resolve);

    /// Copies the tree piece by piece through `copy` (the root, each non-empty block's element array,
    /// each data blob in memory), which returns where it put the bytes; the copy's addresses point at the
    /// copied pieces, its paths still at the source's. Returns the copied root, or null for a class
    /// without a deep copy (and then never calls `copy`).
    VORNELT_API std::byte *copy_data(std::function<std::byte *(std::byte *, unsigned int)> copy) const;
};
static_assert(sizeof(Tag) == 0x20);

/// The header at the start of the tag data, in the game's memory and in a map file (where the tag array
/// follows it directly).
struct TagDataHeader {
    Tag *tag_array;
    ResourceHandle scenario_tag_handle;
    std::byte unused_08[4];
    std::uint32_t tag_count;
    std::uint32_t model_part_count;
    std::uint32_t model_data_file_offset;
    std::byte unused_18[4];
    std::uint32_t vertex_size;
    std::uint32_t model_data_size;
    std::byte unused_24[4];
};
static_assert(sizeof(TagDataHeader) == 0x28);

/// Where the game's tag data region begins, in every edition.
inline constexpr std::uint32_t tag_data_region_address = 0x40440000;

/// The game's tag data (it begins with the header), at `tag_data_region_address`.
VORNELT_API TagDataHeader *get_tag_data_address() noexcept;

/// The size of the game's tag data region: addresses from the tag data address up to (not including) the
/// tag data address plus this size lie in tag data.
inline constexpr std::uint32_t tag_data_region_size = 0x1700000;

/// The lookups give the entry of the map that is loaded now, good until the next map load (see `Tag`).
///
/// The tag of a handle (its index half; the id half is not compared), or null for none and for an index
/// not below the tag count. As the tag array's address and count come from the map, an entry that does
/// not lie whole in the loaded map's tag data (or in the tag array that tag importing gave the game) is
/// null too.
VORNELT_API Tag *get_tag(ResourceHandle handle) noexcept;

/// The tag at an index, or null for 0xFFFFFFFF, for an index not below the tag count and for an entry
/// that does not lie in the tag data, as for a handle.
VORNELT_API Tag *get_tag(std::uint32_t index) noexcept;

/// The tag of a path and class, found by the game's own tag lookup; null when the game finds none, and
/// when the lookup would read outside the tag data (an entry of the tag array, or the path of an entry of
/// that class, that does not lie there).
VORNELT_API Tag *get_tag(std::string path, std::uint32_t tag_class) noexcept;

/// A tag's path, read no further than the end of the tag data that holds it (the loaded map's own, or the
/// tag data that tag importing brought into the loaded map); nullopt when the path does not start and end
/// with its terminating zero inside one of them.
VORNELT_API std::optional<std::string_view> tag_path(const Tag &tag) noexcept;

/// The name of a tag class ("bipd" gives "biped"); "none" for a code that is no class of the game.
VORNELT_API std::string tag_class_to_string(TagClassInt tag_class);

/// The code of a class name (exact and whole, "biped" gives "bipd"); TAG_CLASS_NONE for any other text.
VORNELT_API TagClassInt tag_class_from_string(const std::string &name) noexcept;

/// `tag_class_to_string` without a copy: the name is the framework's own constant text.
VORNELT_API std::string_view tag_class_name(TagClassInt tag_class) noexcept;

/// `tag_class_from_string` of any text.
VORNELT_API TagClassInt tag_class_of_name(std::string_view name) noexcept;

} // namespace Vornelt::Engine

extern "C" {
/// `get_tag` by handle, under a plain name for callers outside the framework.
VORNELT_API Vornelt::Engine::Tag *get_tag_address_from_id(std::uint32_t handle) noexcept;
}
