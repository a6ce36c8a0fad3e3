// Knowing whether plugin code is running. Reloading the plugins closes Lua states and frees libraries,
// so it must not happen under a plugin's own code: every place where the framework calls into a plugin
// (its entries, its commands, its Lua functions and listeners) holds a PluginCallScope meanwhile.
#pragma once

namespace Vornelt::Plugins {

/// Marks a call into plugin code for its lifetime; `active` false makes it mark nothing, for callers
/// that learn only at run time whether they call a plugin. Scopes nest, also across threads.
class PluginCallScope {
public:
    explicit PluginCallScope(bool active = true) noexcept;
    ~PluginCallScope();
    PluginCallScope(const PluginCallScope &) = delete;
    PluginCallScope &operator=(const PluginCallScope &) = delete;

private:
    bool active_;
};

/// Whether any PluginCallScope is alive, on any thread.
bool plugin_call_running() noexcept;

} // namespace Vornelt::Plugins
