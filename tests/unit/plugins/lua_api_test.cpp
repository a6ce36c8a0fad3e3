// The Lua API root in a plugin's state: the registry table, the globals Vornelt and Engine, and the
// preamble that every native function of their tables opens with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/side.hpp"
#include "lua_test_support.hpp"
#include "plugins/lua/lua_api.hpp"

namespace {

using Vornelt::Plugins::LuaPlugin;

constexpr const char *metadata_script =
    "function PluginMetadata() return {name = 'Api Probe', author = 'Me', targetApi = '1.0.0', reloadable = false} "
    "end\n";

// A native function as the API's are written: probe() or probe(x) gives the calling plugin's name.
int probe(lua_State *state) {
    LuaPlugin &plugin = Vornelt::Plugins::get_calling_lua_plugin(state);
    Vornelt::Plugins::check_argument_count(state, {0, 1}, "Invalid number of arguments in function test.probe.");
    lua_Integer unused = lua_gettop(state) == 1 ? luaL_checkinteger(state, 1) : 0;
    static_cast<void>(unused);
    lua_pushstring(state, plugin.name().c_str());
    return 1;
}

using VorneltTest::run_lua;

class LuaApi : public VorneltTest::PluginsFolderTest {
protected:
    void TearDown() override {
        Vornelt::set_vornelt_side(Vornelt::side_client);
        PluginsFolderTest::TearDown();
    }

    LuaPlugin &listed(const std::string &script) {
        Vornelt::Plugins::plugins.push_back(std::make_unique<LuaPlugin>(write_plugin_file("api.lua", script)));
        return static_cast<LuaPlugin &>(*Vornelt::Plugins::plugins.back());
    }
};

TEST_F(LuaApi, EachSideGetsItsTablesOverTheStandardLibraries) {
    for(int side : {Vornelt::side_client, Vornelt::side_dedicated_server}) {
        SCOPED_TRACE(side);
        Vornelt::set_vornelt_side(side);
        release_plugins();
        LuaPlugin &plugin = listed(std::string(metadata_script) + "seen = {type(Vornelt), type(Engine)}\n");
        EXPECT_EQ(run_lua(plugin.state(), "return seen[1], seen[2]"), "table|table")
            << "the globals exist while the main chunk runs";
        // Of the tables of Vornelt, those of both sides and the client's output exist so far; none of
        // Engine's.
        EXPECT_EQ(run_lua(plugin.state(), "local keys = {} for key in pairs(Vornelt) do keys[#keys + 1] = key end "
                                          "table.sort(keys) return table.concat(keys, ','), next(Engine)"),
                  side == Vornelt::side_client ? "command,event,logger,output|nil" : "command,event,logger|nil");
        EXPECT_EQ(run_lua(plugin.state(), "return type(string), type(table), type(math), type(io), type(os), "
                                          "type(coroutine), type(utf8), type(debug), type(package)"),
                  "table|table|table|table|table|table|table|table|table");
    }
}

TEST_F(LuaApi, EachStateHasARegistryTableOfItsOwn) {
    LuaPlugin &plugin = listed(metadata_script);
    lua_State *state = plugin.state();
    ASSERT_TRUE(Vornelt::Plugins::lua_push_registry_table(state));
    EXPECT_EQ(lua_type(state, -1), LUA_TTABLE);
    const void *table = lua_topointer(state, -1);
    lua_pop(state, 1);
    lua_pushlightuserdata(state, Vornelt::get_vornelt_module());
    lua_rawget(state, LUA_REGISTRYINDEX);
    EXPECT_EQ(lua_topointer(state, -1), table) << "keyed by the framework's module handle";
    lua_pop(state, 1);
    EXPECT_EQ(lua_gettop(state), 0);

    lua_State *bare = luaL_newstate();
    EXPECT_FALSE(Vornelt::Plugins::lua_push_registry_table(bare));
    EXPECT_EQ(lua_gettop(bare), 0);
    lua_close(bare);
}

TEST_F(LuaApi, TheCallingPluginIsTheOneWhoseStateIsExactlyTheCallers) {
    auto plugin = std::make_unique<LuaPlugin>(write_plugin_file("api.lua", metadata_script));
    lua_State *state = plugin->state();
    lua_register(state, "probe", probe);

    // Not listed yet, as while its main chunk runs.
    EXPECT_EQ(run_lua(state, "return pcall(probe)"), "false|Unknown plugin.");
    EXPECT_TRUE(logged("WARN [Vornelt] Could not get plugin for lua state.")) << log_text();

    Vornelt::Plugins::plugins.push_back(std::move(plugin));
    EXPECT_EQ(run_lua(state, "return probe()"), "Api Probe");
    EXPECT_EQ(run_lua(state, "return probe(7)"), "Api Probe");
    EXPECT_EQ(run_lua(state, "return coroutine.wrap(function() return pcall(probe) end)()"), "false|Unknown plugin.");

    // The count comes first: arguments that would fail their own checks are not read.
    EXPECT_EQ(run_lua(state, "return pcall(probe, 1, 2)"), "false|Invalid number of arguments in function test.probe.");
    EXPECT_EQ(run_lua(state, "return pcall(probe, {}, {})"),
              "false|Invalid number of arguments in function test.probe.");
    EXPECT_EQ(run_lua(state, "return select(2, pcall(probe, {})):match('bad argument') ~= nil"), "true");
}

TEST_F(LuaApi, AFunctionsTableIsAddedToTheTableOnTop) {
    LuaPlugin &plugin = listed(metadata_script);
    lua_State *state = plugin.state();
    static const luaL_Reg functions[] = {{"first", probe}, {"second", probe}, {nullptr, nullptr}};
    lua_newtable(state);
    Vornelt::Plugins::lua_create_functions_table(state, "probes", functions);
    EXPECT_EQ(lua_gettop(state), 1);
    lua_setglobal(state, "holder");
    EXPECT_EQ(run_lua(state, "local n = 0 for _ in pairs(holder.probes) do n = n + 1 end "
                             "return n, holder.probes.first == holder.probes.second, holder.probes.second()"),
              "2|true|Api Probe");
}

} // namespace
