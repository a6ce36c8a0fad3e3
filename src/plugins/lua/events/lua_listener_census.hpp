// How many Lua listeners wait for each event and priority: in each plugin state, and in all of them
// together. The framework's native listeners, one for each event and priority, stay subscribed for the
// life of the process (their places among the event's other listeners are part of the order in which
// listeners run), so the census is what makes them cheap: with no Lua listener of their event and
// priority anywhere, the event system passes one over without calling it (the process's counts below are
// the event system's waiting counts, src/event/listener_counts.hpp), and a pass leaves alone every state
// that has no listener of its own there, without building tables that no listener would see.
//
// The census is the one owner of what the framework knows of a state's listener registry: how many
// listeners wait at each event and priority (and with them the process's counts), where the registry's
// priority tables lie, and the functions that a pass found in them. Each change of the registry is told
// to it by one notice, made by the function that changed it once the change is made, and the notice
// brings every view up to date: subscribe, removeListener and removeAllListeners each make one, and
// closing the state takes away everything the census holds.
//
// A script can also reach its listener registry by itself, through the debug library: the Lua registry
// (debug.getregistry), or the registry's tables where a native function holds them on its stack while a
// finaliser or a hook runs (debug.getlocal, debug.setlocal), or whatever upvalues and metatables hold
// (debug.getupvalue and the others). Every function of the debug library that hands out or replaces a
// value that the script did not give it therefore notes, when it is first called, that the registry is
// exposed: from then on the state counts as having listeners of every event and priority, and its passes
// look into the registry every time.
//
// The functions that a pass found are kept in the order of the walk, held in the state's Lua registry.
// The order of a table's traversal changes only when the table does, so until the next change of that
// priority table a pass takes them from there without walking the table again.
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

    // The notices, one for each change of the listener registry.

    /// A listener of the event (its place in the event list) was stored at `priority`, in the priority
    /// table at stack index `table`. Keeping the table aside may fail for memory, after everything else is
    /// up to date. [-0, +0, m]
    void note_subscribed(lua_State *state, std::size_t event, Event::EventPriority priority, int table);
    /// A listener's key was cleared in the priority table of the event at `priority`; `found` tells
    /// whether a listener was there. [-0, +0, -]
    void note_removed(lua_State *state, std::size_t event, Event::EventPriority priority, bool found) noexcept;
    /// The event's table of priority tables was replaced by an empty one. [-0, +0, -]
    void note_all_removed(lua_State *state, std::size_t event) noexcept;
    /// The state's script can reach the listener registry by itself. [-0, +0, -]
    void note_registry_exposed(lua_State *state) noexcept;

    // The views.

    /// Whether the state's script can reach the listener registry by itself.
    bool registry_exposed() const noexcept { return registry_exposed_; }

    /// Whether a pass of the event at `priority` has to look into this state's registry.
    bool has_listeners(std::size_t event, Event::EventPriority priority) const noexcept {
        return registry_exposed_ || entries_[event][priority].listeners != 0;
    }

    /// Where the state's Lua registry keeps the priority table of the event at `priority`; LUA_NOREF
    /// when none is kept (before the first subscription, after removeAllListeners, and for good once the
    /// registry is exposed), and a pass looks the table up.
    int priority_table(std::size_t event, Event::EventPriority priority) const noexcept {
        return census_covers(event, priority) && !registry_exposed_ ? entries_[event][priority].table : LUA_NOREF;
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
        return census_covers(event, priority) && !registry_exposed_ ? entries_[event][priority].found
                                                                    : FoundFunctions{};
    }

    /// How many notices the census has had since the state was opened: a walk whose functions are to be
    /// kept reads it before and after, since a finaliser that runs during the walk may change the registry.
    std::uint32_t changes() const noexcept { return changes_; }

    /// Keeps `found` (a reference of the state's Lua registry, which the census owns from now on) for
    /// the event at `priority`, unless a notice came since `changes` was read. [-0, +0, -]
    void keep_found_functions(lua_State *state, std::size_t event, Event::EventPriority priority, FoundFunctions found,
                              std::uint32_t changes) noexcept;

private:
    struct Entry {
        std::uint32_t listeners = 0;
        int table = LUA_NOREF;
        FoundFunctions found;
    };

    /// Sets the count of the event at `priority`, and with it the process's count. [-0, +0, -]
    void set_listeners(std::size_t event, std::size_t priority, std::uint32_t listeners) noexcept;
    /// Lets go of the functions kept for the event at `priority`, so that they are held by nothing more
    /// than before. [-0, +0, -]
    void forget_found(lua_State *state, Entry &entry) noexcept;

    Entry entries_[census_event_count][census_priority_count];
    std::uint32_t changes_ = 0;
    bool registry_exposed_ = false;
};

/// The number of plugin states that a pass of the event at `priority` has to look into: when it is 0,
/// no Lua listener waits for it. Read on any thread that raises events.
std::uint32_t lua_listeners_waiting(std::size_t event, Event::EventPriority priority) noexcept;

/// Replaces each function of the state's debug library (when it has one) that reaches values the script
/// did not hand it by one that notes in the state's census that the registry is exposed, then does what
/// the library's function does. [-0, +0, m]
void lua_watch_registry_exposure(lua_State *state);

} // namespace Vornelt::Plugins
