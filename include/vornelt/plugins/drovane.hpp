// Vornelt and the sibling mod Drovane. Drovane's Lua scripts load vornelt.dll as the native module
// "mods.vornelt":
//
//     local vornelt = require "mods.vornelt"
//     vornelt.set_callback("map file load", "on_map_file_load")  -- called with the map's name
//     function on_map_file_load(map) vornelt.import_tag_data("other_map", "weapons\\gun", "weapon") end
//     vornelt.unit_enter_vehicle(unit, vehicle, 0)
//     vornelt.set_clipboard(vornelt.get_clipboard() .. "!")
//
// The framework's own companion script, the one whose "script_name" is "vornelt.lua", gets no module
// table: its state is kept, and Lua plugins on the client find Drovane's native functions and a few of
// its values copied out of it in the table Vornelt.drovane, refreshed at every map load.
#pragma once

#include <lua.hpp>

#include "../api.hpp"

namespace Vornelt::LuaLibrary {

/// The state of Drovane's companion script while it is open: null until the script loaded the module,
/// and again once its state is closed.
VORNELT_API extern lua_State *vornelt_drovane_script;

} // namespace Vornelt::LuaLibrary

/// The module entry that Lua calls for require "mods.vornelt"; it works in a state of any copy of Lua
/// 5.3. Returns 0 (require gives true) for the companion script, else 1 with the module table.
VORNELT_C_API int luaopen_mods_vornelt(lua_State *state);
