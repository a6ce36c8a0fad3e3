// The plugins of the process, owned by the plugin system.
#pragma once

#include <memory>
#include <vector>

#include <vornelt/plugins/plugin.hpp>

namespace Vornelt::Plugins {

/// Every plugin, in the order in which it was found.
extern std::vector<std::unique_ptr<Plugin>> plugins;

} // namespace Vornelt::Plugins
