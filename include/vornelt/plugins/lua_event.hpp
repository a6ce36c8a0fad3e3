// Game events in Lua plugins: the table Vornelt.event and the calls of the Lua listeners.
//
// A script subscribes a function to one of thirteen events at a priority and gets a handle back:
//
//     local handle = Vornelt.event.tick.subscribe(function(event)
//         -- event.time is "before" or "after"; event.args holds the event's arguments
//     end, "default")
//     handle:remove()
//
// A listener of a cancellable event may call event:cancel() at the time "before". Errors raised by a
// listener are logged and do not reach the game or the other listeners.
#pragma once

#include <string>

#include <lua.hpp>

#include "../api.hpp"
#include "../event/event.hpp"

namespace Vornelt::Plugins {

/// Adds the table `event` to the table on top of the stack and gives the state its empty listener
/// registry. The first call in the process also subscribes the framework's listeners that carry every
/// event to the Lua listeners of all plugins. [-0, +0, m]
VORNELT_API void lua_set_event_table(lua_State *state);

/// Calls the Lua listeners of the event `event_name` (its Lua name, such as "tick") at `priority` in
/// `state`, each with the value at `event_table_index` (counted from the top, -1 being the top) as its
/// only argument. A listener's error is logged, and the next listener runs. The stack is left as it was.
VORNELT_API void call_events_by_priority(lua_State *state, std::string event_name, Event::EventPriority priority,
                                         int event_table_index);

} // namespace Vornelt::Plugins
