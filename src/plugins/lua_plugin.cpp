// Lua plugins: a script in a state of its own and its four optional global functions.
//
// Everything that touches a plugin's state from here runs inside a protected call (call_protected):
// the script's own code, and also every global or field read, since the script may have given _G or
// its metadata table metamethods that raise errors.
#include <vornelt/plugins/lua_plugin.hpp>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <vornelt/command.hpp>
#include <vornelt/log_safe_text.hpp>

#include "core/text_encoding.hpp"
#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lua_error.hpp"
#include "plugins/lua/events/lua_listener_census.hpp"
#include "plugins/lua/lua_module_searchers.hpp"
#include "plugins/lua/lua_plugin_state.hpp"
#include "plugins/lua/lua_script_file.hpp"
#include "plugins/plugin_call.hpp"
#include "plugins/plugin_discovery.hpp"
#include "plugins/plugin_list.hpp"

namespace Vornelt::Plugins {

namespace {

using TextEncoding::log_safe_text;

// Opens the standard libraries and the framework's API; `require` finds its files by their wide names.
// [protected; arguments: none used]
int open_state(lua_State *state) {
    luaL_openlibs(state);
    lua_watch_registry_exposure(state);
    replace_package_searchers(state);
    lua_open_vornelt_api(state);
    return 0;
}

struct PackagePaths {
    const char *path;
    const char *cpath;
};

// Sets package.path and package.cpath. [protected; arguments: PackagePaths]
int set_package_paths(lua_State *state) {
    const auto &paths = *static_cast<const PackagePaths *>(lua_touserdata(state, 1));
    lua_getglobal(state, "package");
    lua_pushstring(state, paths.path);
    lua_setfield(state, -2, "path");
    lua_pushstring(state, paths.cpath);
    lua_setfield(state, -2, "cpath");
    return 0;
}

// Lets `require` find Lua modules in `directory` and C modules in the plugins directory and in
// `directory`, and nowhere else.
void point_package_paths(lua_State *state, const std::filesystem::path &directory) {
    const std::string data = TextEncoding::utf8_from(directory);
    const std::string path = data + "\\?.lua";
    const std::string cpath = TextEncoding::utf8_from(get_plugins_path()) + "\\?.dll;" + data + "\\?.dll";
    PackagePaths paths{path.c_str(), cpath.c_str()};
    // A script that replaced its package table keeps what it made of it.
    call_protected(state, set_package_paths, &paths, 0, 0);
}

// Runs the chunk passed after the light userdata. [protected; arguments: none used, the chunk]
int run_chunk(lua_State *state) {
    lua_call(state, 0, 0);
    return 0;
}

struct EntryCall {
    const char *name;
    bool found = false;  ///< the global is a function
    bool result = false; ///< it returned true
};

// Calls the global function that the EntryCall names, if there is one. [protected; arguments: EntryCall]
int call_entry(lua_State *state) {
    auto &call = *static_cast<EntryCall *>(lua_touserdata(state, 1));
    if(lua_getglobal(state, call.name) != LUA_TFUNCTION) {
        return 0;
    }
    call.found = true;
    lua_call(state, 0, 1);
    call.result = lua_type(state, -1) == LUA_TBOOLEAN && lua_toboolean(state, -1);
    return 0;
}

// Runs an entry of the plugin; false with `error` set when it raised an error. A closed state has no
// entries.
bool run_entry(lua_State *state, EntryCall &call, std::string &error) {
    if(state == nullptr) {
        return true;
    }
    PluginCallScope plugin_call;
    return call_protected(state, call_entry, &call, 0, 0, &error);
}

// Calls PluginMetadata, if it is a function, and returns its one result; nil when it is none.
// [protected; arguments: a bool that tells whether it was found]
int call_metadata(lua_State *state) {
    auto &found = *static_cast<bool *>(lua_touserdata(state, 1));
    if(lua_getglobal(state, "PluginMetadata") != LUA_TFUNCTION) {
        return 0;
    }
    found = true;
    lua_call(state, 0, 1);
    return 1;
}

struct FieldRead {
    const char *key;
    int type; ///< LUA_TSTRING (a number is taken as its text) or LUA_TBOOLEAN
};

// The field of the table, when it has the wanted type, else nil. [protected; arguments: FieldRead, table]
int read_field(lua_State *state) {
    const auto &read = *static_cast<const FieldRead *>(lua_touserdata(state, 1));
    const int type = lua_getfield(state, 2, read.key);
    if(read.type == LUA_TSTRING && (type == LUA_TSTRING || type == LUA_TNUMBER)) {
        lua_tostring(state, -1);
        return 1;
    }
    if(read.type == LUA_TBOOLEAN && type == LUA_TBOOLEAN) {
        return 1;
    }
    lua_pushnil(state);
    return 1;
}

// A string (or number) field of the table at `table`; empty when it is missing, of another type or
// cannot be read.
std::optional<std::string> read_text_field(lua_State *state, int table, const char *key) {
    FieldRead read{key, LUA_TSTRING};
    lua_pushvalue(state, table);
    if(!call_protected(state, read_field, &read, 1, 1)) {
        return std::nullopt;
    }
    std::optional<std::string> text;
    if(lua_type(state, -1) == LUA_TSTRING) {
        std::size_t length = 0;
        const char *value = lua_tolstring(state, -1, &length);
        text.emplace(value, length);
    }
    lua_pop(state, 1);
    return text;
}

std::optional<bool> read_boolean_field(lua_State *state, int table, const char *key) {
    FieldRead read{key, LUA_TBOOLEAN};
    lua_pushvalue(state, table);
    if(!call_protected(state, read_field, &read, 1, 1)) {
        return std::nullopt;
    }
    std::optional<bool> value;
    if(lua_type(state, -1) == LUA_TBOOLEAN) {
        value = lua_toboolean(state, -1) != 0;
    }
    lua_pop(state, 1);
    return value;
}

std::unique_ptr<Plugin> construct_lua_plugin(const std::filesystem::path &path) {
    return std::make_unique<LuaPlugin>(path);
}

void log_lua_failure(const std::string &file_name, const std::string &message) {
    logger.error.logger_stream_print_formatted("Failed to read Lua script {}: {}", file_name, message);
}

} // namespace

LuaPlugin::LuaPlugin(std::filesystem::path path)
    : Plugin(std::move(path), PluginKind::lua), state_(open_plugin_state()) {
    if(state_ == nullptr) {
        throw std::runtime_error("Could not create Lua state.");
    }
    try {
        if(!call_protected(state_, open_state, nullptr, 0, 0)) {
            throw std::runtime_error("Could not create Lua state.");
        }
        // The data directory is named by the metadata, which only the script can give; until then the
        // package paths use the directory named after the file.
        point_package_paths(state_, data_directory_for("lua_", TextEncoding::utf8_from(filepath_.stem())));
        if(!load_lua_script_file(state_, filepath_, "@" + log_safe_text(filename_))) {
            throw std::runtime_error("Could not load Lua plugin.");
        }
        std::string error;
        bool ran = false;
        {
            PluginCallScope plugin_call;
            ran = call_protected(state_, run_chunk, nullptr, 1, 0, &error);
        }
        if(!ran) {
            logger.error.logger_stream_print_formatted("Error while loading plugin {}: {}", log_safe_text(filename_),
                                                       error);
            throw std::runtime_error("Could not execute Lua plugin.");
        }
        read_metadata();
        get_directory();
        refuse_taken_data_directory(*this);
        point_package_paths(state_, directory_);
    }
    catch(...) {
        PluginCallScope plugin_call; // the finalisers of the script's objects run
        close_plugin_state(state_);
        state_ = nullptr;
        throw;
    }
}

LuaPlugin::~LuaPlugin() = default;

void LuaPlugin::add_logger(std::string name) {
    if(get_logger(name) != nullptr) {
        throw std::runtime_error("Logger already exists.");
    }
    loggers_.push_back(std::make_unique<Logger>(std::move(name)));
}

Logger *LuaPlugin::get_logger(const std::string &name) const {
    for(const auto &logger : loggers_) {
        if(logger->name() == name) {
            return logger.get();
        }
    }
    return nullptr;
}

void LuaPlugin::remove_logger(const std::string &name) {
    auto found = std::find_if(loggers_.begin(), loggers_.end(),
                              [&](const std::unique_ptr<Logger> &logger) { return logger->name() == name; });
    if(found == loggers_.end()) {
        throw std::runtime_error("Logger does not exist.");
    }
    loggers_.erase(found);
}

void LuaPlugin::add_tag_import(std::string map_name, std::string tag_path, Engine::TagClassInt tag_class) {
    tag_imports_[std::move(map_name)].emplace_back(std::move(tag_path), tag_class);
}

void LuaPlugin::import_all_tags(std::string map_name) {
    tag_imports_.try_emplace(std::move(map_name));
}

void LuaPlugin::clear_tag_imports() noexcept {
    tag_imports_.clear();
}

void LuaPlugin::get_directory() {
    set_directory_from_name("lua_");
}

void LuaPlugin::read_metadata() {
    metadata = PluginMetadata{};
    PluginMetadata &read = *metadata;
    const std::string stem = TextEncoding::utf8_from(filepath_.stem());

    PluginCallScope plugin_call; // metamethods of the table are the plugin's code too
    bool found = false;
    const bool called = call_protected(state_, call_metadata, &found, 0, 1);
    if(!found) {
        logger.warning.logger_stream_print_formatted("Could not find PluginMetadata function in plugin {}.",
                                                     log_safe_text(filename_));
        read.name = stem;
        lua_pop(state_, called ? 1 : 0);
        return;
    }
    if(!called || lua_type(state_, -1) != LUA_TTABLE) {
        logger.warning.logger_stream_print_formatted("PluginMetadata function did not return a table in plugin {}.",
                                                     log_safe_text(filename_));
        read.name = stem;
        lua_pop(state_, called ? 1 : 0);
        return;
    }
    const int table = lua_gettop(state_);

    if(auto name = read_text_field(state_, table, "name")) {
        read.name = std::move(*name);
    }
    else {
        logger.warning.logger_stream_print_formatted("Could not read name in plugin {}.", log_safe_text(filename_));
        read.name = stem;
    }
    if(auto author = read_text_field(state_, table, "author")) {
        read.author = std::move(*author);
    }
    else {
        logger.warning.logger_stream_print_formatted("Could not read author in plugin {}.", log_safe_text(filename_));
        read.author = "Unknown";
    }
    // An invalid version leaves the target API unread.
    try {
        if(auto version = read_text_field(state_, table, "version")) {
            read.version = semver::version::from_string(*version);
        }
        if(auto target_api = read_text_field(state_, table, "targetApi")) {
            read.target_api = semver::version::from_string(*target_api);
        }
    }
    catch(const std::invalid_argument &) {
        logger.warning.logger_stream_print_formatted("Could not read version number in plugin {}.",
                                                     log_safe_text(filename_));
    }
    if(auto reloadable = read_boolean_field(state_, table, "reloadable")) {
        read.reloadable = *reloadable;
    }
    else {
        logger.warning.logger_stream_print_formatted("Could not read reloadable in plugin {}.",
                                                     log_safe_text(filename_));
    }
    lua_pop(state_, 1);
}

int LuaPlugin::init() {
    if(!begin_init()) {
        return PLUGIN_INIT_INCOMPATIBLE;
    }
    EntryCall call{"PluginInit"};
    std::string error;
    if(!run_entry(state_, call, error)) {
        logger.error.logger_stream_print_formatted("Failed to initialize plugin {}: {}", log_safe_text(filename_),
                                                   error);
        return PLUGIN_INIT_FAILURE;
    }
    if(!call.found) {
        return PLUGIN_INIT_MISSING;
    }
    return call.result ? PLUGIN_INIT_SUCCESS : PLUGIN_INIT_FAILURE;
}

void LuaPlugin::load() {
    begin_load();
    EntryCall call{"PluginLoad"};
    std::string error;
    if(!run_entry(state_, call, error)) {
        logger.error.logger_stream_print_formatted("Error while loading plugin {}: {}", log_safe_text(filename_),
                                                   error);
    }
    else if(!call.found) {
        logger.warning.logger_stream_print_formatted("Could not find PluginLoad function in plugin {}.",
                                                     log_safe_text(filename_));
    }
    loaded_ = true;
}

void LuaPlugin::unload() {
    require_loaded();
    logger.debug.logger_stream_print_formatted("Unloading Lua plugin {}...", log_safe_text(filename_));
    EntryCall call{"PluginUnload"};
    std::string error;
    if(!run_entry(state_, call, error)) {
        logger.error.logger_stream_print_formatted("Error while unloading plugin {}: {}", log_safe_text(filename_),
                                                   error);
    }
    else if(!call.found) {
        logger.warning.logger_stream_print_formatted("Could not find PluginUnload function in plugin {}.",
                                                     log_safe_text(filename_));
    }
    remove_plugin_commands(this);
    if(reloadable() && state_ != nullptr) {
        // Closing runs the finalisers of the state's objects, which are the plugin's code.
        PluginCallScope plugin_call;
        close_plugin_state(state_);
        state_ = nullptr;
    }
    loaded_ = false;
}

std::vector<LuaPlugin *> get_lua_plugins() {
    std::vector<LuaPlugin *> lua_plugins;
    for(const auto &plugin : plugins) {
        if(plugin != nullptr && plugin->kind() == PluginKind::lua) {
            lua_plugins.push_back(static_cast<LuaPlugin *>(plugin.get()));
        }
    }
    return lua_plugins;
}

LuaPlugin *get_lua_plugin(lua_State *state) noexcept {
    if(state == nullptr) {
        return nullptr;
    }
    // A coroutine of a plugin's state is a thread of its own, which shares the state's memory and with
    // it what is kept beside the state.
    const PluginStateData *data = plugin_state_data(state);
    for(const auto &plugin : plugins) {
        if(plugin == nullptr || plugin->kind() != PluginKind::lua) {
            continue;
        }
        auto *lua_plugin = static_cast<LuaPlugin *>(plugin.get());
        lua_State *own = lua_plugin->state();
        if(own == state || (own != nullptr && data != nullptr && plugin_state_data(own) == data)) {
            return lua_plugin;
        }
    }
    return nullptr;
}

void remove_plugin_commands(LuaPlugin *plugin) {
    logger.debug.logger_stream_print_formatted("Removing commands from plugin {}", log_safe_text(plugin->name()));
    erase_plugin_commands(plugin);
}

void init_lua_plugins() {
    run_discovery_pass(
        {L".lua", construct_lua_plugin, "Could not find PluginInit function in plugin {}.", log_lua_failure});
}

} // namespace Vornelt::Plugins
