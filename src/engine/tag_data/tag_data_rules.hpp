// The consistency rules of a map's tag data, which `map_is_protected` checks over the game's region.
// No Windows headers: the rules are checked over any view of tag data.
#pragma once

#include <cstdint>

#include "engine/tag_data/tag_data_view.hpp"

namespace Vornelt::Engine {

/// Whether a tag of this primary class may have a root structure: one of the game's classes, but not
/// the structure BSP (whose data the scenario locates) nor the abstract item, model, object, shader and
/// unit classes.
bool class_may_have_root(std::uint32_t tag_class) noexcept;

/// True when the tag data breaks any rule that `map_is_protected` names. Its cost grows linearly with
/// the tag count. The tag array is read from the tag data, or from `tag_array_elsewhere` when the
/// header's tag array does not lie in the tag data (the game follows its header wherever it points; tag
/// importing gives it a tag array of its own). Throws std::bad_alloc when it cannot keep the paths seen.
bool tag_data_breaks_a_rule(const TagDataView &tag_data, const std::byte *tag_array_elsewhere = nullptr);

} // namespace Vornelt::Engine
