// The value types that every tag structure is built from: the block of elements, the reference to
// another tag, the raw data blob and the 32-character name, laid out byte for byte as the game keeps
// them. Every address inside tag data is an absolute 32-bit address of the game process.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vornelt/engine/types.hpp>

static_assert(sizeof(void *) == 4, "tag data holds 32-bit addresses");

namespace Vornelt::Engine {

/// A block: `count` structures of type T, one right after the other from `elements`. With a count of 0
/// nothing reads `elements`.
template <typename T>
struct TagReflexive {
    std::uint32_t count;
    T *elements;
    std::uint32_t unused;
};

/// A reference from tag data to another tag. A `tag_handle` of none refers to no tag, whatever the
/// class and the path hold.
struct TagDependency {
    TagClassInt tag_class;
    char *path;              // the referenced tag's path, `path_size` characters
    std::uint32_t path_size; // not counting a terminating zero
    ResourceHandle tag_handle;
};

/// A raw data blob. Its bytes are in memory at `pointer` when that is not null; an external blob (1)
/// keeps its file offset wherever the tag goes.
struct TagDataOffset {
    std::uint32_t size;
    std::uint32_t external;
    std::uint32_t file_offset;
    std::byte *pointer;
    std::uint32_t unused;
};

/// A name field: up to 31 characters and their terminating zero, the rest of the 32 bytes as they were.
struct TagString {
    char string[32];
};

static_assert(sizeof(TagReflexive<std::byte>) == 12 && offsetof(TagReflexive<std::byte>, count) == 0x0 &&
              offsetof(TagReflexive<std::byte>, elements) == 0x4);
static_assert(sizeof(TagDependency) == 16 && offsetof(TagDependency, tag_class) == 0x0 &&
              offsetof(TagDependency, path) == 0x4 && offsetof(TagDependency, path_size) == 0x8 &&
              offsetof(TagDependency, tag_handle) == 0xC);
static_assert(sizeof(TagDataOffset) == 20 && offsetof(TagDataOffset, size) == 0x0 &&
              offsetof(TagDataOffset, external) == 0x4 && offsetof(TagDataOffset, file_offset) == 0x8 &&
              offsetof(TagDataOffset, pointer) == 0xC);
static_assert(sizeof(TagString) == 32);

namespace TagDefinitions {

/// Two values of a range, lower first.
template <typename T>
struct Bounds {
    T lower;
    T upper;
};

/// The storage of a flag set: bit k is bit k % 8 of its byte k / 8, as in any little-endian word.
template <typename Word>
struct FlagSet {
    Word value;

    constexpr bool test(unsigned bit) const noexcept { return (value >> bit) & 1; }
    constexpr void set(unsigned bit, bool on) noexcept {
        value = on ? static_cast<Word>(value | Word{1} << bit) : static_cast<Word>(value & ~(Word{1} << bit));
    }
};

/// The engine's small value records as tag structures hold them. Where the engine interface declares a
/// record, the tag structures hold that record; the others are held as their bytes until it does.
namespace Values {
template <std::size_t Size>
struct Bytes {
    std::byte bytes[Size];
};
using Point2D = Bytes<8>;
using Point2DInt = Engine::Point2DInt;
using Point3D = Bytes<12>;
using Vector2D = Bytes<8>;
using Vector3D = Bytes<12>;
using Euler2D = Bytes<8>;
using Euler3D = Bytes<12>;
using ColorRGB = Bytes<12>;
using ColorARGB = Engine::ColorARGB;
using ColorARGBInt = Engine::ColorARGBInt;
using Quaternion = Bytes<16>;
using Plane2D = Bytes<12>;
using Plane3D = Bytes<16>;
using Rectangle2D = Bytes<8>;
} // namespace Values

} // namespace TagDefinitions
} // namespace Vornelt::Engine
