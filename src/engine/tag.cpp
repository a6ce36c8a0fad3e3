/*
 * Finds loaded tags by index or handle, and translates tag class codes to names and back. Each tag
 * lookup ends in the index overload of get_tag, which checks the index and then the entry's
 * address before giving a pointer. The class functions share one constant table, built from the
 * class list and sorted by code.
 */
#include <vornelt/engine/tag.hpp>

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/tag_data/tag_data_spaces.hpp"

namespace Vornelt::Engine {

namespace {

struct TagClassName {
    TagClassInt code;
    std::string_view name;
};

#define VORNELT_TAG_CLASS_NAME(identifier, code, name) TagClassName{TAG_CLASS_##identifier, name},
constexpr std::array tag_class_names = {VORNELT_TAG_CLASSES(VORNELT_TAG_CLASS_NAME)};
#undef VORNELT_TAG_CLASS_NAME

// The binary search in tag_class_name relies on this order; an entry out of place could make it
// miss codes that are present.
static_assert(std::is_sorted(tag_class_names.begin(), tag_class_names.end(),
                             [](const auto &a, const auto &b) { return a.code < b.code; }),
              "the class list is kept in the order of the codes");
// Adding or removing a class means changing this number too.
static_assert(tag_class_names.size() == 83);

} // namespace

TagDataHeader *get_tag_data_address() noexcept {
    return reinterpret_cast<TagDataHeader *>(static_cast<std::uintptr_t>(tag_data_region_address));
}

// The header is read before anything is checked, so the tag data region must be readable by then.
Tag *get_tag(std::uint32_t index) noexcept {
    const TagDataHeader *header = get_tag_data_address();
    if(index == ResourceHandle::none || index >= header->tag_count) {
        return nullptr;
    }
    // The array's address and count come from the map: an entry is read only where it lies in the tag
    // data region or in the tag array that tag importing gave the game.
    const std::uint64_t entry =
        std::uint64_t{reinterpret_cast<std::uintptr_t>(header->tag_array)} + std::uint64_t{index} * sizeof(Tag);
    // The sum is 64 bits wide, so a large index cannot wrap a 32-bit address back into a permitted
    // range.
    if(!tag_data_region().contains(entry, sizeof(Tag)) && !in_imported_tag_array(entry, sizeof(Tag))) {
        return nullptr;
    }
    return reinterpret_cast<Tag *>(static_cast<std::uintptr_t>(entry));
}

// Only the handle's index picks the entry; the tag found is not compared with the handle.
Tag *get_tag(ResourceHandle handle) noexcept {
    return handle.is_none() ? nullptr : get_tag(std::uint32_t{handle.index()});
}

std::optional<std::string_view> tag_path(const Tag &tag) noexcept {
    return loaded_tag_data().text(reinterpret_cast<std::uintptr_t>(tag.path));
}

std::string_view tag_class_name(TagClassInt tag_class) noexcept {
    // lower_bound gives the first entry not below the code, so equality is still tested; an
    // unlisted code gives "none".
    auto found = std::lower_bound(tag_class_names.begin(), tag_class_names.end(), tag_class,
                                  [](const TagClassName &entry, TagClassInt code) { return entry.code < code; });
    return found != tag_class_names.end() && found->code == tag_class ? found->name : "none";
}

TagClassInt tag_class_of_name(std::string_view name) noexcept {
    // The table is not ordered by name, hence the linear search. The match is exact, and an
    // unlisted name gives TAG_CLASS_NONE.
    auto found = std::find_if(tag_class_names.begin(), tag_class_names.end(),
                              [name](const TagClassName &entry) { return entry.name == name; });
    return found != tag_class_names.end() ? found->code : TAG_CLASS_NONE;
}

std::string tag_class_to_string(TagClassInt tag_class) {
    return std::string(tag_class_name(tag_class));
}

TagClassInt tag_class_from_string(const std::string &name) noexcept {
    return tag_class_of_name(name);
}

} // namespace Vornelt::Engine

// Takes the handle as a raw number, outside the namespace; null means that no tag was found.
Vornelt::Engine::Tag *get_tag_address_from_id(std::uint32_t handle) noexcept {
    return Vornelt::Engine::get_tag(Vornelt::Engine::ResourceHandle{handle});
}
