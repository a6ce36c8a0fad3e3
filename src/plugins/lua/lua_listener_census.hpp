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
    /// The state's script was handed the Lua registry.
    void note_registry_exposed() noexcept;

    /// Whether the state's script was handed the Lua registry.
    bool registry_exposed() const noexcept { return registry_exposed_; }

    /// Whether a pass of the event at `priority` has to look into this state's registry.
    bool has_listeners(std::size_t event, Event::EventPriority priority) const noexcept {
        return registry_exposed_ || listeners_[event][priority] != 0;
    }

private:
    std::uint32_t listeners_[census_event_count][census_priority_count] = {};
    bool registry_exposed_ = false;
};

/// The number of plugin states that a pass of the event at `priority` has to look into: when it is 0,
/// no Lua listener waits for it. Read on any thread that raises events.
std::uint32_t lua_listeners_waiting(std::size_t event, Event::EventPriority priority) noexcept;

/// Replaces debug.getregistry in the state (when it has the debug library) by a function that returns
/// the same registry and notes in the state's census that the registry was exposed. [-0, +0, m]
void lua_watch_registry_exposure(lua_State *state);

} // namespace Vornelt::Plugins
