#include "plugins/lua/lua_listener_census.hpp"

#include "plugins/lua/lua_event_list.hpp"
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

/// debug.getregistry, noting that the state's script can now write into its listener registry.
int get_registry_exposed(lua_State *state) {
    if(LuaListenerCensus *census = lua_listener_census(state)) {
        census->note_registry_exposed(state);
    }
    lua_pushvalue(state, LUA_REGISTRYINDEX);
    return 1;
}

} // namespace

LuaListenerCensus::~LuaListenerCensus() {
    for(std::size_t event = 0; event < census_event_count; event++) {
        for(std::size_t priority = 0; priority < census_priority_count; priority++) {
            const bool before = has_listeners(event, static_cast<Event::EventPriority>(priority));
            follow(before, false, event, priority);
        }
    }
}

void LuaListenerCensus::note_added(std::size_t event, Event::EventPriority priority) noexcept {
    if(!census_covers(event, priority)) {
        return;
    }
    const bool before = has_listeners(event, priority);
    listeners_[event][priority]++;
    follow(before, true, event, priority);
}

void LuaListenerCensus::note_removed(std::size_t event, Event::EventPriority priority) noexcept {
    if(!census_covers(event, priority) || listeners_[event][priority] == 0) {
        return;
    }
    const bool before = has_listeners(event, priority);
    listeners_[event][priority]--;
    follow(before, has_listeners(event, priority), event, priority);
}

void LuaListenerCensus::note_all_removed(std::size_t event) noexcept {
    if(event >= census_event_count) {
        return;
    }
    for(std::size_t priority = 0; priority < census_priority_count; priority++) {
        const auto value = static_cast<Event::EventPriority>(priority);
        const bool before = has_listeners(event, value);
        listeners_[event][priority] = 0;
        follow(before, has_listeners(event, value), event, priority);
    }
}

void LuaListenerCensus::keep_found_functions(lua_State *state, std::size_t event, Event::EventPriority priority,
                                             FoundFunctions found, std::uint32_t changes) noexcept {
    if(!census_covers(event, priority) || registry_exposed_ || changes != changes_) {
        luaL_unref(state, LUA_REGISTRYINDEX, found.reference);
        return;
    }
    luaL_unref(state, LUA_REGISTRYINDEX, found_[event][priority].reference);
    found_[event][priority] = found;
}

void LuaListenerCensus::note_changed(lua_State *state, std::size_t event, Event::EventPriority priority) noexcept {
    changes_++;
    if(census_covers(event, priority)) {
        luaL_unref(state, LUA_REGISTRYINDEX, found_[event][priority].reference);
        found_[event][priority] = FoundFunctions{};
    }
}

void LuaListenerCensus::note_all_changed(lua_State *state, std::size_t event) noexcept {
    for(std::size_t priority = 0; priority < census_priority_count; priority++) {
        note_changed(state, event, static_cast<Event::EventPriority>(priority));
    }
}

void LuaListenerCensus::note_registry_exposed(lua_State *state) noexcept {
    if(registry_exposed_) {
        return;
    }
    for(std::size_t event = 0; event < census_event_count; event++) {
        note_all_changed(state, event);
    }
    for(std::size_t event = 0; event < census_event_count; event++) {
        for(std::size_t priority = 0; priority < census_priority_count; priority++) {
            follow(has_listeners(event, static_cast<Event::EventPriority>(priority)), true, event, priority);
        }
    }
    registry_exposed_ = true;
}

std::uint32_t lua_listeners_waiting(std::size_t event, Event::EventPriority priority) noexcept {
    if(!census_covers(event, priority)) {
        return 1; // nothing is known of it: its passes run
    }
    return states_waiting(event, priority).value();
}

void lua_watch_registry_exposure(lua_State *state) {
    if(lua_getglobal(state, "debug") == LUA_TTABLE) {
        lua_pushcfunction(state, get_registry_exposed);
        lua_setfield(state, -2, "getregistry");
    }
    lua_pop(state, 1);
}

} // namespace Vornelt::Plugins
