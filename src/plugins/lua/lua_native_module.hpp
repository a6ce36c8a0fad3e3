// The native module mods.vornelt for Drovane's scripts: the records of the scripts that hold its table.
#pragma once

#include <map>
#include <string>

#include <lua.hpp>

namespace Vornelt::LuaLibrary {

/// The kinds of callbacks that a script can register with set_callback.
enum CallbackTargetedEvent : int {
    CALLBACK_TARGETED_EVENT_MAP_FILE_LOAD = 0, ///< Lua's "map file load": before the game loads a map
};

/// One script that received the module table, from its require until the table is finalised.
struct Script {
    /// For each kind, the name of the script's global function to call.
    std::map<CallbackTargetedEvent, std::string> callbacks;
    lua_State *state;
};

} // namespace Vornelt::LuaLibrary
