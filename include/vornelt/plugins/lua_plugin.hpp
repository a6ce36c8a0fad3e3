// Lua plugins: ".lua" scripts in the plugins directory, each run in a Lua 5.3 state of its own.
//
// A script takes part in the plugin life cycle through four optional global functions:
//
//     function PluginMetadata() return {name = "My Plugin", author = "Me", version = "1.0.0",
//                                       targetApi = "1.0.0", reloadable = true} end
//     function PluginInit() return true end -- at start-up (or reload); true for success
//     function PluginLoad() end             -- on the first game tick after init
//     function PluginUnload() end           -- when the plugins are reloaded
//
// It reaches the framework through the global tables Vornelt and Engine. Their functions find their
// plugin by the state they are called with, so they fail with "Unknown plugin." while the script's main
// chunk runs (the plugin is listed only afterwards) and when called from a coroutine.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "../api.hpp"
#include "../engine/types.hpp"
#include "../logger.hpp"
#include "plugin.hpp"

namespace Vornelt::Plugins {

class VORNELT_API LuaPlugin : public Plugin {
public:
    /// For each map name, the (tag path, tag class) pairs to import from it in the order they were added;
    /// an empty list means every tag of that map.
    using TagImports = std::map<std::string, std::vector<std::pair<std::string, Engine::TagClassInt>>>;

    /// Opens a state with the standard libraries and the framework's API, runs the script at `path` and
    /// reads its metadata. Throws std::runtime_error "Could not create Lua state.", "Could not load Lua
    /// plugin." (the file cannot be read or compiled) or "Could not execute Lua plugin." (its main chunk
    /// failed; the error is logged).
    explicit LuaPlugin(std::filesystem::path path);
    ~LuaPlugin() override;

    /// The plugin's own Lua state; null once a reloadable plugin was unloaded.
    lua_State *state() const noexcept { return state_; }

    /// Creates the plugin's logger named `name`; throws std::runtime_error "Logger already exists.".
    void add_logger(std::string name);
    /// The plugin's logger named exactly `name`, or null.
    Logger *get_logger(const std::string &name) const;
    /// Removes the logger named `name`, closing its file; throws std::runtime_error "Logger does not exist.".
    void remove_logger(const std::string &name);

    /// Adds a tag to import from the map `map_name`; the same pair may be added twice.
    void add_tag_import(std::string map_name, std::string tag_path, Engine::TagClassInt tag_class);
    /// Imports every tag of `map_name`, unless tags of it are already listed (the list is then kept).
    void import_all_tags(std::string map_name);
    void clear_tag_imports() noexcept;
    const TagImports &imported_tags() const noexcept { return tag_imports_; }

    void get_directory() override;
    void read_metadata() override;
    int init() override;
    void load() override;
    void unload() override;

private:
    lua_State *state_ = nullptr;
    std::vector<std::unique_ptr<Logger>> loggers_;
    TagImports tag_imports_;
};

/// Every Lua plugin of the plugin list, in list order; the list keeps ownership.
VORNELT_API std::vector<LuaPlugin *> get_lua_plugins();

/// The first Lua plugin of the plugin list whose state is `state` or has `state` as one of its
/// coroutines, or null.
VORNELT_API LuaPlugin *get_lua_plugin(lua_State *state) noexcept;

/// Removes every console command that `plugin` registered, keeping the order of the others.
VORNELT_API void remove_plugin_commands(LuaPlugin *plugin);

/// The first step of every native function of the Vornelt and Engine tables: the Lua plugin whose state
/// is exactly `state`. When there is none, writes "Could not get plugin for lua state." on the main
/// logger's warning stream and raises the Lua error "Unknown plugin.". Call it first, while no object
/// with a destructor is alive. [-0, +0, v]
VORNELT_API LuaPlugin &get_calling_lua_plugin(lua_State *state);

/// The next step: raises `message` as a Lua error (plain text, no position) unless the number of
/// arguments on the stack is one of `counts`. [-0, +0, v]
VORNELT_API void check_argument_count(lua_State *state, std::initializer_list<int> counts, const char *message);

} // namespace Vornelt::Plugins
