// Lua plugins written by the tests into their plugins folder, listed as the plugin manager lists them,
// and Lua code run in their states.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <vornelt/plugins/lua_plugin.hpp>

#include "lua_calls.hpp"
#include "plugin_test_support.hpp"

namespace VorneltTest {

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
