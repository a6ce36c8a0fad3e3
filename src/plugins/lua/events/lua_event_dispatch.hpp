// Bringing an occurrence of a game event to the Lua listeners of every plugin.
//
// For each event and priority one native listener runs `dispatch_lua_event` while any Lua listener
// waits there (lua_listener_census.hpp): it walks the Lua plugins in list order and, in each plugin's
// state that has listeners of the event and priority, builds an event table
//
//     {_context = <the record>, cancelled = <bool>, cancel = <function>, time = "before"|"after", args = {...}}
//
// and calls the plugin's listeners of that event and priority with it. Every step in a plugin's state
// runs under a protected call, so neither a Lua error nor a C++ exception reaches the event system.
//
// The records under dispatch are known per state: `cancel` accepts only the `_context` of a record
// that is being dispatched into the state right now, so a kept event table cannot make the framework
// write into a record that is gone.
#pragma once

#include <vornelt/event/event.hpp>

#include "plugins/lua/lua_error.hpp"
#include "plugins/lua/events/lua_event_list.hpp"

namespace Vornelt::Plugins {

/// What is kept beside a plugin state (lua_plugin_state.hpp).
struct PluginStateData;

/// Calls the listeners of the event `name` (at place `event` in the event list, or the list's length for
/// a name outside it) at `priority` with the value at `event_index` (any index form); the stack is left
/// as it was. Must run inside a protected call. [-0, +0, m]
void run_lua_listeners(lua_State *state, std::size_t event, const char *name, Event::EventPriority priority,
                       int event_index);

/// Pushes the event table of a record without its `args`. [-0, +1, m]
void push_event_table(lua_State *state, void *record, bool cancelled, Event::EventTime time, const LuaEvent &event);

/// What a pass of one event and priority shares with the plugin states it runs in.
struct LuaPass {
    const LuaEvent *event;
    Event::EventPriority priority;
    /// Pushes the event table of the occurrence, its `args` set. [-0, +1, m]
    void (*push_table)(lua_State *state, const LuaPass &pass);
    /// What is kept beside the state that the pass runs in now.
    PluginStateData *state_data = nullptr;
};

/// Runs the pass in the state of every Lua plugin whose census has listeners of the pass's event at its
/// priority, under a protected call for each (which builds the event table, then calls the state's
/// listeners with it), with `record` known as under dispatch as that event meanwhile. Never throws.
void dispatch_to_lua_plugins(void *record, LuaPass &pass) noexcept;

/// The record of type `event` under dispatch into the state whose address the `_context` of the table at
/// stack index 1 holds; raises "Invalid context argument in function events.<name>.cancel." otherwise.
void *get_context_under_dispatch(lua_State *state, const LuaEvent &event);

template <typename T>
struct LuaEventPass : LuaPass {
    T *record;
    void (*push_arguments)(lua_State *, const T &);
};

/// The event table of a LuaEventPass<T>.
template <typename T>
void push_lua_event_table(lua_State *state, const LuaPass &base) {
    const auto &pass = static_cast<const LuaEventPass<T> &>(base);
    push_event_table(state, pass.record, pass.record->cancelled, pass.record->time, *pass.event);
    pass.push_arguments(state, *pass.record);
    lua_setfield(state, -2, "args");
}

/// The body of the native listeners of event type T: the pass of `priority` for `record` in every Lua
/// plugin that has listeners of the event there, with the arguments pushed by `push_arguments` (a new
/// table).
template <typename T>
void dispatch_lua_event(T &record, Event::EventPriority priority, const LuaEvent &event,
                        void (*push_arguments)(lua_State *, const T &)) noexcept {
    LuaEventPass<T> pass;
    pass.event = &event;
    pass.priority = priority;
    pass.push_table = push_lua_event_table<T>;
    pass.record = &record;
    pass.push_arguments = push_arguments;
    dispatch_to_lua_plugins(&record, pass);
}

/// The body of an event's cancel function, called as event:cancel().
template <typename T>
int lua_event_cancel(lua_State *state, const LuaEvent &event) {
    T &record = *static_cast<T *>(get_context_under_dispatch(state, event));
    if(!record.cancellable()) {
        raise_lua_error(state, "Attempted to cancel non-cancellable event.");
    }
    if(record.time == Event::EVENT_TIME_AFTER) {
        raise_lua_error(state, "Cannot cancel an event after is has been occurred");
    }
    record.cancelled = true;
    lua_pushboolean(state, 1);
    lua_setfield(state, 1, "cancelled");
    return 0;
}

} // namespace Vornelt::Plugins
