// The loaded map's tags as the game's C++ side reads them: an entry of the tag array by handle, a tag's
// root structure by handle and class, its path, the game's lookup by class and path, and the blocks and
// dependencies of a tag structure, and the reads of a tag's bitmap and sound data from the map file.
// Every address comes from the map's tag data and is checked before it is followed: it lies in the tag
// data region, or in other memory that the game can read (the game follows its tag data header
// wherever it points, and a mod may give it a tag array and tag data of its own).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Standin {

/// The code of a tag class text of four characters, the first in the high byte.
constexpr std::uint32_t tag_class(const char (&code)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

inline constexpr std::uint32_t no_tag = 0xFFFFFFFF;

/// An entry of the tag array.
struct GameTag {
    std::uint32_t primary_class;
    std::uint32_t secondary_class;
    std::uint32_t tertiary_class;
    std::uint32_t handle;
    const char *path;
    std::byte *data;
    std::uint32_t indexed;
    std::uint32_t unread_1c;
};
static_assert(sizeof(GameTag) == 32);

/// Whether `size` bytes from `address` on lie inside the tag data region, or in other memory that the
/// game can read.
bool inside_tag_data(const void *address, std::size_t size);

/// The entry of the tag of a handle: null unless its index is below the tag count and the entry holds
/// the whole handle (the game compares ids as well).
const GameTag *game_tag(std::uint32_t handle);

/// The root structure of the tag of a handle, when the tag exists, has the class (as its primary class)
/// and holds at least `size` bytes of structure inside the tag data; null otherwise.
std::uint8_t *game_tag_data(std::uint32_t handle, std::uint32_t tag_class, std::size_t size);

/// The path of a tag, when it starts and ends inside the tag data; null otherwise.
const char *game_tag_path(const GameTag &tag);

/// The path of the tag of a handle; `none` when there is no such tag or path.
const char *game_tag_path(std::uint32_t handle, const char *none = "");

/// The handle of a tag of a class (primary) and path, as the game's own lookup finds it, or `no_tag`.
std::uint32_t game_tag_handle(std::uint32_t tag_class, const char *path);

/// The handle of the first tag of a class (primary), or `no_tag`.
std::uint32_t game_first_tag_handle(std::uint32_t tag_class);

/// A block of a tag structure: its elements, when `count` elements of `element_size` bytes lie inside the
/// tag data (null elements with a count of 0 otherwise).
struct GameTagBlock {
    std::uint32_t count;
    std::uint8_t *elements;

    std::uint8_t *element(std::size_t index, std::size_t element_size) const {
        return index < count ? elements + index * element_size : nullptr;
    }
};

/// The block at `offset` of a structure (its count, then the elements' address).
GameTagBlock game_tag_block(const std::uint8_t *structure, std::size_t offset, std::size_t element_size);

/// The handle of the tag dependency at `offset` of a structure (class, path, path length, handle).
std::uint32_t game_tag_dependency(const std::uint8_t *structure, std::size_t offset);

/// What the scenario command `read_tag_data PATH` does: the game reads the pixel data of every bitmap of
/// the bitmap tag of the path, or the samples of every permutation of the sound tag of the path, from
/// the loaded map's file through its map data reads, and records each read's bytes. False when the map
/// has no bitmap or sound tag of the path.
bool game_read_tag_data(const char *path);

} // namespace Standin
