// DLL plugins: Windows libraries in the plugins directory, built against the framework's headers.
//
// The framework talks to a plugin library through four exports that it looks up by these exact,
// undecorated names; each is optional:
//
//     extern "C" __declspec(dllexport) Vornelt::PluginMetadata plugin_metadata(); // at construction
//     extern "C" __declspec(dllexport) bool plugin_init();   // at start-up (or reload): true for success
//     extern "C" __declspec(dllexport) void plugin_load();   // on the first game tick after init
//     extern "C" __declspec(dllexport) void plugin_unload(); // when the plugins are reloaded
//
// Without "plugin_metadata" the plugin is named after its file and targets API 0.1.0, so it counts as
// not compatible. A reloadable plugin's library is freed after "plugin_unload", and its console
// commands are removed before that; event listeners, hooks and anything else that points into the
// library must be removed by the plugin itself in "plugin_unload".
#pragma once

#include <windows.h>

#include <filesystem>

#include "../api.hpp"
#include "plugin.hpp"

namespace Vornelt::Plugins {

class VORNELT_API DLLPlugin : public Plugin {
public:
    /// Loads the library at `path` and reads its metadata. Throws std::runtime_error "Could not load DLL
    /// plugin." when Windows cannot load it; an exception of "plugin_metadata" passes through (the library
    /// then stays loaded, since code of it may already be referenced).
    explicit DLLPlugin(std::filesystem::path path);

    /// The module handle of the plugin's library.
    HMODULE handle() const noexcept { return handle_; }

    void get_directory() override;
    void read_metadata() override;
    int init() override;
    void load() override;
    void unload() override;

protected:
    /// Wraps a library that is already loaded without reading anything from it: the derived kind sets
    /// `metadata` and `directory_` itself.
    DLLPlugin(std::filesystem::path path, HMODULE handle);

private:
    HMODULE handle_;
};

/// The first DLL plugin in the plugin list whose library is exactly `module`; null when there is none
/// (the framework's own module, any other module). The plugin list keeps ownership.
VORNELT_API DLLPlugin *get_dll_plugin(HMODULE module) noexcept;

} // namespace Vornelt::Plugins
