// The plugin manager: finds, initialises, loads and reloads the plugins of the process.
#pragma once

namespace Vornelt::Plugins {

/// Start-up's entry, called once: initialises every plugin found (DLL plugins, then Lua plugins), loads
/// them all on the first game tick and registers the command reload_plugins. A runtime error (the plugins
/// directory cannot be made or listed, a command name taken) is thrown on to start-up.
void set_up_plugins();

/// Makes sure the plugins directory exists and constructs and initialises a plugin for every plugin file
/// that has none yet. Errors creating or listing the directory are thrown on.
void init_plugins();

/// Unloads and removes every loaded, reloadable plugin; the others stay as they are.
void unload_plugins();

} // namespace Vornelt::Plugins
