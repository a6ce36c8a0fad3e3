// Subscriptions of Lua listeners: the per-event tables of Vornelt.event and the listener registry that
// each plugin state keeps in its registry table:
//
//     events[<Lua name>][<priority text>][<id text>] = listener function
//
// The ids come from one counter of the process, shared by every plugin and event; the first is 1.
#pragma once

#include <vornelt/event/event.hpp>

#include "plugins/lua/events/lua_event_list.hpp"

namespace Vornelt::Plugins {

/// Builds the table of one event in the table on top of the stack (under `name`, with its three
/// functions) and the event's empty table in the state's listener registry. [-0, +0, m]
void lua_create_event_table(lua_State *state, const char *name, lua_CFunction subscribe, lua_CFunction remove_listener,
                            lua_CFunction remove_all_listeners);

/// Stores the function at stack index 1 as a new listener of the event at `priority` and pushes its handle
/// table {_handle, _priority, _event, remove}; returns 1. [-0, +1, e]
int add_lua_event_listener(lua_State *state, const char *name, Event::EventPriority priority,
                           lua_CFunction remove_listener);

/// Removes the listener that the handle table at stack index 1 names. [-0, +0, e]
void remove_lua_event_listener(lua_State *state, const char *name);

/// The bodies of the three functions of an event's table: subscribe(listener, priority),
/// removeListener(handle) and removeAllListeners().
int lua_event_subscribe(lua_State *state, const LuaEvent &event);
int lua_event_remove_listener(lua_State *state, const LuaEvent &event);
int lua_event_remove_all_listeners(lua_State *state, const LuaEvent &event);

/// The text form of a priority ("lowest" ... "highest", "unknown" for any other value), a constant text
/// that may be used where Lua may raise an error. Never throws.
const char *priority_text(lua_Integer priority) noexcept;

} // namespace Vornelt::Plugins
