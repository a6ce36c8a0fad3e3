// DLL plugins: a Windows library in the plugins directory and its four optional exports.
#include <vornelt/plugins/dll_plugin.hpp>

#include <exception>
#include <stdexcept>

#include <vornelt/command.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>

#include "core/text_encoding.hpp"
#include "event/module_listeners.hpp"
#include "plugins/plugin_call.hpp"
#include "plugins/plugin_discovery.hpp"
#include "plugins/plugin_list.hpp"

namespace Vornelt::Plugins {

namespace {

using MetadataEntry = PluginMetadata (*)();
using InitEntry = bool (*)();
using LoadEntry = void (*)();

template <typename Entry>
Entry find_entry(HMODULE library, const char *name) noexcept {
    return reinterpret_cast<Entry>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}

// The message of the exception being handled; for the catch blocks around a plugin's entries.
std::string current_exception_message() {
    try {
        throw;
    }
    catch(const std::exception &error) {
        return error.what();
    }
    catch(...) {
        return "Unknown error.";
    }
}

HMODULE load_library(const std::filesystem::path &path) noexcept {
    // A library that Windows cannot load must fail quietly: no system dialog may stop the game.
    DWORD previous_mode = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_mode);
    HMODULE library = LoadLibraryW(path.c_str());
    SetThreadErrorMode(previous_mode, nullptr);
    return library;
}

std::unique_ptr<Plugin> construct_dll_plugin(const std::filesystem::path &path) {
    return std::make_unique<DLLPlugin>(path);
}

void log_dll_failure(const std::string &file_name, const std::string &) {
    logger.error.logger_stream_print_formatted("Failed to load module {}", file_name);
}

} // namespace

DLLPlugin::DLLPlugin(std::filesystem::path path)
    : Plugin(std::move(path), PluginKind::dll), handle_(load_library(filepath_)) {
    if(handle_ == nullptr) {
        throw std::runtime_error("Could not load DLL plugin.");
    }
    // Should the library's metadata throw, or its name be taken, the library stays loaded: its DllMain may
    // have handed out pointers into it already.
    read_metadata();
    get_directory();
    refuse_taken_data_directory(*this);
}

DLLPlugin::DLLPlugin(std::filesystem::path path, HMODULE handle)
    : Plugin(std::move(path), PluginKind::dll), handle_(handle) {}

void DLLPlugin::get_directory() {
    set_directory_from_name("");
}

void DLLPlugin::read_metadata() {
    auto entry = find_entry<MetadataEntry>(handle_, "plugin_metadata");
    if(entry == nullptr) {
        logger.warning.logger_stream_print_formatted("Could not find plugin_metadata function in plugin {}.",
                                                     TextEncoding::log_safe_text(filename_));
        metadata = PluginMetadata{TextEncoding::utf8_from(filepath_.stem()), "", {}, {}, false};
        return;
    }
    PluginCallScope plugin_call;
    metadata = entry();
}

int DLLPlugin::init() {
    if(!begin_init()) {
        return PLUGIN_INIT_INCOMPATIBLE;
    }
    auto entry = find_entry<InitEntry>(handle_, "plugin_init");
    if(entry == nullptr) {
        return PLUGIN_INIT_MISSING;
    }
    try {
        PluginCallScope plugin_call;
        return entry() ? PLUGIN_INIT_SUCCESS : PLUGIN_INIT_FAILURE;
    }
    catch(const std::runtime_error &error) {
        logger.error.logger_stream_print_formatted("Failed to initialize plugin {}: {}",
                                                   TextEncoding::log_safe_text(name()), error.what());
        return PLUGIN_INIT_FAILURE;
    }
}

void DLLPlugin::load() {
    begin_load();
    if(auto entry = find_entry<LoadEntry>(handle_, "plugin_load")) {
        // Nothing around the first tick could take an exception of the plugin's; the plugin counts as
        // loaded all the same.
        try {
            PluginCallScope plugin_call;
            entry();
        }
        catch(...) {
            logger.error.logger_stream_print_formatted(
                "Error while loading plugin {}: {}", TextEncoding::log_safe_text(name()), current_exception_message());
        }
    }
    else {
        logger.warning.logger_stream_print_formatted("Could not find plugin_load function in plugin {}.",
                                                     TextEncoding::log_safe_text(filename_));
    }
    loaded_ = true;
}

void DLLPlugin::unload() {
    require_loaded();
    logger.info.logger_stream_print_formatted("Unloading plugin {}...", TextEncoding::log_safe_text(filename_));
    if(auto entry = find_entry<LoadEntry>(handle_, "plugin_unload")) {
        try {
            PluginCallScope plugin_call;
            entry();
        }
        catch(...) {
            // The plugin may still have listeners or hooks in its library: keep it loaded and listed.
            logger.error.logger_stream_print_formatted("Error while unloading plugin {}: {}",
                                                       TextEncoding::log_safe_text(name()),
                                                       current_exception_message());
            return;
        }
    }
    else {
        logger.warning.logger_stream_print_formatted("Could not find plugin_unload function in plugin {}.",
                                                     TextEncoding::log_safe_text(filename_));
    }
    if(reloadable()) {
        // The commands and the event listeners go first: their functions live in the library.
        erase_plugin_commands(this);
        for(const Event::LeftListener &left : Event::remove_module_listeners(handle_)) {
            logger.warning.logger_stream_print_formatted("Plugin {} left its {} listener {} behind; it is removed.",
                                                         TextEncoding::log_safe_text(name()), left.event_type,
                                                         left.handle);
        }
        FreeLibrary(handle_);
    }
    loaded_ = false;
}

DLLPlugin *get_dll_plugin(HMODULE module) noexcept {
    if(module == nullptr) {
        return nullptr;
    }
    for(const auto &plugin : plugins) {
        auto *dll_plugin = dynamic_cast<DLLPlugin *>(plugin.get());
        if(dll_plugin != nullptr && dll_plugin->handle() == module) {
            return dll_plugin;
        }
    }
    return nullptr;
}

void init_dll_plugins() {
    run_discovery_pass(
        {L".dll", construct_dll_plugin, "Could not find plugin_init function in plugin {}.", log_dll_failure});
}

} // namespace Vornelt::Plugins
