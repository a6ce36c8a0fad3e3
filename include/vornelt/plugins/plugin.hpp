// What every plugin is, DLL or Lua: its metadata, its file, its data directory and its life cycle.
//
// The framework finds plugins in its plugins directory, initialises each one at start-up, loads every
// one of them on the first game tick and, for those that allow it, unloads them and loads them again
// when the plugins are reloaded. The plugin system owns every plugin; the rest of the framework and
// plugins themselves hold plugins by pointer only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "../api.hpp"
#include "../plugin_metadata.hpp"
#include "../semver.hpp"

namespace Vornelt::Plugins {

/// The result of `Plugin::init`.
enum PluginInitResult : int {
    PLUGIN_INIT_SUCCESS = 0,      ///< the plugin initialised itself
    PLUGIN_INIT_FAILURE = 1,      ///< its init entry reported failure, or failed
    PLUGIN_INIT_INCOMPATIBLE = 2, ///< its target API's major version is not that of this framework
    PLUGIN_INIT_MISSING = 3,      ///< it has no init entry
};

/// The major version of the framework interface that plugins must target.
inline constexpr std::uint16_t api_major_version = 1;

/// The two kinds of plugin.
enum class PluginKind : std::uint8_t {
    dll, ///< a DLLPlugin
    lua, ///< a LuaPlugin
};

/// The base of both plugin kinds. Destroying a plugin releases what it holds but does not unload it:
/// no entry of the plugin runs, no library is freed, no Lua state is closed; that is `unload`'s work.
class VORNELT_API Plugin {
public:
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;
    virtual ~Plugin();

    /// Sets the data directory from the plugins directory and the metadata's name.
    virtual void get_directory() = 0;
    /// Reads the metadata from the plugin file.
    virtual void read_metadata() = 0;
    /// Initialises the plugin; returns a `PluginInitResult`. Throws std::runtime_error "Plugin cannot be
    /// initialized after loading." once the plugin is loaded.
    virtual int init() = 0;
    /// Loads the plugin (its load entry runs). Throws std::runtime_error "Plugin already loaded.".
    virtual void load() = 0;
    /// Unloads the plugin (its unload entry runs; a reloadable plugin also loses its commands and its
    /// library or Lua state). Throws std::runtime_error "Plugin not loaded.". A plugin that `loaded()`
    /// no longer reports as loaded afterwards is unloaded completely; one whose unload entry failed
    /// stays loaded.
    virtual void unload() = 0;

    /// Which of the two kinds the plugin is: a plugin is a DLLPlugin or a LuaPlugin, as this tells.
    PluginKind kind() const noexcept { return kind_; }

    /// The metadata's fields. Every constructor reads the metadata, so these always answer.
    std::string name() const;
    std::string author() const;
    semver::version version() const;
    semver::version target_api() const;
    bool reloadable() const;

    /// The plugin file's name with its extension, in UTF-8.
    std::string filename() const;
    /// The plugin file's full path as the directory search found it.
    std::filesystem::path filepath() const;
    /// The plugin's data directory (its settings.json and its files live there).
    std::filesystem::path directory() const;
    bool loaded() const;

    /// Whether `path`, made absolute and lexically normal, is the data directory or lies inside it, with no
    /// component inside it that names a device (CON, NUL, COM1, ... with any extension, in any case).
    /// Components are compared without regard to letter case, as the file system does; an empty data
    /// directory allows nothing. Never throws.
    bool path_is_valid(std::filesystem::path path) const noexcept;

    /// Creates the data directory with its missing parents when nothing exists there. A file-system error
    /// is logged on the main logger's error stream and thrown on.
    void init_data_directory();

protected:
    /// Starts a plugin of the kind for the file at `filepath`: no metadata, no data directory, not loaded.
    Plugin(std::filesystem::path filepath, PluginKind kind);

    /// The data directory of a plugin named `name`: the plugins directory joined with `prefix` and the name
    /// as a plain folder name. A name that is none (separators, ':', <>"|?*, control characters, "." or
    /// "..", a trailing dot or blank, a reserved device name) gets '_' in place of what is wrong; an empty
    /// name gives the file's stem.
    std::filesystem::path data_directory_for(std::string_view prefix, std::string_view name) const;

    /// Sets the data directory for the metadata's name (see data_directory_for); a name that had to be
    /// changed into a folder name is logged as a warning.
    void set_directory_from_name(std::string_view prefix);

    /// The shared opening of `init`: refuses a loaded plugin, logs "Initializing plugin {}..." and tells
    /// whether the plugin targets this framework's interface.
    bool begin_init() const;
    /// The shared opening of `load`: refuses a loaded plugin and logs "Loading plugin {}...".
    void begin_load() const;
    /// The shared opening of `unload`: refuses a plugin that is not loaded.
    void require_loaded() const;

    std::optional<PluginMetadata> metadata;
    std::string filename_;
    std::filesystem::path filepath_;
    std::filesystem::path directory_;
    bool loaded_ = false;

private:
    PluginKind kind_;

    std::string data_folder_name(std::string_view prefix, std::string_view name) const;
};

/// The plugins directory: "plugins" in the settings directory, computed anew on every call. When the
/// settings directory cannot be determined, two warnings are logged and "plugins" in the current
/// directory is used.
VORNELT_API std::filesystem::path get_plugins_path();

/// Creates the plugins directory (one level) when nothing exists there. A file-system error is logged and
/// thrown on.
VORNELT_API void init_plugins_path();

} // namespace Vornelt::Plugins
