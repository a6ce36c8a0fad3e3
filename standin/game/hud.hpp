// The game client's HUD as C++ sees it: the HUD globals of the loaded map, and what the game's HUD
// bitmap drawing, bitmap loading and renderers record.
#pragma once

namespace Standin {

/// The game takes the loaded map's HUD globals (its first "hudg" tag); none when the map has none.
void game_find_hud_globals();

} // namespace Standin
