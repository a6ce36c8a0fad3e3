// Lua plugins written by the tests into their plugins folder, listed as the plugin manager lists them,
// and Lua code run in their states.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <vornelt/plugins/lua_plugin.hpp>

#include "plugin_test_support.hpp"

namespace VorneltTest {

/// Runs `code` in the state; its results, each as text, joined by "|", or "error: " and the error's
/// text. The stack is left as it was.
inline std::string run_lua(lua_State *state, const std::string &code) {
    const int top = lua_gettop(state);
    if(luaL_loadstring(state, code.c_str()) != LUA_OK || lua_pcall(state, 0, LUA_MULTRET, 0) != LUA_OK) {
        std::string error = lua_tostring(state, -1);
        lua_settop(state, top);
        return "error: " + error;
    }
    std::string results;
    for(int i = top + 1; i <= lua_gettop(state); i++) {
        results += (results.empty() ? "" : "|") + std::string(luaL_tolstring(state, i, nullptr));
        lua_pop(state, 1);
    }
    lua_settop(state, top);
    return results;
}

/// Expects the results of a pcall that failed with `error`: exactly that text, or for the standard
/// argument errors of the Lua library ("bad argument ...") a text that holds it.
inline void expect_lua_error(const std::string &results, const std::string &error) {
    if(error.rfind("bad argument", 0) == 0) {
        EXPECT_EQ(results.rfind("false|", 0), 0u) << results;
        EXPECT_NE(results.find(error), std::string::npos) << results;
    }
    else {
        EXPECT_EQ(results, "false|" + error);
    }
}

/// The metadata function of a plugin named `name`.
inline std::string metadata_of(const std::string &name, bool reloadable = false) {
    return "function PluginMetadata() return {name = '" + name + "', author = 'Tests', version = '1.0.0', " +
           "targetApi = '1.0.0', reloadable = " + (reloadable ? "true" : "false") + "} end\n";
}

class LuaPluginTest : public PluginsFolderTest {
protected:
    /// Writes the script, constructs its plugin and lists it, as discovery does before PluginInit.
    Vornelt::Plugins::LuaPlugin &listed(const std::string &file_name, const std::string &script) {
        Vornelt::Plugins::plugins.push_back(
            std::make_unique<Vornelt::Plugins::LuaPlugin>(write_plugin_file(file_name, script)));
        return static_cast<Vornelt::Plugins::LuaPlugin &>(*Vornelt::Plugins::plugins.back());
    }

    /// As `listed`, then runs its PluginInit.
    Vornelt::Plugins::LuaPlugin &initialised(const std::string &file_name, const std::string &script) {
        Vornelt::Plugins::LuaPlugin &plugin = listed(file_name, script);
        EXPECT_EQ(plugin.init(), Vornelt::Plugins::PLUGIN_INIT_SUCCESS) << log_text();
        return plugin;
    }

    /// The log lines written by `action`.
    template <typename Action>
    std::vector<std::string> lines_during(Action &&action) const {
        const auto before = log_lines().size();
        action();
        auto lines = log_lines();
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
    }
};

} // namespace VorneltTest
