// How the game's C++ side reads and writes its records: a field of a type at an offset, byte for byte
// (fields of the game's records need not be aligned).
#pragma once

#include <cstddef>
#include <cstring>

namespace Standin {

template <typename T>
T get(const void *record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::byte *>(record) + offset, sizeof(value));
    return value;
}

template <typename T>
void put(void *record, std::size_t offset, const T &value) {
    std::memcpy(static_cast<std::byte *>(record) + offset, &value, sizeof(value));
}

} // namespace Standin
