// Lets a test stand a plugin of its own in for a loaded one.
#pragma once

#include <memory>

#include <vornelt/api.hpp>
#include <vornelt/plugins/plugin.hpp>

namespace Vornelt::Plugins {

/// Appends `plugin` to the plugin list and returns it. In a running game only the plugin manager adds
/// plugins; tests use this to give a module they load (a fixture DLL) a plugin entry.
VORNELT_API Plugin *add_plugin_entry_for_testing(std::unique_ptr<Plugin> plugin);

} // namespace Vornelt::Plugins
