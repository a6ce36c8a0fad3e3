// The plugin model shared by both kinds: accessors, the data directory and the plugins directory.
#include <vornelt/plugins/plugin.hpp>

#include <windows.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include <vornelt/command.hpp>
#include <vornelt/config.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>

#include "core/device_names.hpp"
#include "core/text_encoding.hpp"
#include "plugins/folder_name.hpp"
#include "plugins/plugin_list.hpp"

namespace Vornelt::Plugins {

// Owns the listed plugins. The Lua side scans it to find the plugin of a state, and
// refuse_taken_data_directory scans it for folder clashes.
std::vector<std::unique_ptr<Plugin>> plugins;

namespace {

// The path made absolute and lexically normal; empty when it cannot be made absolute.
std::filesystem::path normal_absolute(const std::filesystem::path &path) {
    // The error code overload reports failure without throwing; the empty path returned then makes
    // path_is_valid answer false.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if(error) {
        return {};
    }
    return absolute.lexically_normal();
}

// Compares two path components as the file system does: without regard to letter case.
bool same_component(const std::filesystem::path &a, const std::filesystem::path &b) noexcept {
    const std::wstring &x = a.native();
    const std::wstring &y = b.native();
    // CompareStringOrdinal takes its lengths as int, so a longer component is refused before the
    // cast below could change its value.
    if(x.size() != y.size() || x.size() > INT_MAX) {
        return false;
    }
    int length = static_cast<int>(x.size());
    return CompareStringOrdinal(x.data(), length, y.data(), length, TRUE) == CSTR_EQUAL;
}

// Whether every component of `directory` is, in order, a first component of `path`, and no component of
// `path` after them names a device (a file opened by such a name is the device, wherever it stands).
bool lies_within(const std::filesystem::path &path, const std::filesystem::path &directory) {
    // Comparing whole components keeps "lua_ab" from counting as inside "lua_a", which a
    // comparison of text prefixes would allow. The directory itself counts as lying within itself,
    // since nothing is left to test after its last component.
    auto inside = path.begin();
    for(const auto &component : directory) {
        if(component.empty()) {
            continue; // the trailing separator of "D\"
        }
        if(inside == path.end() || !same_component(*inside, component)) {
            return false;
        }
        ++inside;
    }
    return std::none_of(inside, path.end(), [](const std::filesystem::path &component) {
        return is_reserved_device_name(TextEncoding::utf8_from(component));
    });
}

} // namespace

// The file name must be taken before the path is moved from. Members are initialised in the order
// the class declares them, not in the order written here, so filename_ has to stay declared before
// filepath_.
Plugin::Plugin(std::filesystem::path filepath, PluginKind kind)
    : filename_(TextEncoding::utf8_from(filepath.filename())), filepath_(std::move(filepath)), kind_(kind) {}

Plugin::~Plugin() = default;

// The accessors that go through metadata.value() throw std::bad_optional_access while no metadata
// has been set; a Lua plugin sets it in read_metadata, called from its constructor.
std::string Plugin::name() const {
    return metadata.value().name;
}

std::string Plugin::author() const {
    return metadata.value().author;
}

semver::version Plugin::version() const {
    return metadata.value().version;
}

semver::version Plugin::target_api() const {
    return metadata.value().target_api;
}

bool Plugin::reloadable() const {
    return metadata.value().reloadable;
}

std::string Plugin::filename() const {
    return filename_;
}

std::filesystem::path Plugin::filepath() const {
    return filepath_;
}

std::filesystem::path Plugin::directory() const {
    return directory_;
}

bool Plugin::loaded() const {
    return loaded_;
}

bool Plugin::path_is_valid(std::filesystem::path path) const noexcept {
    try {
        // Without a data directory no path is valid. An empty directory has no components, so
        // lies_within would otherwise find nothing to mismatch.
        if(directory_.empty()) {
            return false;
        }
        // Both sides are normalised first, so that ".." parts are resolved before the comparison:
        // "lua_a\..\lua_b\x" is compared as "lua_b\x" and fails against "lua_a".
        auto normal_path = normal_absolute(path);
        auto normal_directory = normal_absolute(directory_);
        if(normal_path.empty() || normal_directory.empty()) {
            return false;
        }
        return lies_within(normal_path, normal_directory);
    }
    catch(...) {
        // Building paths and strings can throw, for instance when memory runs out; the function is
        // noexcept, so such a failure becomes a refusal instead of ending the process.
        return false;
    }
}

void Plugin::init_data_directory() {
    std::error_code error;
    // A failed check also yields false here and falls through to the creation, which then reports
    // the error by throwing.
    if(std::filesystem::exists(directory_, error)) {
        return;
    }
    try {
        std::filesystem::create_directories(directory_);
    }
    catch(const std::filesystem::filesystem_error &failure) {
        logger.error.logger_stream_print_formatted("Could not create plugin data directory: {}",
                                                   TextEncoding::log_safe_text(failure.what()));
        throw;
    }
}

std::string Plugin::data_folder_name(std::string_view prefix, std::string_view name) const {
    // The folder's name as a whole is made plain: a Lua plugin named CON gets lua_CON, which names no device.
    std::string folder(prefix);
    // An empty name falls back to the file's stem: with prefix "lua_" and file "foo.lua" the
    // folder starts out as "lua_foo".
    folder += name.empty() ? TextEncoding::utf8_from(filepath_.stem()) : std::string(name);
    return plain_folder_name(folder);
}

// Needs no metadata, only the name passed in, so the Lua constructor can call it with the file's
// stem before the script has run.
std::filesystem::path Plugin::data_directory_for(std::string_view prefix, std::string_view name) const {
    return get_plugins_path() / TextEncoding::path_from(data_folder_name(prefix, name), TextEncoding::utf8_code_page);
}

void Plugin::set_directory_from_name(std::string_view prefix) {
    const std::string &name = metadata.value().name;
    std::string folder = data_folder_name(prefix, name);
    // True when the folder is anything but prefix + name. "lua_" and "abc" give "lua_abc", 4 + 3
    // characters with "abc" from position 4, so nothing is logged; an empty name gives the longer
    // "lua_foo" and is logged.
    if(folder.size() != prefix.size() + name.size() || folder.compare(prefix.size(), std::string::npos, name) != 0) {
        logger.warning.logger_stream_print_formatted(
            "The name of plugin {} cannot name a folder; its data directory is {}.",
            TextEncoding::log_safe_text(filename_), TextEncoding::log_safe_text(folder));
    }
    directory_ = data_directory_for(prefix, name);
}

// Returns false for an incompatible plugin, which LuaPlugin::init reports as
// PLUGIN_INIT_INCOMPATIBLE without calling the script's PluginInit. Being already loaded is a
// misuse by the caller and throws.
bool Plugin::begin_init() const {
    if(loaded_) {
        throw std::runtime_error("Plugin cannot be initialized after loading.");
    }
    logger.info.logger_stream_print_formatted("Initializing plugin {}...", TextEncoding::log_safe_text(filename_));
    // Only the major version of the target API decides; a plugin without version information targets
    // the default 0.1.0 and so never passes.
    return metadata.value().target_api.major == api_major_version;
}

// Does not set loaded_; LuaPlugin::load does that itself once the script's PluginLoad has returned
// or failed.
void Plugin::begin_load() const {
    if(loaded_) {
        throw std::runtime_error("Plugin already loaded.");
    }
    logger.info.logger_stream_print_formatted("Loading plugin {}...", TextEncoding::log_safe_text(filename_));
}

void Plugin::require_loaded() const {
    if(!loaded_) {
        throw std::runtime_error("Plugin not loaded.");
    }
}

// Must run after the directory has been set, because an empty one passes unchecked. In the Lua
// constructor the exception leads to the state being closed before it travels on.
void refuse_taken_data_directory(const Plugin &plugin) {
    // Comparing the last component is enough for directories made by data_directory_for, as they
    // all stand directly in the plugins directory.
    const std::filesystem::path folder = plugin.directory().filename();
    if(folder.empty()) {
        return;
    }
    for(const auto &listed : plugins) {
        // A plugin that is already in the list does not clash with itself. Letter case is ignored,
        // so "lua_Foo" and "lua_foo" count as the same folder.
        if(listed.get() != &plugin && same_component(listed->directory().filename(), folder)) {
            throw DataDirectoryTaken(fmt::format("Plugin {} is refused: its data directory {} is that of plugin {}.",
                                                 TextEncoding::log_safe_text(plugin.filename()),
                                                 TextEncoding::log_safe_text(TextEncoding::utf8_from(folder)),
                                                 TextEncoding::log_safe_text(listed->filename())));
        }
    }
}

void erase_plugin_commands(const Plugin *plugin) {
    // Commands that carry no plugin are kept. Plugins are matched by address, so this has to be
    // called while the plugin object still exists, as LuaPlugin::unload does.
    std::erase_if(commands, [plugin](const std::shared_ptr<Command> &command) {
        return command->plugin.has_value() && *command->plugin == plugin;
    });
}

std::filesystem::path get_plugins_path() {
    try {
        return Config::get_vornelt_directory() / L"plugins";
    }
    catch(const std::runtime_error &) {
        // std::filesystem::filesystem_error derives from std::runtime_error, so a file system
        // failure in the lookup also ends up here. The fallback depends on the process's current
        // directory at the time of each call.
        logger.warning.logger_stream_print_line("Could not get data directory path.");
        logger.warning.logger_stream_print_line(
            "Using current path as plugins path (may not work due to permissions).");
        return std::filesystem::current_path() / L"plugins";
    }
}

void init_plugins_path() {
    auto path = get_plugins_path();
    try {
        if(std::filesystem::exists(path)) {
            return;
        }
        logger.info.logger_stream_print_line("Creating plugins directory...");
        // Creates one level only: when the parent directory is missing this throws, and the error
        // is logged and passed on to the caller.
        std::filesystem::create_directory(path);
    }
    catch(const std::filesystem::filesystem_error &error) {
        logger.error.logger_stream_print_formatted("Could not create plugins directory: {}",
                                                   TextEncoding::log_safe_text(error.what()));
        throw;
    }
}

} // namespace Vornelt::Plugins
