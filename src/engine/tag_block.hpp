// Reading tag structures by the offsets of their members: values and blocks (a count, then the address
// of the elements). A block whose address is null counts as empty, so a reader never follows a null
// address out of tag data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Vornelt::Engine {

template <typename T>
T read_member(const void *structure, std::size_t offset) noexcept {
    T value;
    std::memcpy(&value, static_cast<const std::byte *>(structure) + offset, sizeof(value));
    return value;
}

struct TagBlockView {
    std::uint32_t count;
    std::byte *elements;

    /// The element of an index, or null past the last one.
    std::byte *element(std::size_t index, std::size_t element_size) const noexcept {
        return index < count ? elements + index * element_size : nullptr;
    }

    /// Whether `address` is the start of an element or lies inside one.
    bool holds(const void *address, std::size_t element_size) const noexcept {
        auto at = reinterpret_cast<std::uintptr_t>(address);
        auto first = reinterpret_cast<std::uintptr_t>(elements);
        return elements != nullptr && at >= first &&
               static_cast<std::uint64_t>(at - first) < std::uint64_t{count} * element_size;
    }
};

/// The block at `offset` of a structure.
inline TagBlockView read_tag_block(const void *structure, std::size_t offset) noexcept {
    auto *elements = read_member<std::byte *>(structure, offset + 4);
    return elements != nullptr ? TagBlockView{read_member<std::uint32_t>(structure, offset), elements}
                               : TagBlockView{0, nullptr};
}

} // namespace Vornelt::Engine
