// The loaded map's tags as the game's C++ side reads them: a tag's root structure by handle and class,
// its path, the lookup by class and path, and the blocks of a tag structure. Every address comes from
// the map's tag data and is checked against the tag data region before it is followed.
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

/// The root structure of the tag of a handle, when the tag exists, has the class (as its primary class)
/// and holds at least `size` bytes of structure inside the tag data; null otherwise.
std::uint8_t *game_tag_data(std::uint32_t handle, std::uint32_t tag_class, std::size_t size);

/// The path of the tag of a handle; "" for none.
const char *game_tag_path(std::uint32_t handle);

/// The handle of the first tag of a class (primary) and path (letters of either case), or `no_tag`.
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

} // namespace Standin
