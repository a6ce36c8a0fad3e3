// A loaded plugin, as the rest of the framework sees it.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "../api.hpp"

namespace Vornelt::Plugins {

/// The base of every loaded plugin, DLL or Lua. The plugin system owns every plugin.
class VORNELT_API Plugin {
public:
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;
    virtual ~Plugin();

    /// The plugin's name from its metadata.
    std::string name() const;

    /// The plugin's data directory (its settings.json and its files live there).
    std::filesystem::path directory() const;

    /// True when the data directory is empty, or when `path`, made absolute and lexically normal, is the data
    /// directory or lies inside it. Never throws.
    bool path_is_valid(std::filesystem::path path) const noexcept;

    /// Creates the data directory with its missing parents when nothing exists there. A file-system error is
    /// logged on the main logger's error stream and thrown on.
    void init_data_directory();

    /// The module handle of a DLL plugin's library; null for every other kind.
    virtual HMODULE library_handle() const noexcept;

protected:
    Plugin(std::string name, std::filesystem::path directory);

private:
    std::string name_;
    std::filesystem::path directory_;
};

/// The first loaded DLL plugin whose library is `module`; null when there is none (the framework's own
/// module, any other module, Lua plugins). No error, no message.
VORNELT_API Plugin *get_dll_plugin(HMODULE module) noexcept;

} // namespace Vornelt::Plugins
