// The Lua event dispatch: the passes of the native listeners, the calls of the Lua listeners, the
// records under dispatch that `cancel` may reach.
#include "plugins/lua/events/lua_event_dispatch.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/plugins/lua_event.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "plugins/lua/engine/meta_object_scope.hpp"
#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lua_error.hpp"
#include "plugins/lua/events/lua_event_subscription.hpp"
#include "plugins/lua/lua_plugin_state.hpp"
#include "plugins/plugin_call.hpp"
#include "plugins/plugin_list.hpp"

namespace Vornelt::Plugins {

/// A record being dispatched into a state; the frames of nested dispatches form a list.
struct DispatchFrame {
    void *record;
    const LuaEvent *event;
    const DispatchFrame *previous;
};

namespace {

/// Marks a record as being dispatched into a plugin state for its lifetime.
class RecordUnderDispatch {
public:
    RecordUnderDispatch(PluginStateData &state, void *record, const LuaEvent &event) noexcept
        : state_(state), frame_{record, &event, state.innermost_dispatch} {
        state_.innermost_dispatch = &frame_;
    }
    ~RecordUnderDispatch() { state_.innermost_dispatch = frame_.previous; }
    RecordUnderDispatch(const RecordUnderDispatch &) = delete;
    RecordUnderDispatch &operator=(const RecordUnderDispatch &) = delete;

private:
    PluginStateData &state_;
    DispatchFrame frame_;
};

/// Writes one line of the dispatch. Called inside protected calls with no Lua call in between, so a
/// failure of its own (memory) is swallowed rather than thrown through Lua's frames.
template <typename... Args>
void log_line(Logger::LoggerStream &stream, fmt::format_string<Args...> format, Args &&...arguments) noexcept {
    try {
        stream.logger_stream_print_formatted(format, std::forward<Args>(arguments)...);
    }
    catch(...) {
    }
}

/// Logs the error value on top of the stack as a listener's error.
void log_listener_error(lua_State *state, const char *name) noexcept {
    try {
        log_line(logger.error, "Error in event listener in events.{}: {}.", name, lua_error_text(state, -1));
    }
    catch(...) {
    }
}

/// The plugin as a Lua plugin, or null; a pass asks this of every plugin.
LuaPlugin *as_lua_plugin(Plugin *plugin) noexcept {
    return plugin != nullptr && plugin->kind() == PluginKind::lua ? static_cast<LuaPlugin *>(plugin) : nullptr;
}

struct ListenersCall {
    const char *name;
    Event::EventPriority priority;
};

/// call_events_by_priority inside its protected call: the event table is argument 2.
int run_listeners_protected(lua_State *state) {
    const auto &call = *static_cast<const ListenersCall *>(lua_touserdata(state, 1));
    run_lua_listeners(state, lua_event_index(call.name), call.name, call.priority, 2);
    return 0;
}

/// Pushes the table of the listener registry that holds the event's listeners at the priority: the one
/// that the census keeps aside for it, or else what the registry holds there, found step by step (the
/// registry table, events, events[name], then the entry under the priority's text, each pushed as far
/// as they are tables). The result is the type of that entry; LUA_TNONE when one of the steps before
/// it is no table. [-0, +(1..4), m]
int push_priority_listeners(lua_State *state, const PluginStateData *data, std::size_t event, const char *name,
                            Event::EventPriority priority) {
    if(data != nullptr) {
        if(const int table = data->listeners.priority_table(event, priority); table != LUA_NOREF) {
            return lua_rawgeti(state, LUA_REGISTRYINDEX, table);
        }
    }
    if(!lua_push_registry_table(state) || lua_getfield(state, -1, "events") != LUA_TTABLE ||
       lua_getfield(state, -1, name) != LUA_TTABLE) {
        return LUA_TNONE;
    }
    return lua_getfield(state, -1, priority_text(priority));
}

/// Walks the priority table of the event: pushes its functions in the order of the traversal and
/// returns their number; what is not a function is logged and left out. [-0, +n, m]
int walk_listener_functions(lua_State *state, const PluginStateData *data, std::size_t event, const char *name,
                            Event::EventPriority priority) {
    const int top = lua_gettop(state);
    luaL_checkstack(state, 6, "too many event listeners"); // the tables and the traversal's key and value
    const int type = push_priority_listeners(state, data, event, name, priority);
    if(type != LUA_TTABLE) {
        if(type != LUA_TNIL && type != LUA_TNONE) {
            log_line(logger.debug, "Invalid event listener in events.{}: expected table, got {}.", name,
                     lua_typename(state, type));
        }
        lua_settop(state, top);
        return 0;
    }
    const int listeners = lua_gettop(state);

    int count = 0;
    lua_pushnil(state);
    while(lua_next(state, listeners) != 0) {
        if(lua_type(state, -1) == LUA_TFUNCTION) {
            // Room for the next key and value, and at the end for a call (the function and its argument).
            luaL_checkstack(state, 3, "too many event listeners");
            count++;
            lua_insert(state, -2); // kept below the key, which the traversal goes on from
        }
        else {
            log_line(logger.error, "Invalid event listener in events.{}: expected function, got {}.", name,
                     luaL_typename(state, -1));
            lua_pop(state, 1);
        }
    }
    // The functions take the places of the registry's tables, which leave the stack before a listener
    // runs: a listener must not find them in its caller's frame (debug.getlocal) and change the registry
    // behind the census's back.
    if(listeners == top + 1) {
        lua_remove(state, listeners);
    }
    else {
        for(int function = 1; function <= count; function++) {
            lua_copy(state, listeners + function, top + function);
        }
        lua_settop(state, top + count);
    }
    return count;
}

/// Under a protected call, with the functions of a walk as arguments 2 and on: stores the only one, or a
/// sequence of them, in the Lua registry, where the FoundFunctions at argument 1 refers to it.
int store_found_functions(lua_State *state) {
    auto &found = *static_cast<LuaListenerCensus::FoundFunctions *>(lua_touserdata(state, 1));
    const int count = lua_gettop(state) - 1;
    if(count > 1) {
        lua_createtable(state, count, 0);
        for(int function = 1; function <= count; function++) {
            lua_pushvalue(state, function + 1);
            lua_rawseti(state, -2, function);
        }
    }
    found.reference = luaL_ref(state, LUA_REGISTRYINDEX);
    found.count = count;
    return 0;
}

/// Keeps the `count` functions on top of the stack, as a walk found them, in the census. Without the
/// memory for it nothing is kept. [-0, +0, -]
void keep_found_functions(lua_State *state, LuaListenerCensus &census, std::size_t event, Event::EventPriority priority,
                          int count, std::uint32_t changes) noexcept {
    if(!lua_checkstack(state, count + 2)) {
        return;
    }
    LuaListenerCensus::FoundFunctions found;
    const int first = lua_gettop(state) - count + 1;
    lua_pushcfunction(state, store_found_functions);
    lua_pushlightuserdata(state, &found);
    for(int function = first; function < first + count; function++) {
        lua_pushvalue(state, function);
    }
    if(lua_pcall(state, count + 1, 0, 0) != LUA_OK) {
        lua_pop(state, 1);
        return;
    }
    census.keep_found_functions(state, event, priority, found, changes);
}

/// Pushes the listeners of the event at the priority, the functions of its priority table in the order
/// of the table's traversal, and returns their number: those that the census keeps from an earlier walk
/// while the table has not changed, or else those of a walk, which the census keeps then.
/// [-0, +n, m]
int push_listener_functions(lua_State *state, PluginStateData *data, std::size_t event, const char *name,
                            Event::EventPriority priority) {
    // The functions are collected first, on the stack: removing or adding listeners of this priority
    // while they run changes the next pass, not this one.
    LuaListenerCensus *census = data != nullptr ? &data->listeners : nullptr;
    if(census == nullptr) {
        return walk_listener_functions(state, data, event, name, priority);
    }
    const LuaListenerCensus::FoundFunctions found = census->found_functions(event, priority);
    if(found.count == 1) {
        luaL_checkstack(state, 3, "too many event listeners"); // the function, and its call
        lua_rawgeti(state, LUA_REGISTRYINDEX, found.reference);
        return 1;
    }
    if(found.count > 1) {
        luaL_checkstack(state, found.count + 3, "too many event listeners"); // and the sequence
        const int sequence = lua_gettop(state) + 1;
        lua_rawgeti(state, LUA_REGISTRYINDEX, found.reference);
        for(int function = 1; function <= found.count; function++) {
            lua_rawgeti(state, sequence, function);
        }
        lua_remove(state, sequence);
        return found.count;
    }
    const std::uint32_t changes = census->changes();
    const int count = walk_listener_functions(state, data, event, name, priority);
    if(count > 0) {
        keep_found_functions(state, *census, event, priority, count, changes);
    }
    return count;
}

/// Calls the `count` functions on top of the stack in turn, each with the value at `event_index` (an
/// absolute index below them), and pops them. A listener's error is logged and the next one runs.
[[gnu::always_inline]] inline void call_listener_functions(lua_State *state, int count, int event_index,
                                                           const char *name) {
    const int first = lua_gettop(state) - count + 1;
    for(int function = first; function < first + count; function++) {
        lua_pushvalue(state, function);
        lua_pushvalue(state, event_index);
        if(lua_pcall(state, 1, 0, 0) != LUA_OK) {
            log_listener_error(state, name);
            lua_pop(state, 1);
        }
    }
    lua_settop(state, first - 1);
}

/// The text of a time ("before", "after"; "unknown" for another value), taken once from the event system.
const char *time_text(Event::EventTime time) noexcept {
    struct TimeText {
        char text[16];
    };
    static const std::array<TimeText, 3> texts = [] {
        std::array<TimeText, 3> result{};
        for(std::size_t time = 0; time < result.size(); time++) {
            try {
                Event::event_time_to_string(static_cast<Event::EventTime>(time)).copy(result[time].text, 15);
            }
            catch(...) {
            }
        }
        return result;
    }();
    const auto index = static_cast<std::size_t>(time);
    return texts[index < 2 ? index : 2].text;
}

/// A pass in one plugin state, under the protected call of dispatch_to_lua_plugins with the LuaPass as
/// argument 1: builds the event table, calls the state's listeners with it, and clears the record addresses
/// of the dispatch-scoped proxies in `args` afterwards. Its listeners are called from here, not from a
/// function further down: every frame between the event system and a Lua listener is one more return
/// that the processor must track.
int run_lua_pass(lua_State *state) {
    LuaPass &pass = *static_cast<LuaPass *>(lua_touserdata(state, 1));
    const LuaEvent &event = *pass.event;
    pass.push_table(state, pass);
    const int event_table = lua_gettop(state);
    // The proxies that address the record itself are held aside and scoped: whatever a listener does to
    // `args`, once the pass is over neither they nor the proxies of their members handed out meanwhile
    // reach the record.
    int scoped = 0;
    for(const char *const *key = event.dispatch_scoped_arguments; *key != nullptr; key++) {
        luaL_checkstack(state, 2, "too many event arguments"); // the proxy, and args on the way to it
        lua_getfield(state, event_table, "args");
        lua_getfield(state, -1, *key);
        lua_remove(state, -2);
        lua_scope_meta_object(state, -1);
        scoped++;
    }
    const int count = push_listener_functions(state, pass.state_data, event.index, event.name, pass.priority);
    call_listener_functions(state, count, event_table, event.name);
    for(int i = 0; i < scoped; i++) {
        lua_end_meta_object_scope(state, -1);
        lua_pop(state, 1);
    }
    return 0;
}

} // namespace

void run_lua_listeners(lua_State *state, std::size_t event, const char *name, Event::EventPriority priority,
                       int event_index) {
    event_index = lua_absindex(state, event_index);
    const int count = push_listener_functions(state, plugin_state_data(state), event, name, priority);
    call_listener_functions(state, count, event_index, name);
}

void call_events_by_priority(lua_State *state, std::string event_name, Event::EventPriority priority,
                             int event_table_index) {
    if(!lua_checkstack(state, 3)) {
        return;
    }
    lua_pushvalue(state, event_table_index);
    ListenersCall call{event_name.c_str(), priority};
    PluginCallScope plugin_call;
    std::string error;
    if(!call_protected(state, run_listeners_protected, &call, 1, 0, &error)) {
        log_line(logger.error, "Could not call the Lua listeners of events.{}: {}", event_name, error);
    }
}

void push_event_table(lua_State *state, void *record, bool cancelled, Event::EventTime time, const LuaEvent &event) {
    lua_createtable(state, 0, 5);
    lua_pushlightuserdata(state, record);
    lua_setfield(state, -2, "_context");
    lua_pushboolean(state, cancelled);
    lua_setfield(state, -2, "cancelled");
    lua_pushcfunction(state, event.cancel);
    lua_setfield(state, -2, "cancel");
    lua_pushstring(state, time_text(time));
    lua_setfield(state, -2, "time");
}

void dispatch_to_lua_plugins(void *record, LuaPass &pass) noexcept {
    const LuaEvent &event = *pass.event;
    try {
        PluginCallScope plugin_call;
        for(std::size_t index = 0; index < plugins.size(); index++) {
            LuaPlugin *plugin = as_lua_plugin(plugins[index].get());
            lua_State *state = plugin != nullptr ? plugin->state() : nullptr;
            PluginStateData *state_data = state != nullptr ? plugin_state_data(state) : nullptr;
            // A state without listeners here is left alone: no table is built that no listener would see.
            if(state_data == nullptr || !state_data->listeners.has_listeners(event.index, pass.priority)) {
                continue;
            }
            RecordUnderDispatch under_dispatch(*state_data, record, event);
            pass.state_data = state_data;
            std::string error;
            if(!call_protected(state, run_lua_pass, &pass, 0, 0, &error)) {
                log_line(logger.error, "Could not call the Lua listeners of events.{} in plugin {}: {}", event.name,
                         TextEncoding::log_safe_text(plugin->filename()), error);
            }
        }
    }
    catch(...) {
        // Nothing but memory can fail here, and the event system must not see it.
    }
}

void *get_context_under_dispatch(lua_State *state, const LuaEvent &event) {
    void *context = nullptr;
    if(lua_type(state, 1) == LUA_TTABLE && lua_getfield(state, 1, "_context") == LUA_TLIGHTUSERDATA) {
        context = lua_touserdata(state, -1);
    }
    const PluginStateData *state_data = plugin_state_data(state);
    const DispatchFrame *innermost = state_data != nullptr ? state_data->innermost_dispatch : nullptr;
    for(const DispatchFrame *frame = innermost; context != nullptr && frame != nullptr; frame = frame->previous) {
        if(frame->record == context && frame->event == &event) {
            lua_settop(state, 1);
            return context;
        }
    }
    raise_lua_error(state, "Invalid context argument in function events.%s.cancel.", event.name);
    return nullptr;
}

} // namespace Vornelt::Plugins
