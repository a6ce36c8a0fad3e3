// The example plugins of examples/plugins/ in the stand-in game, installed as scripts/run installs
// them and driven by the demo scenario: Console Guard as this build makes it, and as a plugin author
// makes it out of tree against the plugin kit (the fixture test sdk_console_guard).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

namespace {

const fs::path source_directory = VORNELT_SOURCE_DIRECTORY;
const fs::path kit_console_guard = VORNELT_KIT_CONSOLE_GUARD;

bool has_line(const std::string &text, const std::string &line) {
    return text.find(line) != std::string::npos;
}

} // namespace

class ExamplePlugins : public testing::TestWithParam<bool> {};

TEST_P(ExamplePlugins, TheDemoRunsBothPlugins) {
    const auto game = fresh_test_directory(GetParam() ? "_kit" : "_build");
    const auto plugins = game / "vornelt" / "plugins";
    fs::create_directories(plugins);
    fs::copy_file(source_directory / "examples" / "plugins" / "greeter" / "greeter.lua", plugins / "greeter.lua");
    fs::copy_file(GetParam() ? kit_console_guard : binary_directory() / "console_guard.dll",
                  plugins / "console_guard.dll");

    auto run = run_standin({.script = read_text_file(source_directory / "examples" / "scenarios" / "demo.txt"),
                            .maps = {"bloodgulch"},
                            .game_directory = game,
                            .keep_game_directory = true});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    const std::string log = run.log();
    EXPECT_TRUE(has_line(log, "DEBUG [Vornelt] Plugin Console Guard initialized successfully.")) << log;
    EXPECT_TRUE(has_line(log, "DEBUG [Vornelt] Plugin Greeter initialized successfully.")) << log;

    // Greeter: its log in its data directory, its console commands with arguments, its tick listener, and a
    // weapon tag of the map read through its tag data and changed there.
    const std::string greeter = read_text_file(plugins / "lua_Greeter" / "greeter.log");
    for(const char *line :
        {"INFO [Greeter] Greeter initialised", "INFO [Greeter] Greeter loaded", "INFO [Greeter] Hello, world! (1/2)",
         "INFO [Greeter] Hello, world! (2/2)", "INFO [Greeter] 30 ticks so far (game tick 30)",
         "INFO [Greeter] weapons\\pistol\\pistol: \"pistol\", 1 zoom levels from 1.0x to 2.0x, 1 magazine(s), secondary "
         "trigger weapon_secondary_trigger_mode_normal",
         "INFO [Greeter] weapons\\pistol\\pistol: \"pistol\", 2 zoom levels from 1.0x to 2.0x, 1 magazine(s), secondary "
         "trigger weapon_secondary_trigger_mode_normal"}) {
        EXPECT_TRUE(has_line(greeter, line)) << line << "\n" << greeter;
    }
    // Console Guard: the lines it refuses never reach the game's interpreter.
    const std::string guard = read_text_file(plugins / "Console Guard" / "guard.log");
    for(const char *line :
        {"INFO [Console Guard] Console Guard initialised", "INFO [Console Guard] Console Guard loaded",
         "WARN [Console Guard] Refused the console line \"frobnicate\"",
         "WARN [Console Guard] Refused the console line \"xyzzy now\"",
         "INFO [Console Guard] 33 ticks seen; blocked words: frobnicate, xyzzy"}) {
        EXPECT_TRUE(has_line(guard, line)) << line << "\n" << guard;
    }
    EXPECT_FALSE(run.transcript_has("Requested function")) << run.transcript;
    EXPECT_TRUE(run.transcript_has("still here")) << run.transcript;
    EXPECT_TRUE(run.transcript_has("map bloodgulch loaded: 12 tags")) << run.transcript;
    // The scene that the game builds on the map.
    for(const char *line : {
            "object 0xE1740000 created: biped \"characters\\cyborg_mp\\cyborg_mp\" at (0.00, 0.00, 0.50)",
            "object 0xE1750001 created: vehicle \"vehicles\\warthog\\mp_warthog\" at (4.00, 1.00, 0.50)",
            "player 0xEC700000 \"Chief\" spawned with object 0xE1740000 (the local player)",
            "camera moved to (0.00, -3.00, 1.50)",
            "object 0xE1770003: weapon \"weapons\\pistol\\pistol\" at (1.00, -1.50, 0.20), health 1.00, parent "
            "0xFFFFFFFF, seat -1",
            "game paused", "game unpaused"}) {
        EXPECT_TRUE(run.transcript_has(line)) << line << "\n" << run.transcript;
    }
    // The plugins' loggers echo in the game's console.
    EXPECT_TRUE(run.transcript_has("[Greeter] Hello, world! (1/2)")) << run.transcript;
}

INSTANTIATE_TEST_SUITE_P(BuiltHereAndWithTheKit, ExamplePlugins, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Kit" : "Build"; });
