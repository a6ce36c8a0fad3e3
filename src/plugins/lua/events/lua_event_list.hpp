// The game events that Lua plugins can subscribe to. The list, the native functions of each event and
// the listeners that carry the events to Lua are generated from lua_event_table.def.
#pragma once

#include <cstddef>

#include <lua.hpp>

#include "event/listener_counts.hpp"

namespace Vornelt::Plugins {

/// One event of Vornelt.event.
struct LuaEvent {
    /// The event's place in the list.
    std::size_t index;
    /// The event's Lua name, its key in Vornelt.event and in the listener registry ("tick", "mapLoad").
    const char *name;
    /// Whether subscribe and removeListener accept arguments beyond their own (the game input event's do).
    bool extra_arguments;
    /// The event's own native functions: those of its table in Vornelt.event and the cancel function of
    /// its event tables.
    lua_CFunction subscribe;
    lua_CFunction remove_listener;
    lua_CFunction remove_all_listeners;
    lua_CFunction cancel;
    /// The keys of the arguments whose proxies address a record that lives only while the event is being
    /// dispatched; ended by a null pointer.
    const char *const *dispatch_scoped_arguments;
    /// The event system's count of what waits for the event's native listener at a priority (the number
    /// of plugin states with Lua listeners there, lua_listener_census.hpp): while it is 0, the event
    /// system passes that listener over.
    Event::WaitingCount &(*waiting)(Event::EventPriority priority) noexcept;
};

/// The events in the order in which their tables are built.
extern const LuaEvent *const lua_events[];
extern const std::size_t lua_event_count;

/// The place in the list of the event named `name`; the list's length for a name that is none of them.
std::size_t lua_event_index(const char *name) noexcept;

/// Subscribes the listeners that bring each event to the Lua listeners, one per event and priority, in
/// the order of the list and, for each event, from the highest priority to the lowest. Their handles are
/// never removed; while no Lua listener waits for its event and priority (lua_listener_census.hpp), the
/// event system passes one over at its place without calling it.
void subscribe_lua_event_dispatchers();

} // namespace Vornelt::Plugins
