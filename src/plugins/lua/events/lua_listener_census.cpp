#include "plugins/lua/events/lua_listener_census.hpp"

#include <cstring>

#include "plugins/lua/events/lua_event_list.hpp"
#include "plugins/lua/lua_plugin_state.hpp"

namespace Vornelt::Plugins {

namespace {

/// For each event and priority, the number of states that have listeners there (or whose registry was
/// exposed): the event system's waiting count of the event's type at that priority, which its native
/// listener waits for. Changed on the thread that runs the state's Lua code; read also by the map loading
/// worker's dispatches.
Event::WaitingCount &states_waiting(std::size_t event, std::size_t priority) noexcept {
    return lua_events[event]->waiting(static_cast<Event::EventPriority>(priority));
}

/// The process's count follows the state's answer for one event and priority, from `before` to now.
void follow(bool before, bool now, std::size_t event, std::size_t priority) noexcept {
    if(before != now) {
        if(now) {
            states_waiting(event, priority).add();
        }
        else {
            states_waiting(event, priority).take_away();
        }
    }
}

/// The functions of the debug library that reach only what the script hands them, or nothing that a
/// listener registry could be: the others expose it.
constexpr const char *harmless_debug_functions[] = {"debug", "gethook", "getinfo", "sethook", "traceback", "upvalueid"};

bool is_harmless_debug_function(const char *name) noexcept {
    for(const char *harmless : harmless_debug_functions) {
        if(std::strcmp(name, harmless) == 0) {
            return true;
        }
    }
    return false;
}

/// A function of the debug library in its place: notes that the state's registry is exposed, then does
/// what the library's function (upvalue 1) does. The library's functions are C functions, and this one
/// runs the library's in its own call, so that a stack level names the same frame and an argument error
/// names the function as Lua names the library's; anything else is called.
int call_exposing_debug_function(lua_State *state) {
    if(LuaListenerCensus *census = lua_listener_census(state)) {
        census->note_registry_exposed(state);
    }
    if(lua_CFunction library_function = lua_tocfunction(state, lua_upvalueindex(1))) {
        return library_function(state);
    }
    const int arguments = lua_gettop(state);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, arguments, LUA_MULTRET);
    return lua_gettop(state);
}

} // namespace

LuaListenerCensus::~LuaListenerCensus() {
    for(std::size_t event = 0; event < census_event_count; event++) {
        for(std::size_t priority = 0; priority < census_priority_count; priority++) {
            follow(has_listeners(event, static_cast<Event::EventPriority>(priority)), false, event, priority);
        }
    }
}

void LuaListenerCensus::set_listeners(std::size_t event, std::size_t priority, std::uint32_t listeners) noexcept {
    const auto value = static_cast<Event::EventPriority>(priority);
    const bool before = has_listeners(event, value);
    entries_[event][priority].listeners = listeners;
    follow(before, has_listeners(event, value), event, priority);
}

void LuaListenerCensus::forget_found(lua_State *state, Entry &entry) noexcept {
    luaL_unref(state, LUA_REGISTRYINDEX, entry.found.reference);
    entry.found = FoundFunctions{};
}

void LuaListenerCensus::note_subscribed(lua_State *state, std::size_t event, Event::EventPriority priority, int table) {
    changes_++;
    if(!census_covers(event, priority)) {
        return;
    }
    Entry &entry = entries_[event][priority];
    set_listeners(event, priority, entry.listeners + 1);
    forget_found(state, entry);
    if(entry.table == LUA_NOREF && !registry_exposed_) {
        lua_pushvalue(state, table);
        entry.table = luaL_ref(state, LUA_REGISTRYINDEX);
    }
}

void LuaListenerCensus::note_removed(lua_State *state, std::size_t event, Event::EventPriority priority,
                                     bool found) noexcept {
    changes_++;
    if(!census_covers(event, priority)) {
        return;
    }
    Entry &entry = entries_[event][priority];
    // Even a key that was not there may have made the table grow, and reordered its traversal.
    forget_found(state, entry);
    if(found && entry.listeners > 0) {
        set_listeners(event, priority, entry.listeners - 1);
    }
}

void LuaListenerCensus::note_all_removed(lua_State *state, std::size_t event) noexcept {
    changes_++;
    if(event >= census_event_count) {
        return;
    }
    for(std::size_t priority = 0; priority < census_priority_count; priority++) {
        Entry &entry = entries_[event][priority];
        set_listeners(event, priority, 0);
        forget_found(state, entry);
        luaL_unref(state, LUA_REGISTRYINDEX, entry.table);
        entry.table = LUA_NOREF;
    }
}

void LuaListenerCensus::note_registry_exposed(lua_State *state) noexcept {
    changes_++;
    if(registry_exposed_) {
        return;
    }
    for(std::size_t event = 0; event < census_event_count; event++) {
        for(std::size_t priority = 0; priority < census_priority_count; priority++) {
            Entry &entry = entries_[event][priority];
            forget_found(state, entry);
            luaL_unref(state, LUA_REGISTRYINDEX, entry.table);
            entry.table = LUA_NOREF;
            follow(has_listeners(event, static_cast<Event::EventPriority>(priority)), true, event, priority);
        }
    }
    registry_exposed_ = true;
}

void LuaListenerCensus::keep_found_functions(lua_State *state, std::size_t event, Event::EventPriority priority,
                                             FoundFunctions found, std::uint32_t changes) noexcept {
    if(!census_covers(event, priority) || registry_exposed_ || changes != changes_) {
        luaL_unref(state, LUA_REGISTRYINDEX, found.reference);
        return;
    }
    Entry &entry = entries_[event][priority];
    forget_found(state, entry);
    entry.found = found;
}

std::uint32_t lua_listeners_waiting(std::size_t event, Event::EventPriority priority) noexcept {
    if(!census_covers(event, priority)) {
        return 1; // nothing is known of it: its passes run
    }
    return states_waiting(event, priority).value();
}

void lua_watch_registry_exposure(lua_State *state) {
    if(lua_getglobal(state, "debug") != LUA_TTABLE) {
        lua_pop(state, 1);
        return;
    }
    const int library = lua_gettop(state);
    lua_pushnil(state);
    while(lua_next(state, library) != 0) {
        // Replacing the value of a key that the traversal has reached leaves the traversal as it was.
        if(lua_type(state, -2) == LUA_TSTRING && lua_type(state, -1) == LUA_TFUNCTION &&
           !is_harmless_debug_function(lua_tostring(state, -2))) {
            lua_pushcclosure(state, call_exposing_debug_function, 1);
            lua_pushvalue(state, -2);
            lua_insert(state, -2);
            lua_rawset(state, library);
        }
        else {
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);
}

} // namespace Vornelt::Plugins
