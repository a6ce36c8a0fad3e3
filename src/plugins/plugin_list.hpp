// The plugins of the process, owned by the plugin system.
#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

#include <vornelt/plugins/plugin.hpp>

namespace Vornelt::Plugins {

/// Every plugin, in the order of discovery (a pass's DLL plugins before its Lua plugins); plugins that a
/// reload creates are appended. Only the plugin manager adds and removes plugins. Destroying the list at
/// exit destroys the plugins without unloading them.
extern std::vector<std::unique_ptr<Plugin>> plugins;

/// A plugin refused because a listed plugin has its data directory.
class DataDirectoryTaken : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Throws DataDirectoryTaken, whose message names both plugins' files, when a listed plugin has the data
/// directory of `plugin` (two plugins of the same name, the folder names compared as Windows compares
/// them): they would share their settings and files. The last step of both kinds' constructors.
void refuse_taken_data_directory(const Plugin &plugin);

/// Erases from the console command registry every command that `plugin` owns, keeping the order of the
/// others.
void erase_plugin_commands(const Plugin *plugin);

} // namespace Vornelt::Plugins
