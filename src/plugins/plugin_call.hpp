// Knowing whether plugin code is running. Reloading the plugins closes Lua states and frees libraries,
// so it must not happen under a plugin's own code: every place where the framework calls into a plugin
// (its entries, its commands, its Lua functions and listeners) holds a PluginCallScope meanwhile.
#pragma once

#include <atomic>

namespace Vornelt::Plugins {

namespace Detail {

/// The PluginCallScopes alive, process-wide: a Lua listener on the map-loading worker is as much in the
/// way of a reload as one on the main thread. Inline here, since an event pass opens a scope every time.
extern std::atomic<int> running_plugin_calls;

} // namespace Detail

/// Marks a call into plugin code for its lifetime; `active` false makes it mark nothing, for callers
/// that learn only at run time whether they call a plugin. Scopes nest, also across threads.
class PluginCallScope {
public:
    explicit PluginCallScope(bool active = true) noexcept : active_(active) {
        if(active_) {
            Detail::running_plugin_calls.fetch_add(1);
        }
    }
    ~PluginCallScope() {
        if(active_) {
            Detail::running_plugin_calls.fetch_sub(1);
        }
    }
    PluginCallScope(const PluginCallScope &) = delete;
    PluginCallScope &operator=(const PluginCallScope &) = delete;

private:
    bool active_;
};

/// Whether any PluginCallScope is alive, on any thread.
bool plugin_call_running() noexcept;

} // namespace Vornelt::Plugins
