// The Lua API root in a plugin's state: the registry table, the globals Vornelt and Engine, and the
// preamble that every native function of their tables opens with.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <vornelt/events.hpp>

#include "core/side.hpp"
#include "lua_test_support.hpp"
#include "plugins/lua/lua_api.hpp"

namespace {

using Vornelt::Plugins::LuaPlugin;
using namespace Vornelt::Event;

// Gives every plugin of this file the name 'Api Probe', which is the text probe() has to return.
// It ends in a newline so that a test can append statements of its own, and it has no PluginInit:
// the plugins here get no further than their main chunk.
constexpr const char *metadata_script =
    "function PluginMetadata() return {name = 'Api Probe', author = 'Me', targetApi = '1.0.0', reloadable = false} "
    "end\n";

// A native function as the API's are written: probe() or probe(x) gives the calling plugin's name.
int probe(lua_State *state) {
    // Comes first because the tests expect "Unknown plugin." even when the arguments are wrong as
    // well. For a state without a listed plugin this raises a Lua error instead of returning, so
    // the reference can be used below without a check.
    LuaPlugin &plugin = Vornelt::Plugins::get_calling_lua_plugin(state);
    // Zero or one argument passes. The text reaches the script unchanged, so the tests can compare
    // it whole.
    Vornelt::Plugins::check_argument_count(state, {0, 1}, "Invalid number of arguments in function test.probe.");
    // Read after the count check: probe({}) fails here with a 'bad argument' error, while
    // probe({}, {}) is already refused above. Without an argument the stack is not read at all.
    lua_Integer unused = lua_gettop(state) == 1 ? luaL_checkinteger(state, 1) : 0;
    static_cast<void>(unused);
    // Lua makes its own copy of the string, so the result does not depend on the plugin's name
    // staying in memory.
    lua_pushstring(state, plugin.name().c_str());
    return 1;
}

using VorneltTest::run_lua;

// Fixture whose plugins are constructed and listed but not initialised, which is enough for the
// API: the lookup of the calling plugin needs the list, not a finished PluginInit.
class LuaApi : public VorneltTest::PluginsFolderTest {
protected:
    // The side is state of the whole process and one test switches it to the dedicated server.
    // Without the reset, later tests would get plugins without the client's tables, and the count
    // of 32 engine functions would no longer hold.
    void TearDown() override {
        Vornelt::set_vornelt_side(Vornelt::side_client);
        PluginsFolderTest::TearDown();
    }

    // Writes the script as api.lua, loads it and appends the plugin to the global list. The list
    // holds pointers, so the returned reference survives growth of the vector and ends when the
    // plugin is removed from the list.
    LuaPlugin &listed(const std::string &script) {
        // The plugin is fully constructed before push_back runs, so while the main chunk executes
        // the list does not hold it yet.
        Vornelt::Plugins::plugins.push_back(std::make_unique<LuaPlugin>(write_plugin_file("api.lua", script)));
        // The downcast is valid because the last element is the LuaPlugin appended just above.
        return static_cast<LuaPlugin &>(*Vornelt::Plugins::plugins.back());
    }
};

TEST_F(LuaApi, EachSideGetsItsTablesOverTheStandardLibraries) {
    for(int side : {Vornelt::side_client, Vornelt::side_dedicated_server}) {
        SCOPED_TRACE(side);
        // Has to precede the construction of the plugin, because the side decides which tables its
        // new state receives.
        Vornelt::set_vornelt_side(side);
        release_plugins();
        // The main chunk stores the types itself. If the globals were added only after it had run,
        // seen would hold 'nil' twice.
        LuaPlugin &plugin = listed(std::string(metadata_script) + "seen = {type(Vornelt), type(Engine)}\n");
        // run_lua joins the returned values with '|', the form that the expectations in this file
        // use.
        EXPECT_EQ(run_lua(plugin.state(), "return seen[1], seen[2]"), "table|table")
            << "the globals exist while the main chunk runs";
        // The tables of Vornelt: those of both sides, and the client's output and features.
        EXPECT_EQ(run_lua(plugin.state(), "local keys = {} for key in pairs(Vornelt) do keys[#keys + 1] = key end "
                                          "table.sort(keys) return table.concat(keys, ',')"),
                  side == Vornelt::side_client ? "command,event,features,logger,output" : "command,event,logger");
        // Engine's tables, each of native functions without upvalues; the renderer and the user interface
        // only on the client.
        const char *list_engine = R"(
            local tables = {}
            for name, functions in pairs(Engine) do
                local names = {}
                for key, value in pairs(functions) do
                    local native = debug.getinfo(value, 'S').what == 'C' and debug.getupvalue(value, 1) == nil
                    names[#names + 1] = key .. (native and '' or '(not native)')
                end
                table.sort(names)
                tables[#tables + 1] = name .. ': ' .. table.concat(names, ' ')
            end
            table.sort(tables)
            return table.concat(tables, '; ')
        )";
        // Written in the order that the script's two sorts give: tables by name, then the
        // functions within each. Entries for both sides come to 18 functions, and the client adds
        // 1 for the renderer and 13 for the user interface, 32 in all.
        std::string expected = "core: consolePrint getEngineEdition getTickCount; "
                               "gameState: createObject deleteObject getCameraData getCameraType getObject getPlayer "
                               "getPlayerByRconHandle unitEnterVehicle; "
                               "map: getCurrentMapHeader getMapList; "
                               "netgame: currentGameIsTeam getServerGametype getServerType; ";
        // Sorted, the renderer falls between netgame and tag, so its part has to be appended at
        // this point and bring its own trailing separator.
        if(side == Vornelt::side_client) {
            expected += "renderer: getResolution; ";
        }
        // The last table on the server, hence no separator after it.
        expected += "tag: getTag getTagDataHeader";
        // Here the separator leads, so that the string ends without one on both sides.
        if(side == Vornelt::side_client) {
            expected += "; userInterface: closeWidget drawHudMessageSprite findWidget findWidgets focusWidget "
                        "getBitmapSpriteResolution getHudGlobals getSoundPermutationSamplesDuration openPauseMenu "
                        "openWidget playSound reloadWidget replaceWidget";
        }
        // A function written in Lua, or one with an upvalue, would appear with '(not native)'
        // behind its name, so a mismatch shows which function is at fault.
        EXPECT_EQ(run_lua(plugin.state(), list_engine), expected);
        // A library that was not opened would show as 'nil' in its position.
        EXPECT_EQ(run_lua(plugin.state(), "return type(string), type(table), type(math), type(io), type(os), "
                                          "type(coroutine), type(utf8), type(debug), type(package)"),
                  "table|table|table|table|table|table|table|table|table");
    }
}

TEST_F(LuaApi, EachStateHasARegistryTableOfItsOwn) {
    LuaPlugin &plugin = listed(metadata_script);
    lua_State *state = plugin.state();
    // On success the table is left on top of the stack and the caller has to pop it.
    ASSERT_TRUE(Vornelt::Plugins::lua_push_registry_table(state));
    EXPECT_EQ(lua_type(state, -1), LUA_TTABLE);
    // The address serves for comparison alone. It stays meaningful after the pop because the Lua
    // registry still refers to the table, so the table is not collected.
    const void *table = lua_topointer(state, -1);
    lua_pop(state, 1);
    // Light userdata compare by address, so pushing the same handle again gives an equal key.
    // lua_rawget then replaces that key with the value found.
    lua_pushlightuserdata(state, Vornelt::get_vornelt_module());
    lua_rawget(state, LUA_REGISTRYINDEX);
    EXPECT_EQ(lua_topointer(state, -1), table) << "keyed by the framework's module handle";
    lua_pop(state, 1);
    // Both lookups are popped by now, so anything left would come from lua_push_registry_table
    // itself.
    EXPECT_EQ(lua_gettop(state), 0);

    // A state that has not been through the API's setup has no such table. The function answers
    // false and pushes nothing, so a caller may pop only after true.
    lua_State *bare = luaL_newstate();
    EXPECT_FALSE(Vornelt::Plugins::lua_push_registry_table(bare));
    EXPECT_EQ(lua_gettop(bare), 0);
    // No plugin owns this state, so the test closes it.
    lua_close(bare);
}

TEST_F(LuaApi, TheCallingPluginIsTheOneWhoseStateIsTheCallersOrHasItAsACoroutine) {
    // Kept out of the list at first, to call the same function before and after listing.
    auto plugin = std::make_unique<LuaPlugin>(write_plugin_file("api.lua", metadata_script));
    // Taken before the pointer is moved into the list. The move hands over ownership and leaves
    // the plugin where it is, so this state remains valid afterwards.
    lua_State *state = plugin->state();
    lua_register(state, "probe", probe);

    // Not listed yet, as while its main chunk runs.
    EXPECT_EQ(run_lua(state, "return pcall(probe)"), "false|Unknown plugin.");
    // The failed lookup is logged as well as raised, so it leaves a trace even when the script
    // catches the error with pcall.
    EXPECT_TRUE(logged("WARN [Vornelt] Could not get plugin for lua state.")) << log_text();

    // Being in the list is the one thing that changes between the refusal above and the successes
    // below.
    Vornelt::Plugins::plugins.push_back(std::move(plugin));
    EXPECT_EQ(run_lua(state, "return probe()"), "Api Probe");
    EXPECT_EQ(run_lua(state, "return probe(7)"), "Api Probe");
    // Inside the coroutine the native function receives the thread's own lua_State, which differs
    // from plugin->state(). Comparing the two pointers alone would end in "Unknown plugin." here.
    EXPECT_EQ(run_lua(state, "return coroutine.wrap(function() return pcall(probe) end)()"), "true|Api Probe");

    // The count comes first: arguments that would fail their own checks are not read.
    EXPECT_EQ(run_lua(state, "return pcall(probe, 1, 2)"), "false|Invalid number of arguments in function test.probe.");
    // Either table would fail luaL_checkinteger, yet the count's text is what comes back.
    EXPECT_EQ(run_lua(state, "return pcall(probe, {}, {})"),
              "false|Invalid number of arguments in function test.probe.");
    // A single table passes the count and reaches the argument check. The test looks for the start
    // of Lua's message instead of comparing all of it.
    EXPECT_EQ(run_lua(state, "return select(2, pcall(probe, {})):match('bad argument') ~= nil"), "true");
}

// A coroutine is a thread of the plugin's state: everything that the script does from one is its
// plugin's doing, as from the main thread.
TEST_F(LuaApi, FromACoroutineTheApiFindsThePluginOfTheState) {
    LuaPlugin &plugin = listed(metadata_script);
    // The coroutine is resumed twice: the first run stops at the yield and gives "true", the
    // second finishes and gives "true true". One listener is removed after the yield, which shows
    // that its handle outlasts the pause. The amounts 1, 100 and 1000 differ so that the sum in
    // calls tells which listeners ran.
    EXPECT_EQ(run_lua(plugin.state(), R"(
        calls = 0
        local results = {}
        local co = coroutine.create(function()
            local kept = Vornelt.event.tick.subscribe(function() calls = calls + 1 end, 'default')
            local removed = Vornelt.event.tick.subscribe(function() calls = calls + 100 end, 'default')
            coroutine.yield()
            removed:remove()
            Vornelt.event.frame.subscribe(function() calls = calls + 1000 end, 'lowest')
            Vornelt.event.frame.removeAllListeners()
            return kept._handle ~= nil
        end)
        results[#results + 1] = tostring(coroutine.resume(co))
        local ok, kept = coroutine.resume(co)
        results[#results + 1] = tostring(ok) .. ' ' .. tostring(kept)
        return table.concat(results, ','))"),
              "true,true true");
    TickEvent tick(EVENT_TIME_BEFORE, {33, 1});
    // Runs the kept listener. If remove() had failed inside the coroutine, calls would be 101.
    EventHandler<TickEvent>::dispatch(tick);
    FrameEvent frame(EVENT_TIME_BEFORE);
    // If removeAllListeners had missed the frame listener, this would add 1000.
    EventHandler<FrameEvent>::dispatch(frame);
    EXPECT_EQ(run_lua(plugin.state(), "return calls"), "1") << "the kept listener alone";

    // One function of each table, with a count that lets none of them run: each answers with its own text.
    const std::pair<const char *, const char *> calls[] = {
        {"Vornelt.logger.createLogger, {}", "bad argument #1 to '?' (string expected, got table)"},
        {"Vornelt.command.registerCommand", "Invalid number of arguments in function command.register_command."},
        {"Vornelt.output.getGenericFont", "Invalid number of arguments in function output.get_generic_font."},
        {"Vornelt.features.importTagsFromMap",
         "Invalid number of arguments in vornelt function features.import_tags_from_map."},
        {"Engine.core.getTickCount, 1", "Invalid number of arguments in function engine.get_tick_count."},
        {"Engine.map.getMapList, 1", "Invalid number of arguments in function engine.get_map_list."},
        {"Engine.tag.getTag", "Invalid number of arguments in function engine.get_tag_entry."},
        {"Engine.netgame.getServerType, 1", "Invalid number of arguments in function engine.get_server_type."},
        {"Engine.gameState.getObject", "Invalid number of arguments in function engine.get_object."},
        {"Engine.renderer.getResolution, 1", "Invalid number of arguments in function engine.get_resolution."},
        {"Engine.userInterface.findWidget", "Invalid number of arguments in function engine.find_widget."},
    };
    // Each entry is pasted behind "pcall(", so "Engine.map.getMapList, 1" becomes
    // pcall(Engine.map.getMapList, 1) and the text after the comma forms the arguments.
    for(const auto &[call, error] : calls) {
        EXPECT_EQ(
            run_lua(plugin.state(), std::string("return coroutine.wrap(function() return pcall(") + call + ") end)()"),
            std::string("false|") + error)
            << call;
    }
    // A logger made from a coroutine is the plugin's, and so are its functions there.
    EXPECT_EQ(run_lua(plugin.state(), "return coroutine.wrap(function() "
                                      "    local logger = Vornelt.logger.createLogger('from a coroutine') "
                                      "    return pcall(logger.info) end)()"),
              "false|Invalid number of arguments for logger print function.");
}

TEST_F(LuaApi, EveryEngineFunctionFindsItsPluginThenCountsItsArguments) {
    // From a state that is no listed plugin's, every function refuses before it looks at its arguments.
    auto unlisted = std::make_unique<LuaPlugin>(write_plugin_file("unlisted.lua", metadata_script));
    // Two numbers are a wrong count for many of these functions, and still each has to answer
    // "Unknown plugin.", which proves that the lookup precedes the count. The total guards against
    // a loop over too few functions: 3 core, 8 gameState, 2 map, 3 netgame, 1 renderer, 2 tag and
    // 13 userInterface make 32. A new engine function changes both numbers.
    EXPECT_EQ(run_lua(unlisted->state(), R"(
        local refused, total = 0, 0
        for _, functions in pairs(Engine) do
            for _, f in pairs(functions) do
                total = total + 1
                local ok, error = pcall(f, 1, 2)
                refused = refused + ((not ok and error == 'Unknown plugin.') and 1 or 0)
            end
        end
        return refused, total)"),
              "32|32");

    // A wrong count raises the function's own text, even where the arguments given would not be valid.
    LuaPlugin &plugin = listed(metadata_script);
    // The call is a function path below Engine with its arguments after a comma. The error is the
    // complete text, which often names the function differently than Lua does.
    struct Case {
        const char *call;
        const char *error;
    };
    // Where a function takes a range of counts, rows can test both ends: getTag is refused with no
    // argument and with three.
    const Case cases[] = {
        {"core.consolePrint", "Invalid number of arguments in function engine.console.printf."},
        {"core.getTickCount, 1", "Invalid number of arguments in function engine.get_tick_count."},
        {"core.getEngineEdition, {}", "Invalid number of arguments in function engine.get_engine_edition."},
        {"map.getCurrentMapHeader, 1", "Invalid number of arguments in function engine.get_current_map_header."},
        {"map.getMapList, 1", "Invalid number of arguments in function engine.get_map_list."},
        {"tag.getTagDataHeader, 1", "Invalid number of arguments in function engine.get_tag_data_header."},
        {"tag.getTag", "Invalid number of arguments in function engine.get_tag_entry."},
        {"tag.getTag, 'a', 'biped', 3", "Invalid number of arguments in function engine.get_tag_entry."},
        {"netgame.getServerType, 1", "Invalid number of arguments in function engine.get_server_type."},
        {"netgame.getServerGametype, 1", "Invalid number of arguments in function engine.get_server_gametype."},
        {"netgame.currentGameIsTeam, 1", "Invalid number of arguments in function engine.current_game_is_team."},
        {"renderer.getResolution, 1", "Invalid number of arguments in function engine.get_resolution."},
        {"gameState.getObject", "Invalid number of arguments in function engine.get_object."},
        {"gameState.getObject, 1, 'biped', 3", "Invalid number of arguments in function engine.get_object."},
        {"gameState.createObject, 1, nil", "Invalid number of arguments in function engine.create_object."},
        {"gameState.createObject, 1, nil, {x = 0, y = 0, z = 0}, 0",
         "Invalid number of arguments in function engine.create_object."},
        {"gameState.deleteObject", "Invalid number of arguments in function engine.delete_object."},
        {"gameState.deleteObject, 1, 2", "Invalid number of arguments in function engine.delete_object."},
        {"gameState.unitEnterVehicle, 1, 2", "invalid number of arguments in vornelt unit_enter_vehicle"},
        {"gameState.getPlayer, 1, 2", "invalid number of arguments in vornelt get_player"},
        {"gameState.getPlayerByRconHandle", "invalid number of arguments in vornelt get_player_by_rcon_handle"},
        {"gameState.getCameraType, 1", "Invalid number of arguments in function engine.get_camera_type."},
        {"gameState.getCameraData, 1", "Invalid number of arguments in function engine.get_camera_data."},
        {"userInterface.findWidget", "Invalid number of arguments in function engine.find_widget."},
        {"userInterface.findWidgets, 1, 2, 3", "Invalid number of arguments in function engine.find_widgets."},
        {"userInterface.openWidget", "Invalid number of arguments in function engine.open_widget."},
        {"userInterface.closeWidget, 1", "Invalid number of arguments in function engine.close_widget."},
        {"userInterface.replaceWidget, {}", "Invalid number of arguments in function engine.replace_widget."},
        {"userInterface.reloadWidget", "Invalid number of arguments in function engine.reload_widget."},
        {"userInterface.focusWidget, {}, {}", "Invalid number of arguments in function engine.focus_widget."},
        {"userInterface.openPauseMenu, 1", "Invalid number of arguments in function engine.open_pause_menu."},
        {"userInterface.getHudGlobals, 1", "Invalid number of arguments in function engine.get_hud_globals."},
        {"userInterface.getBitmapSpriteResolution, {}, 0",
         "Invalid number of arguments in function engine.get_bitmap_sprite_resolution."},
        {"userInterface.drawHudMessageSprite, {}, 0, 0",
         "Invalid number of arguments in function engine.draw_hud_message_sprite."},
        {"userInterface.drawHudMessageSprite, {}, 0, 0, 1, 2, 3",
         "Invalid number of arguments in function engine.draw_hud_message_sprite."},
        {"userInterface.playSound", "Invalid number of arguments in function engine.play_sound."},
        {"userInterface.getSoundPermutationSamplesDuration",
         "Invalid number of arguments in function engine.get_sound_permutation_samples_duration."},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.call);
        // The row "tag.getTag, 'a', 'biped', 3" runs as pcall(Engine.tag.getTag, 'a', 'biped', 3).
        // The leading "false|" is pcall's own first result.
        EXPECT_EQ(run_lua(plugin.state(), std::string("return pcall(Engine.") + c.call + ")"),
                  std::string("false|") + c.error);
    }
}

TEST_F(LuaApi, AFunctionsTableIsAddedToTheTableOnTop) {
    LuaPlugin &plugin = listed(metadata_script);
    lua_State *state = plugin.state();
    // The pair of null pointers ends the list, as Lua expects of luaL_Reg arrays.
    static const luaL_Reg functions[] = {{"first", probe}, {"second", probe}, {nullptr, nullptr}};
    lua_newtable(state);
    // The new table becomes the field "probes" of the one on top, and the receiver stays there as
    // the single stack entry.
    Vornelt::Plugins::lua_create_functions_table(state, "probes", functions);
    EXPECT_EQ(lua_gettop(state), 1);
    // Pops the receiver, so the stack is empty again before the script runs.
    lua_setglobal(state, "holder");
    // Native functions without upvalues are equal when they share a C function, so first == second
    // also shows that no upvalue was attached. The final call shows that the preamble works for
    // functions added this way.
    EXPECT_EQ(run_lua(state, "local n = 0 for _ in pairs(holder.probes) do n = n + 1 end "
                             "return n, holder.probes.first == holder.probes.second, holder.probes.second()"),
              "2|true|Api Probe");
}

} // namespace
