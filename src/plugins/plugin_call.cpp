#include "plugins/plugin_call.hpp"

#include <atomic>

namespace Vornelt::Plugins {

namespace {

// Process-wide: a Lua listener on the map-loading worker is as much in the way of a reload as one on
// the main thread.
std::atomic<int> running_calls = 0;

} // namespace

PluginCallScope::PluginCallScope(bool active) noexcept : active_(active) {
    if(active_) {
        running_calls.fetch_add(1);
    }
}

PluginCallScope::~PluginCallScope() {
    if(active_) {
        running_calls.fetch_sub(1);
    }
}

bool plugin_call_running() noexcept {
    return running_calls.load() > 0;
}

} // namespace Vornelt::Plugins
