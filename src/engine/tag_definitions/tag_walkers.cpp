#include "engine/tag_definitions/tag_walkers.hpp"

#include <cstdint>
#include <utility>

#include "engine/tag_definitions/tag_walk_actions.hpp"

namespace Vornelt::Engine {

void rebase_tag_data_offsets(TagClassInt primary_class, std::byte *data, std::byte *new_base,
                             std::optional<std::function<unsigned int(unsigned int)>> remap) {
    const auto difference =
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(new_base) - TagDefinitions::game_tag_data_address);
    TagDefinitions::rebase_class_tree(primary_class, data, {difference, remap});
}

void resolve_tag_dependencies(TagClassInt primary_class, std::byte *data,
                              std::function<ResourceHandle(ResourceHandle)> resolve) {
    TagDefinitions::resolve_class_tree(primary_class, data, {resolve});
}

std::byte *copy_tag_data(TagClassInt primary_class, std::byte *data,
                         std::function<std::byte *(std::byte *, unsigned int)> copy) {
    return TagDefinitions::copy_class_tree(primary_class, data, {copy});
}

} // namespace Vornelt::Engine
