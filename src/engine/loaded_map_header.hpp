// The game's header of the loaded map, as the bound of the loaded map's tag data.
#pragma once

namespace Vornelt::Engine {

/// From now on the loaded map's tag data reaches as far as the game's header of the loaded map says
/// (`loaded_map_tag_data`). Start-up calls it once the signatures are found.
void connect_loaded_map_header() noexcept;

} // namespace Vornelt::Engine
