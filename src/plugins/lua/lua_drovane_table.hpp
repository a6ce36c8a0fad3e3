// Vornelt.drovane: the native functions and some values of Drovane's companion script state, copied into
// the states of Lua plugins.
#pragma once

#include <lua.hpp>

namespace Vornelt::Plugins {

/// Builds a new table `drovane` from the companion script's state and stores it in the table on top of
/// the stack (a plain assignment). Nothing happens without a companion state. [-0, +0, m]
void lua_fill_drovane_table(lua_State *state);

/// A native Lua function (no arguments, no results): rebuilds Vornelt.drovane in the state of every Lua
/// plugin. Raises nothing. [-0, +0, -]
int lua_populate_drovane_table(lua_State *state);

} // namespace Vornelt::Plugins
