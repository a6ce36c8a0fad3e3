// The listeners that a module added, removed before the module is unloaded: a DLL plugin's listeners are
// functions in its library, and destroying one after the library is freed would run code that is gone.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace Vornelt::Event {

/// A listener that its owner had not removed.
struct LeftListener {
    const char *event_type; ///< the event type's name, such as "TickEvent"
    std::uint32_t handle;
};

/// Removes every listener of every event type that `owner` added and destroys it, also during a dispatch of
/// its type; only a listener that a dispatch is calling right now is left to be destroyed when its call
/// returns. Returns the listeners that the owner had not removed itself, by event type in the framework's
/// order and then in the order of adding.
std::vector<LeftListener> remove_module_listeners(HMODULE owner);

} // namespace Vornelt::Event
