// The plugins of the process, owned by the plugin system.
#pragma once

#include <memory>
#include <vector>

#include <vornelt/plugins/plugin.hpp>

namespace Vornelt::Plugins {

/// Every plugin, in the order of discovery (a pass's DLL plugins before its Lua plugins); plugins that a
/// reload creates are appended. Only the plugin manager adds and removes plugins. Destroying the list at
/// exit destroys the plugins without unloading them.
extern std::vector<std::unique_ptr<Plugin>> plugins;

/// Erases from the console command registry every command that `plugin` owns, keeping the order of the
/// others.
void erase_plugin_commands(const Plugin *plugin);

} // namespace Vornelt::Plugins
