// The consistency rules of a map's tag data, which `map_is_protected` checks over the game's region.
// No Windows headers: the rules are checked over any view of tag data.
#pragma once

#include <cstdint>

#include "engine/tag_data/tag_data_view.hpp"

namespace Vornelt::Engine {

/// Where tag data keeps what the rules read.
namespace TagDataLayout {
inline constexpr std::uint32_t header_tag_array = 0x00;
inline constexpr std::uint32_t header_scenario_handle = 0x04;
inline constexpr std::uint32_t header_tag_count = 0x0C;
inline constexpr std::uint32_t tag_size = 0x20;
inline constexpr std::uint32_t tag_primary_class = 0x00;
inline constexpr std::uint32_t tag_path_address = 0x10;
inline constexpr std::uint32_t tag_root_address = 0x14;
inline constexpr std::uint32_t no_root = 0xFFFFFFFF;
inline constexpr std::uint32_t scenario_structure_bsp_count = 0x5A4;
inline constexpr std::uint32_t scenario_structure_bsps = 0x5A8;
inline constexpr std::uint32_t structure_bsp_size = 0x20;
inline constexpr std::uint32_t structure_bsp_tag_index = 0x1C;
} // namespace TagDataLayout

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
