// Following the blocks of tag structures (TagReflexive: a count, then the elements' address) and the
// roots of tags. The count and the address come from the map: a block's elements are read only when
// all of them lie in one space of the loaded map's tag data, and a tag's root only when all of its bytes
// do, so a reader never follows an address out of tag data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <vornelt/engine/tag.hpp>

#include "engine/tag_data/tag_data_spaces.hpp"
#include "engine/tag_definitions/tag_data.hpp"

namespace Vornelt::Engine {

/// The elements of a block when all of them lie in one space of `tag_data`: none for a block without
/// elements (count 0), nothing when they lie elsewhere (a null address included).
template <typename T>
std::optional<std::span<T>> block_elements(const TagDataSpaces &tag_data, const TagReflexive<T> &block) noexcept {
    if(block.count == 0) {
        return std::span<T>();
    }
    const std::byte *elements =
        tag_data.bytes(reinterpret_cast<std::uintptr_t>(block.elements), std::uint64_t{block.count} * sizeof(T));
    if(elements == nullptr) {
        return std::nullopt;
    }
    return std::span<T>(reinterpret_cast<T *>(const_cast<std::byte *>(elements)), block.count);
}

/// The root structure of a tag when all of its bytes lie in one space of `tag_data`; null for no tag.
template <typename T>
T *tag_root(const TagDataSpaces &tag_data, const Tag *tag) noexcept {
    return tag != nullptr ? tag_data.structure<T>(reinterpret_cast<std::uintptr_t>(tag->data)) : nullptr;
}

/// Whether `element` is one of the block's elements (its address at or after the first and before the
/// end of the last, however large the count); nothing is read.
template <typename T>
bool block_holds(const TagReflexive<T> &block, const void *element) noexcept {
    auto at = reinterpret_cast<std::uintptr_t>(element);
    auto first = reinterpret_cast<std::uintptr_t>(block.elements);
    return block.elements != nullptr && at >= first &&
           static_cast<std::uint64_t>(at - first) < std::uint64_t{block.count} * sizeof(T);
}

} // namespace Vornelt::Engine
