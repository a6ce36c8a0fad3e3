// How many Lua listeners wait for each event and priority: in each plugin state, and in all of them
// together. The framework's native listeners, one for each event and priority, stay subscribed for the
// life of the process (their places among the event's other listeners are part of the order in which
// listeners run), so the census is what makes them cheap: with no Lua listener of their event and
// priority anywhere, the event system passes one over without calling it (the process's counts below are
// the event system's waiting counts, src/event/listener_counts.hpp), and a pass leaves alone every state
// that has no listener of its own there, without building tables that no listener would see.
//
// The counts follow the functions that change the listener registry: subscribe adds one,
// removeListener takes away one it found, removeAllListeners takes away the event's, and closing a
// state takes away all of its. A script that asks the debug library for the Lua registry
// (debug.getregistry) can also write into its listener registry by hand; from then on its state counts
// as having listeners of every event and priority, so its passes look into the registry every time.
//
// Beside the counts the census keeps what a pass found in the state the last time it walked a priority
// table of the registry: the functions, in the order of the walk, held in the state's Lua registry. The
// order of a table's traversal changes only when the table does, so until the next change of that
// priority table (any of the functions above, or the registry handed to the script) a pass takes them
// from there without walking the table again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <lua.hpp>

#include <vornelt/event/event.hpp>

namespace Vornelt::Plugins {

/// The events of Vornelt.event and the four priorities.
inline constexpr std::size_t census_event_count = 13;
inline constexpr std::size_t census_priority_count = 4;

/// Whether `event` is a place in the event list and `priority` one of the four.
inline bool census_covers(std::size_t event, Event::EventPriority priority) noexcept {
    return event < census_event_count && priority >= 0 && static_cast<std::size_t>(priority) < census_priority_count;
}

/// The census of one plugin state. Created with the state; destroyed once it is closed, which takes the
/// state's listeners out of the process's counts.
class LuaListenerCensus {
public:
    LuaListenerCensus() noexcept = default;
    ~LuaListenerCensus();
    LuaListenerCensus(const LuaListenerCensus &) = delete;
    LuaListenerCensus &operator=(const LuaListenerCensus &) = delete;

    /// A listener of the event (its place in the event list) was subscribed at `priority`.
    void note_added(std::size_t event, Event::EventPriority priority) noexcept;
    /// A listener of the event at `priority` was removed from the registry.
    void note_removed(std::size_t event, Event::EventPriority priority) noexcept;
    /// Every listener of the event was removed.
    void note_all_removed(std::size_t event) noexcept;
    /// The state's script was handed the Lua registry: everything kept is let go.
    void note_registry_exposed(lua_State *state) noexcept;

    /// Whether the state's script was handed the Lua registry.
    bool registry_exposed() const noexcept { return registry_exposed_; }

    /// Whether a pass of the event at `priority` has to look into this state's registry.
    bool has_listeners(std::size_t event, Event::EventPriority priority) const noexcept {
        return registry_exposed_ || listeners_[event][priority] != 0;
    }

    /// The functions that the last walk of a priority table found: a reference into the state's Lua
    /// registry to the only function, or to a sequence of them when there are more; LUA_NOREF when none
    /// is kept.
    struct FoundFunctions {
        int reference = LUA_NOREF;
        int count = 0;
    };

    /// What is kept for the event at `priority`; nothing for a state whose registry was exposed.
    FoundFunctions found_functions(std::size_t event, Event::EventPriority priority) const noexcept {
        return census_covers(event, priority) && !registry_exposed_ ? found_[event][priority] : FoundFunctions{};
    }

    /// How many times a priority table may have changed since the state was opened: a walk whose
    /// functions are to be kept reads it before and after.
    std::uint32_t changes() const noexcept { return changes_; }

    /// Keeps `found` (a reference of the state's Lua registry, which the census owns from now on) for
    /// the event at `priority`, unless a priority table may have changed since `changes` was read.
    void keep_found_functions(lua_State *state, std::size_t event, Event::EventPriority priority, FoundFunctions found,
                              std::uint32_t changes) noexcept;

    /// The priority table of the event at `priority` may have changed: what was kept of it is let go at
    /// once, so that its functions are held by nothing more than before.
    void note_changed(lua_State *state, std::size_t event, Event::EventPriority priority) noexcept;
    /// Every priority table of the event may have changed.
    void note_all_changed(lua_State *state, std::size_t event) noexcept;

private:
    std::uint32_t listeners_[census_event_count][census_priority_count] = {};
    FoundFunctions found_[census_event_count][census_priority_count] = {};
    std::uint32_t changes_ = 0;
    bool registry_exposed_ = false;
};

/// The number of plugin states that a pass of the event at `priority` has to look into: when it is 0,
/// no Lua listener waits for it. Read on any thread that raises events.
std::uint32_t lua_listeners_waiting(std::size_t event, Event::EventPriority priority) noexcept;

/// Replaces debug.getregistry in the state (when it has the debug library) by a function that returns
/// the same registry and notes in the state's census that the registry was exposed. [-0, +0, m]
void lua_watch_registry_exposure(lua_State *state);

} // namespace Vornelt::Plugins
