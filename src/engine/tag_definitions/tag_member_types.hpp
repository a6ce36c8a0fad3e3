// The value types that every tag structure is built from, laid out byte for byte as the game keeps
// them: the block of elements and the 32-character name here, and the reference to another tag
// (TagDependency) and the raw data blob (TagDataOffset), which are engine records as well. Every
// address inside tag data is an absolute 32-bit address of the game process.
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

/// A name field: up to 31 characters and their terminating zero, the rest of the 32 bytes as they were.
struct TagString {
    char string[32];
};

static_assert(sizeof(TagReflexive<std::byte>) == 12 && offsetof(TagReflexive<std::byte>, count) == 0x0 &&
              offsetof(TagReflexive<std::byte>, elements) == 0x4);
static_assert(sizeof(TagDependency) == 16 && sizeof(TagDataOffset) == 20 && sizeof(TagString) == 32);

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

} // namespace TagDefinitions
} // namespace Vornelt::Engine
