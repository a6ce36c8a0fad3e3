// Following the blocks of tag structures (TagReflexive: a count, then the elements' address). A block
// whose address is null counts as empty, so a reader never follows a null address out of tag data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/tag_definitions/tag_data.hpp"

namespace Vornelt::Engine {

/// The element of an index of a block, or null past its last element or for a null address.
template <typename T>
T *block_element(const TagReflexive<T> &block, std::size_t index) noexcept {
    return block.elements != nullptr && index < block.count ? &block.elements[index] : nullptr;
}

/// Whether `element` is one of the block's elements (its address at or after the first and before the
/// end of the last, however large the count).
template <typename T>
bool block_holds(const TagReflexive<T> &block, const void *element) noexcept {
    auto at = reinterpret_cast<std::uintptr_t>(element);
    auto first = reinterpret_cast<std::uintptr_t>(block.elements);
    return block.elements != nullptr && at >= first &&
           static_cast<std::uint64_t>(at - first) < std::uint64_t{block.count} * sizeof(T);
}

} // namespace Vornelt::Engine
