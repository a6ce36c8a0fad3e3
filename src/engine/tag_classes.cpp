// The names of the game's tag classes, both ways.
#include <vornelt/engine/tag.hpp>

#include <algorithm>
#include <array>
#include <cstdint>

namespace Vornelt::Engine {

namespace {

// One compile-time table, sorted by code, serves both directions: a code is found by binary
// search, a name by a scan from the front. A code or name without an entry gives "none" or
// TAG_CLASS_NONE.
struct TagClassName {
    TagClassInt code;
    std::string_view name;
};

// The code comes from the TAG_CLASS_ enumerator; the list's own `code` argument is not used.
#define VORNELT_TAG_CLASS_NAME(identifier, code, name) TagClassName{TAG_CLASS_##identifier, name},
constexpr std::array tag_class_names = {VORNELT_TAG_CLASSES(VORNELT_TAG_CLASS_NAME)};
#undef VORNELT_TAG_CLASS_NAME

// The binary search in `tag_class_name` relies on this order.
static_assert(std::is_sorted(tag_class_names.begin(), tag_class_names.end(),
                             [](const auto &a, const auto &b) { return a.code < b.code; }),
              "the class list is kept in the order of the codes");
static_assert(tag_class_names.size() == 83);

} // namespace

std::string_view tag_class_name(TagClassInt tag_class) noexcept {
    auto found = std::lower_bound(tag_class_names.begin(), tag_class_names.end(), tag_class,
                                  [](const TagClassName &entry, TagClassInt code) { return entry.code < code; });
    // The search stops at the first code not below the one asked for, which may be a different
    // class or the end.
    return found != tag_class_names.end() && found->code == tag_class ? found->name : "none";
}

TagClassInt tag_class_of_name(std::string_view name) noexcept {
    // The table is not ordered by name, so this is a linear search; the match is exact, case
    // included.
    auto found = std::find_if(tag_class_names.begin(), tag_class_names.end(),
                              [name](const TagClassName &entry) { return entry.name == name; });
    return found != tag_class_names.end() ? found->code : TAG_CLASS_NONE;
}

// Building the string may allocate and throw, hence no noexcept here.
std::string tag_class_to_string(TagClassInt tag_class) {
    return std::string(tag_class_name(tag_class));
}

TagClassInt tag_class_from_string(const std::string &name) noexcept {
    return tag_class_of_name(name);
}

} // namespace Vornelt::Engine
