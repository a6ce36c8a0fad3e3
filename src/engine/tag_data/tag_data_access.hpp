// The way into a map's structures. Everything that reads the structures of the loaded map (or of any tag
// data in memory) follows their addresses and counts through these functions: a tag's root as its
// generated structure, a block's elements, one element of a block, a tag's path. Each address and count
// comes from a map file and is untrusted, runtime fields included: a structure is handed out only when
// all of its bytes lie in one space of the tag data, so a reader never follows an address out of it.
//
// Only this folder, the generated walkers (which check a tree first, `TagDataCheck`) and the game's own
// code touch map structures otherwise. No Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <vornelt/engine/tag.hpp>

#include "engine/tag_data/tag_data_spaces.hpp"
#include "engine/tag_definitions/tag_member_types.hpp"

namespace Vornelt::Engine {

/// Why a structure of a map was not handed out.
enum class MapDataRefusal : std::uint8_t {
    no_tag,           ///< the map holds no tag of that handle
    other_class,      ///< the tag is of another class than the one asked for
    no_data,          ///< the tag's data address is 0 or 0xFFFFFFFF: it has no root structure
    outside_tag_data, ///< the structure's bytes do not all lie in one space of the tag data
    past_count,       ///< the index of an element is not below its block's count
};

/// A structure of a map, or why there is none.
template <typename T>
class Reached {
public:
    static Reached of(T &structure) noexcept { return Reached(&structure, {}); }
    static Reached refused(MapDataRefusal why) noexcept { return Reached(nullptr, why); }

    explicit operator bool() const noexcept { return structure_ != nullptr; }
    T &operator*() const noexcept { return *structure_; }
    T *operator->() const noexcept { return structure_; }
    /// The structure, or null.
    T *get() const noexcept { return structure_; }
    /// Why there is none; meaningless when there is one.
    MapDataRefusal refusal() const noexcept { return why_; }

private:
    Reached(T *structure, MapDataRefusal why) noexcept : structure_(structure), why_(why) {}

    T *structure_;
    MapDataRefusal why_;
};

/// The address of the root structure that a tag entry names, or nothing when it names none (some entries
/// hold 0 or 0xFFFFFFFF for none). Where the root lies is not checked.
inline std::optional<std::uint32_t> has_root(const Tag &tag) noexcept {
    const auto root = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tag.data));
    if(root == 0 || root == 0xFFFFFFFF) {
        return std::nullopt;
    }
    return root;
}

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

/// Element `index` of a block: refused past the count, and when the block's elements (all of them, not
/// only this one) do not lie in one space of `tag_data`.
template <typename T>
Reached<T> block_element(const TagDataSpaces &tag_data, const TagReflexive<T> &block, std::uint64_t index) noexcept {
    if(index >= block.count) {
        return Reached<T>::refused(MapDataRefusal::past_count);
    }
    const auto elements = block_elements(tag_data, block);
    if(!elements) {
        return Reached<T>::refused(MapDataRefusal::outside_tag_data);
    }
    return Reached<T>::of((*elements)[static_cast<std::size_t>(index)]);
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

/// The root structure of a tag entry (as `get_tag` hands them out) of class `tag_class`, or of any class
/// for TAG_CLASS_NONE.
template <typename T>
Reached<T> tag_root_of(const TagDataSpaces &tag_data, const Tag *tag, TagClassInt tag_class) noexcept {
    if(tag == nullptr) {
        return Reached<T>::refused(MapDataRefusal::no_tag);
    }
    if(tag_class != TAG_CLASS_NONE && tag->primary_class != tag_class) {
        return Reached<T>::refused(MapDataRefusal::other_class);
    }
    const std::optional<std::uint32_t> root = has_root(*tag);
    if(!root) {
        return Reached<T>::refused(MapDataRefusal::no_data);
    }
    T *structure = tag_data.structure<T>(*root);
    return structure != nullptr ? Reached<T>::of(*structure) : Reached<T>::refused(MapDataRefusal::outside_tag_data);
}

/// The root structure of the loaded map's tag of a handle, of class `tag_class` (any for TAG_CLASS_NONE).
template <typename T>
Reached<T> tag_root_of(const TagDataSpaces &tag_data, ResourceHandle handle, TagClassInt tag_class) noexcept {
    return tag_root_of<T>(tag_data, get_tag(handle), tag_class);
}

/// A tag's path, when it starts and ends in one space of `tag_data`.
inline std::optional<std::string_view> tag_path(const TagDataSpaces &tag_data, const Tag &tag) noexcept {
    return tag_data.text(reinterpret_cast<std::uintptr_t>(tag.path));
}

} // namespace Vornelt::Engine
