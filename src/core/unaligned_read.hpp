// Reading a value out of bytes that need not be aligned for it: the game's records, the executable's
// headers.
#pragma once

#include <cstddef>
#include <cstring>

namespace Vornelt {

/// The value of type T whose bytes begin at `at`.
template <typename T>
T read_unaligned(const std::byte *at) noexcept {
    T value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

} // namespace Vornelt
