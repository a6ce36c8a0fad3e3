// The game's handles and tag class codes.
#pragma once

#include <cstdint>

namespace Vornelt::Engine {

/// The game's 32-bit handle of a tag, object or player: the index into its table in the low 16 bits,
/// the id in the high 16 bits. All bits set means none.
struct ResourceHandle {
    std::uint32_t handle;

    static constexpr std::uint32_t none = 0xFFFFFFFF;

    constexpr std::uint16_t index() const noexcept { return static_cast<std::uint16_t>(handle & 0xFFFF); }
    constexpr std::uint16_t id() const noexcept { return static_cast<std::uint16_t>(handle >> 16); }
    constexpr bool is_none() const noexcept { return handle == none; }

    friend constexpr bool operator==(ResourceHandle, ResourceHandle) = default;
};
static_assert(sizeof(ResourceHandle) == 4);

/// The game's 32-bit tag class code: four characters read as a big-endian number, the first character in
/// the high byte ("bipd" is 0x62697064); shorter codes are padded with blanks; 0xFFFFFFFF means none.
/// The class codes and their names come with the tag lookups.
enum TagClassInt : std::uint32_t;

} // namespace Vornelt::Engine
