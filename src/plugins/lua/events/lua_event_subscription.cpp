// Vornelt.event: the tables of the thirteen events and the listener registry of each plugin state.
//
// The native functions here raise Lua errors, which longjmp: no object with a destructor is alive at
// any Lua call. The event system's text conversions, which build std::string, run in small helpers
// that copy their result into buffers on the native stack.
#include "plugins/lua/events/lua_event_subscription.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

#include <vornelt/logger.hpp>
#include <vornelt/plugins/lua_event.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lua_error.hpp"
#include "plugins/lua/events/lua_event_dispatch.hpp"
#include "plugins/lua/lua_plugin_state.hpp"

namespace Vornelt::Plugins {

namespace {

/// The last listener id handed out; ids are never reused, not even after the plugins are reloaded.
std::uint32_t last_listener_id = 0;

bool dispatchers_subscribed = false;

/// The priority that `text` names exactly, or -1.
int priority_from_text(const char *text, std::size_t length) noexcept {
    try {
        return Event::event_priority_from_string(std::string(text, length));
    }
    catch(...) {
        return -1;
    }
}

/// Raises the count error of one of the event's functions ("subscribe", "remove_listener", ...).
[[noreturn]] void raise_count_error(lua_State *state, const LuaEvent &event, const char *function) {
    raise_lua_error(state, "Invalid number of arguments in function events.%s.%s.", event.name, function);
}

/// The argument count check: exactly `count`, or at least `count` for an event that accepts more.
void check_event_argument_count(lua_State *state, const LuaEvent &event, int count, const char *function) {
    const int given = lua_gettop(state);
    if(given != count && !(event.extra_arguments && given > count)) {
        raise_count_error(state, event, function);
    }
}

/// Pushes events[name] of the state's listener registry. [-0, +1, e]
void push_event_listeners(lua_State *state, const char *name) {
    if(!lua_push_registry_table(state)) {
        raise_lua_error(state, "Could not find vornelt Lua registry table");
    }
    lua_getfield(state, -1, "events");
    lua_getfield(state, -1, name);
    lua_replace(state, -3);
    lua_pop(state, 1);
}

/// Subscribes the dispatchers once per process; a failure is logged and leaves the events without
/// Lua listeners for the rest of the process.
void subscribe_dispatchers_once() noexcept {
    if(dispatchers_subscribed) {
        return;
    }
    dispatchers_subscribed = true;
    try {
        subscribe_lua_event_dispatchers();
    }
    catch(const std::exception &error) {
        try {
            logger.error.logger_stream_print_formatted("Could not subscribe the Lua event listeners: {}", error.what());
        }
        catch(...) {
        }
    }
}

} // namespace

const char *priority_text(lua_Integer priority) noexcept {
    struct PriorityText {
        char text[16];
    };
    // Taken once from the event system; any other number is "unknown".
    static const std::array<PriorityText, 5> texts = [] {
        std::array<PriorityText, 5> result{};
        for(int value = Event::EVENT_PRIORITY_LOWEST; value <= Event::EVENT_PRIORITY_HIGHEST; value++) {
            try {
                Event::event_priority_to_string(static_cast<Event::EventPriority>(value)).copy(result[value].text, 15);
            }
            catch(...) {
            }
        }
        std::strcpy(result[4].text, "unknown");
        return result;
    }();
    const bool known = priority >= Event::EVENT_PRIORITY_LOWEST && priority <= Event::EVENT_PRIORITY_HIGHEST;
    return texts[known ? static_cast<std::size_t>(priority) : 4].text;
}

void lua_set_event_table(lua_State *state) {
    if(!lua_push_registry_table(state)) {
        try {
            logger.error.logger_stream_print_line("Could not find vornelt Lua registry table");
        }
        catch(...) {
        }
        return;
    }
    lua_newtable(state);
    lua_setfield(state, -2, "events");
    lua_pop(state, 1);

    lua_createtable(state, 0, static_cast<int>(lua_event_count));
    for(std::size_t i = 0; i < lua_event_count; i++) {
        const LuaEvent &event = *lua_events[i];
        lua_create_event_table(state, event.name, event.subscribe, event.remove_listener, event.remove_all_listeners);
    }
    lua_setfield(state, -2, "event");

    subscribe_dispatchers_once();
}

void lua_create_event_table(lua_State *state, const char *name, lua_CFunction subscribe, lua_CFunction remove_listener,
                            lua_CFunction remove_all_listeners) {
    lua_createtable(state, 0, 3);
    lua_pushcfunction(state, subscribe);
    lua_setfield(state, -2, "subscribe");
    lua_pushcfunction(state, remove_listener);
    lua_setfield(state, -2, "removeListener");
    lua_pushcfunction(state, remove_all_listeners);
    lua_setfield(state, -2, "removeAllListeners");
    lua_setfield(state, -2, name);

    if(lua_push_registry_table(state)) {
        lua_getfield(state, -1, "events");
        lua_newtable(state);
        lua_setfield(state, -2, name);
        lua_pop(state, 2);
    }
}

int add_lua_event_listener(lua_State *state, const char *name, Event::EventPriority priority,
                           lua_CFunction remove_listener) {
    const char *text = priority_text(priority);
    push_event_listeners(state, name);
    if(lua_getfield(state, -1, text) == LUA_TNIL) {
        lua_pop(state, 1);
        lua_newtable(state);
        lua_pushvalue(state, -1);
        lua_setfield(state, -3, text);
    }
    // The counter moves only once nothing can fail any more but memory.
    const std::uint32_t id = ++last_listener_id;
    lua_pushfstring(state, "%I", static_cast<lua_Integer>(id));
    lua_pushvalue(state, 1);
    lua_settable(state, -3);
    if(LuaListenerCensus *census = lua_listener_census(state)) {
        census->note_subscribed(state, lua_event_index(name), priority, -1);
    }
    lua_pop(state, 2);

    lua_createtable(state, 0, 4);
    lua_pushinteger(state, id);
    lua_setfield(state, -2, "_handle");
    lua_pushinteger(state, priority);
    lua_setfield(state, -2, "_priority");
    lua_pushstring(state, name);
    lua_setfield(state, -2, "_event");
    lua_pushcfunction(state, remove_listener);
    lua_setfield(state, -2, "remove");
    return 1;
}

void remove_lua_event_listener(lua_State *state, const char *name) {
    // Each field is checked where it lies, above the arguments.
    lua_getfield(state, 1, "_handle");
    const lua_Integer id = luaL_checkinteger(state, lua_gettop(state));
    lua_getfield(state, 1, "_priority");
    const lua_Integer priority = luaL_checkinteger(state, lua_gettop(state));
    lua_getfield(state, 1, "_event");
    std::size_t length = 0;
    const char *handle_event = luaL_checklstring(state, lua_gettop(state), &length);
    if(length != std::strlen(name) || std::memcmp(handle_event, name, length) != 0) {
        raise_lua_error(
            state,
            "Invalid listener handle in function events.%s.remove_listener: tried to remove listener for event "
            "%s, but handle is for event %s.",
            name, name, handle_event);
    }
    push_event_listeners(state, name);
    // Indexing a priority that has no table fails with Lua's own error, as any nil would.
    const bool priority_table = lua_getfield(state, -1, priority_text(priority)) == LUA_TTABLE;
    lua_pushfstring(state, "%I", id);
    bool found = false; // whether there is a listener to remove, for the census
    if(priority_table) {
        lua_pushvalue(state, -1);
        found = lua_rawget(state, -3) != LUA_TNIL;
        lua_pop(state, 1);
    }
    lua_pushnil(state);
    lua_settable(state, -3);
    lua_pop(state, 5);
    if(LuaListenerCensus *census = lua_listener_census(state);
       census != nullptr && priority >= Event::EVENT_PRIORITY_LOWEST && priority <= Event::EVENT_PRIORITY_HIGHEST) {
        census->note_removed(state, lua_event_index(name), static_cast<Event::EventPriority>(priority), found);
    }
}

int lua_event_subscribe(lua_State *state, const LuaEvent &event) {
    get_calling_lua_plugin(state);
    refuse_while_state_closes(state);
    check_event_argument_count(state, event, 2, "subscribe");
    std::size_t length = 0;
    const char *text = luaL_checklstring(state, 2, &length);
    const int priority = priority_from_text(text, length);
    if(priority < 0) {
        raise_lua_error(state, "Invalid priority argument in function events.%s.subscribe: %s.", event.name, text);
    }
    if(lua_type(state, 1) != LUA_TFUNCTION) {
        raise_lua_error(state, "Invalid listener argument in function events.%s.subscribe.", event.name);
    }
    return add_lua_event_listener(state, event.name, static_cast<Event::EventPriority>(priority),
                                  event.remove_listener);
}

int lua_event_remove_listener(lua_State *state, const LuaEvent &event) {
    get_calling_lua_plugin(state);
    check_event_argument_count(state, event, 1, "remove_listener");
    if(lua_type(state, 1) != LUA_TTABLE) {
        raise_lua_error(state, "Invalid listener handle in function events.%s.remove_listener.", event.name);
    }
    remove_lua_event_listener(state, event.name);
    return 0;
}

int lua_event_remove_all_listeners(lua_State *state, const LuaEvent &event) {
    get_calling_lua_plugin(state);
    if(lua_gettop(state) != 0) {
        raise_count_error(state, event, "remove_all_listeners");
    }
    if(!lua_push_registry_table(state)) {
        raise_lua_error(state, "Could not find vornelt Lua registry table");
    }
    lua_getfield(state, -1, "events");
    lua_newtable(state);
    lua_setfield(state, -2, event.name);
    lua_pop(state, 2);
    if(LuaListenerCensus *census = lua_listener_census(state)) {
        census->note_all_removed(state, event.index);
    }
    return 0;
}

} // namespace Vornelt::Plugins
