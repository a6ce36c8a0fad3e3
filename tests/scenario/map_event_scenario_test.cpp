// The map load and map file load events in both stand-in builds with the real vornelt.dll, for each
// value of the setting "loading_screen.enable": only a present false makes the map load event hook the
// game's map loading (on the client; the dedicated server lacks its sites); otherwise the client's
// loading screen raises it around its loading of the map. A Lua plugin hears both.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

namespace {

constexpr const char *map_probe_script = R"(
function PluginMetadata()
    return {name = 'Maps', author = 'Tests', version = '1.0.0', targetApi = '1.0.0', reloadable = false}
end
function PluginInit()
    local log = Vornelt.logger.createLogger('Maps')
    log:setFile('maps.log')
    Vornelt.event.mapLoad.subscribe(function(event)
        log:info('mapLoad {} {}', event.time, event.args.mapName)
    end, 'default')
    Vornelt.event.mapFileLoad.subscribe(function(event)
        log:info('mapFileLoad {} {} {}', event.time, event.args.mapName, event.args.mapFile)
    end, 'default')
    return true
end
)";

struct Case {
    const char *name;
    Side side;
    const char *settings; // the main settings file; null: none
    bool premod;          // another mod's jump at the map file load site
    bool loading_screen;  // the client's loading screen is set up (and raises the map load event)
    bool map_load_raised; // by the loading screen or the event's own hooks
    bool map_load_toggle;
    bool missing_signatures_logged;
};

const Case cases[] = {
    {"client_setting_absent", Side::client, nullptr, false, true, true, true, false},
    {"client_setting_true", Side::client, R"({"loading_screen": {"enable": true}})", false, true, true, true, false},
    // Not booleans: as if absent, and start-up goes on.
    {"client_setting_a_text", Side::client, R"({"loading_screen": {"enable": "false"}})", false, true, true, true,
     false},
    {"client_setting_null", Side::client, R"({"loading_screen": {"enable": null}})", false, true, true, true, false},
    {"client_setting_false", Side::client, R"({"loading_screen": {"enable": false}})", true, false, true, true, false},
    {"server_setting_absent", Side::server, nullptr, false, false, false, true, false},
    {"server_setting_false", Side::server, R"({"loading_screen": {"enable": false}})", true, false, false, false, true},
};

class MapEventScenario : public testing::TestWithParam<Case> {};

TEST_P(MapEventScenario, TheSettingDecidesWhoRaisesTheMapLoadEvent) {
    const Case &c = GetParam();
    const fs::path game = fresh_test_directory(std::string("_") + c.name);
    write_framework_file(game, "plugins/maps.lua", map_probe_script);
    if(c.settings != nullptr) {
        write_framework_file(game, "config/settings.json", c.settings);
    }
    std::vector<std::wstring> arguments;
    if(c.premod) {
        arguments = {L"--premod", L"map_load_path"};
    }
    const auto run = run_standin({.side = c.side,
                                  .script = "console vornelt_debug_map_load_event 1\n"
                                            "console vornelt_debug_map_file_load_event 1\n"
                                            "console vornelt_test_loading_screen\n"
                                            "map levels\\test\\beavercreek\\beavercreek\n"
                                            "quit\n",
                                  .arguments = arguments,
                                  .maps = {"beavercreek"},
                                  .game_directory = game,
                                  .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript << run.log();
    const std::string log = run.log();
    EXPECT_NE(log.find("initialized successfully!"), std::string::npos) << log;
    EXPECT_TRUE(run.transcript_has("map beavercreek loaded: 8 tags")) << run.transcript;
    EXPECT_EQ(run.transcript_has("premod map_load_path: a map file"), c.premod) << run.transcript;

    EXPECT_EQ(log.find("ERROR [Vornelt] Failed to find map load event signatures") != std::string::npos,
              c.missing_signatures_logged)
        << log;
    EXPECT_EQ(log.find("INFO [Vornelt] debug_map_load_event: true") != std::string::npos, c.map_load_toggle) << log;
    EXPECT_EQ(run.transcript_has("Requested function \"vornelt_debug_map_load_event 1\" does not exist."),
              !c.map_load_toggle)
        << run.transcript;

    EXPECT_EQ(run.transcript_has("Requested function \"vornelt_test_loading_screen\" does not exist."),
              !c.loading_screen)
        << run.transcript;

    std::vector<std::string> debug_lines;
    for(const std::string &line : lines_of(log)) {
        if(line.find("DEBUG [Vornelt] Map ") != std::string::npos) {
            debug_lines.push_back(line.substr(line.find("Map ")));
        }
    }
    std::vector<std::string> expected_debug = {
        "Map file load event (before): map name: beavercreek, map path: maps\\beavercreek.map"};
    std::vector<std::string> expected_plugin = {"INFO [Maps] mapFileLoad before beavercreek maps\\beavercreek.map"};
    if(c.map_load_raised) {
        // The name as the game passes it to its map loading, a path longer than the game's map name fields.
        const std::string name = "levels\\test\\beavercreek\\beavercreek";
        expected_debug.insert(expected_debug.begin(), "Map load event (before): map name: " + name);
        expected_debug.push_back("Map load event (after): map name: " + name);
        expected_plugin.insert(expected_plugin.begin(), "INFO [Maps] mapLoad before " + name);
        expected_plugin.push_back("INFO [Maps] mapLoad after " + name);
    }
    EXPECT_EQ(debug_lines, expected_debug) << log;
    EXPECT_EQ(log_file_lines(game / "vornelt" / "plugins" / "lua_Maps" / "maps.log"), expected_plugin);
}

INSTANTIATE_TEST_SUITE_P(Settings, MapEventScenario, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
