// The discovery passes: each finds the plugin files of one kind in the plugins directory and constructs
// and initialises a plugin for every file that has none yet.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <vornelt/plugins/plugin.hpp>

namespace Vornelt::Plugins {

/// What tells the passes of the two kinds apart.
struct DiscoveryPass {
    /// The file extension, exactly (letter case included).
    const wchar_t *extension;
    /// Constructs the plugin of the file; throws what the kind's constructor throws.
    std::unique_ptr<Plugin> (*construct)(const std::filesystem::path &path);
    /// The warning for a plugin without an init entry; "{}" is the plugin's name.
    const char *missing_init_warning;
    /// Writes the error line of a file whose plugin could not be constructed or initialised; `file_name`
    /// is as a log line shows it.
    void (*log_failure)(const std::string &file_name, const std::string &message);
};

/// Walks the plugins directory in its listing order (no recursion): every entry with the pass's extension
/// that no listed plugin was made from gets a plugin, appended to the list and initialised at once, with
/// its result logged. A plugin that throws costs only its own file; one whose data directory a listed plugin
/// has (the same name) is refused with an error line that names both files, and the listed one goes on. An
/// error listing the directory is thrown on.
void run_discovery_pass(const DiscoveryPass &pass);

/// The two passes; `init_plugins` runs them in this order.
void init_dll_plugins();
void init_lua_plugins();

} // namespace Vornelt::Plugins
