// A Lua plugin in the test's game, loaded by the plugin manager as a player's plugin is: its file in the
// plugins folder, the reload command, then a game tick. The tests run Lua code in its state, where the
// API finds the plugin as it finds the caller of any of its functions.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <vornelt/command.hpp>
#include <vornelt/module.hpp>
#include <vornelt/plugins/lua_plugin.hpp>
#include <vornelt/plugins/plugin.hpp>

#include "game_test_support.hpp"
#include "lua_calls.hpp"

namespace VorneltTest {

/// Loads a plugin named `name` whose script is `script` after its metadata and a PluginInit that
/// succeeds; throws when the plugin manager did not load it.
inline Vornelt::Plugins::LuaPlugin &load_lua_plugin_in_game(const std::string &name, const std::string &script = "") {
    const std::filesystem::path file = Vornelt::Plugins::get_plugins_path() / (name + ".lua");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        << "function PluginMetadata() return {name = '" << name
        << "', author = 'Tests', version = '1.0.0', targetApi = '1.0.0', reloadable = false} end\n"
        << "function PluginInit() return true end\n"
        << script;
    if(Vornelt::Command::execute_command_impl(Vornelt::get_vornelt_module(), "vornelt_reload_plugins") !=
       Vornelt::COMMAND_RESULT_SUCCESS) {
        throw std::runtime_error("the plugins could not be reloaded");
    }
    game_main_loop_tick();
    for(Vornelt::Plugins::LuaPlugin *plugin : Vornelt::Plugins::get_lua_plugins()) {
        if(plugin->name() == name && plugin->loaded()) {
            return *plugin;
        }
    }
    throw std::runtime_error("the plugin " + name + " was not loaded");
}

} // namespace VorneltTest
