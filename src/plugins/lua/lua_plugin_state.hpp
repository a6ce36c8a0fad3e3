// The Lua state of a plugin and what the framework keeps beside it for as long as the state lives: the
// allocator that the state's memory comes from and the census of its event listeners. A state opened
// here is an ordinary Lua state with Lua's usual panic function; only its memory comes from elsewhere.
#pragma once

#include <lua.hpp>

#include "plugins/lua/lua_listener_census.hpp"

namespace Vornelt::Plugins {

/// Opens a new state on an allocator of its own; null when there is no memory for it.
lua_State *open_plugin_state() noexcept;

/// Closes a state that open_plugin_state opened (running the finalisers of its objects), then releases
/// its allocator and its census.
void close_plugin_state(lua_State *state) noexcept;

/// The listener census of a state opened by open_plugin_state, or of a coroutine of one; null for any
/// other state.
LuaListenerCensus *lua_listener_census(lua_State *state) noexcept;

} // namespace Vornelt::Plugins
