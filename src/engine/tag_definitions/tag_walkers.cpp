// The tag walkers of a tag array entry: the entry's primary class selects the walk of its data tree,
// which is generated for that class from the tag definitions (tag_walks.cpp in the build tree).
#include <vornelt/engine/tag.hpp>

#include <cstdint>

#include "engine/tag_definitions/tag_walk_actions.hpp"

namespace Vornelt::Engine {

void Tag::rebase_data_offsets(std::byte *new_base, std::optional<std::function<unsigned int(unsigned int)>> remap) {
    const auto difference = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(new_base) -
                                                       reinterpret_cast<std::uintptr_t>(get_tag_data_address()));
    TagDefinitions::rebase_class_tree(primary_class, data, {difference, remap});
}

void Tag::resolve_dependencies(std::function<ResourceHandle(ResourceHandle)> resolve) {
    TagDefinitions::resolve_class_tree(primary_class, data, {resolve});
}

std::byte *Tag::copy_data(std::function<std::byte *(std::byte *, unsigned int)> copy) const {
    return TagDefinitions::copy_class_tree(primary_class, data, {copy});
}

} // namespace Vornelt::Engine
