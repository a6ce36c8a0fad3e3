// The description that every plugin gives of itself.
#pragma once

#include <string>

#include "semver.hpp"

namespace Vornelt {

/// A DLL plugin returns this record by value from its "plugin_metadata" export, so its fields, their
/// order and their types are part of the plugin interface: build plugins against this declaration.
struct PluginMetadata {
    /// Names the plugin in log lines, prefixes its console commands and names its data directory.
    std::string name;
    std::string author;
    /// The plugin's own version; the framework never compares it.
    semver::version version;
    /// The version of the framework interface the plugin was written for; its major must be 1.
    semver::version target_api;
    /// Whether reloading the plugins may unload this plugin and load it again.
    bool reloadable = false;
};

} // namespace Vornelt
