// The sibling mod Drovane in the stand-in game: installed with --drovane, its library drovane.dll is
// loaded from the game's folder after vornelt.dll and hears of the game's ticks and map loads.
#pragma once

#include <string>

namespace Standin {

/// Loads drovane.dll from `folder` and starts it with its scripts in `game_directory`; false (with a
/// transcript line) when it cannot be loaded.
bool install_drovane(const std::wstring &folder, const std::wstring &game_directory);

/// After each game tick; nothing without Drovane.
void drovane_game_tick();

/// After the game has loaded a map; nothing without Drovane.
void drovane_map_loaded(const std::string &map_name);

/// When the game ends: Drovane closes its scripts.
void stop_drovane();

} // namespace Standin
