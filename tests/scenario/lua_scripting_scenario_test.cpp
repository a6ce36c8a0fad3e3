// Lua plugins in the stand-in game with the real vornelt.dll: a tick listener at the priority highest
// on the first tick, and a console command typed in the game's console, on both sides.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

namespace {

// Logs into its data directory (appending, so a second run adds to the first) the first tick it sees,
// its load, and every run of its command "remember", whose arguments are saved (autosave).
constexpr const char *probe_script = R"(
function PluginMetadata()
    return {name = 'Probe', author = 'Tests', version = '1.0.0', targetApi = '1.0.0', reloadable = false}
end
local log
function PluginInit()
    log = Vornelt.logger.createLogger('Probe')
    log:setFile('probe.log')
    log:info('init')
    Vornelt.event.tick.subscribe(function(event)
        if not seen then
            seen = true
            log:info('first tick {} {}, loaded: {}', event.args.tickCount, event.time, loaded == true)
        end
    end, 'highest')
    Vornelt.command.registerCommand('remember', 'probe', 'Remembers a word.', '<word>', true, 1, 1, true, false,
        function(arguments) log:info('remember {}', arguments[1]) return true end)
    return true
end
function PluginLoad()
    loaded = true
    log:info('load')
end
)";

class LuaScriptingInTheGame : public testing::TestWithParam<Side> {};

TEST_P(LuaScriptingInTheGame, ATickListenerAndAConsoleCommandOfALuaPlugin) {
    const auto game = fresh_test_directory(std::string("_") + side_name(GetParam()));
    const auto plugins = game / "vornelt" / "plugins";
    fs::create_directories(plugins);
    std::ofstream(plugins / "probe.lua", std::ios::binary) << probe_script;
    const auto probe_log = plugins / "lua_Probe" / "probe.log";

    auto first = run_standin({.side = GetParam(),
                              .script = "tick 2\nconsole probe_remember hello\nquit\n",
                              .game_directory = game,
                              .keep_game_directory = true});
    EXPECT_EQ(first.exit_code, 0) << first.transcript;
    // The listener at the highest priority was added while the plugins were initialised, before the
    // loader of the first tick: it runs ahead of the load.
    EXPECT_EQ(log_file_lines(probe_log),
              (std::vector<std::string>{"INFO [Probe] init", "INFO [Probe] first tick 0 before, loaded: false",
                                        "INFO [Probe] load", "INFO [Probe] remember hello"}))
        << first.log();
    EXPECT_FALSE(first.transcript_has("Requested function \"probe_remember")) << first.transcript;

    // Lua commands are never replayed: the next start runs the plugin, not its command.
    auto second = run_standin(
        {.side = GetParam(), .script = "tick 1\nquit\n", .game_directory = game, .keep_game_directory = true});
    EXPECT_EQ(second.exit_code, 0) << second.transcript;
    const auto messages = log_file_lines(probe_log);
    ASSERT_EQ(messages.size(), 7u) << second.log();
    EXPECT_EQ(std::vector<std::string>(messages.begin() + 4, messages.end()),
              (std::vector<std::string>{"INFO [Probe] init", "INFO [Probe] first tick 0 before, loaded: false",
                                        "INFO [Probe] load"}));
}

INSTANTIATE_TEST_SUITE_P(BothSides, LuaScriptingInTheGame, testing::ValuesIn(both_sides),
                         [](const testing::TestParamInfo<Side> &info) { return side_name(info.param); });

} // namespace
