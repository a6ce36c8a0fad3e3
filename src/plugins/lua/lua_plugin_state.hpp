// The Lua state of a plugin and what the framework keeps beside it for as long as the state lives: the
// allocator that the state's memory comes from, the census of its event listeners (with everything that
// the event passes keep of its listener registry), and the records under dispatch into it. A state opened
// here is an ordinary Lua state with Lua's usual panic function; only its memory comes from elsewhere.
#pragma once

#include <lua.hpp>

#include "plugins/lua/events/lua_listener_census.hpp"
#include "plugins/lua/lua_state_allocator.hpp"

namespace Vornelt::Plugins {

/// A record being dispatched into a state (lua_event_dispatch.cpp).
struct DispatchFrame;

/// What lives beside a plugin state. The state's allocation function gets it as its user data.
struct PluginStateData {
    LuaStateAllocator memory;
    LuaListenerCensus listeners;
    /// The records being dispatched into the state, innermost first: the only ones that `cancel` reaches.
    const DispatchFrame *innermost_dispatch = nullptr;
    /// Set once the state begins to close: what its finalisers run from then on is its last code.
    bool closing = false;
};

/// Opens a new state on an allocator of its own; null when there is no memory for it.
lua_State *open_plugin_state() noexcept;

/// Closes a state that open_plugin_state opened (running the finalisers of its objects, which find it
/// `closing`), then releases what was kept beside it.
void close_plugin_state(lua_State *state) noexcept;

/// What is kept beside a state opened by open_plugin_state, or beside the state of one of its coroutines;
/// null for any other state.
PluginStateData *plugin_state_data(lua_State *state) noexcept;

/// The listener census of a plugin state; null for any other state.
inline LuaListenerCensus *lua_listener_census(lua_State *state) noexcept {
    PluginStateData *data = plugin_state_data(state);
    return data != nullptr ? &data->listeners : nullptr;
}

} // namespace Vornelt::Plugins
