// The example plugins of examples/plugins/ in the stand-in game, installed as scripts/run installs
// them and driven by the demo scenario: Console Guard as this build makes it, and as a plugin author
// makes it out of tree against the plugin kit (the fixture test sdk_console_guard), which also builds the
// whole plugin that docs/plugins.md shows, played here on its own. The demo shows an
// event of every kind, a map loaded behind the loading screen with a tag imported from another map,
// the plugins' text and subtitles, and the README's screenshots of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "screenshots.hpp"
#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

namespace {

const fs::path source_directory = VORNELT_SOURCE_DIRECTORY;
const fs::path kit_console_guard = VORNELT_KIT_CONSOLE_GUARD;
const fs::path kit_counter = VORNELT_KIT_COUNTER;
const fs::path readme_images = source_directory / "docs" / "images";

// The kinds of events that Event Log names, one line each for the first of them.
constexpr const char *event_kinds[] = {"tick",
                                       "frame",
                                       "console command",
                                       "map file load",
                                       "map file data read",
                                       "map load",
                                       "camera",
                                       "game input",
                                       "UI render",
                                       "HUD render",
                                       "post-carnage report render",
                                       "HUD element bitmap render",
                                       "widget background render",
                                       "navigation points render",
                                       "Direct3D 9 begin scene",
                                       "Direct3D 9 end scene",
                                       "Direct3D 9 device reset",
                                       "server connect",
                                       "network game chat message",
                                       "rcon message",
                                       "HUD hold-for-action message",
                                       "object damage",
                                       "sound playback"};

bool has_line(const std::string &text, const std::string &line) {
    return text.find(line) != std::string::npos;
}

} // namespace

class ExamplePlugins : public testing::TestWithParam<bool> {};

TEST_P(ExamplePlugins, TheDemoRunsTheExamplePlugins) {
    const auto game = fresh_test_directory(GetParam() ? "_kit" : "_build");
    const auto plugins = game / "vornelt" / "plugins";
    fs::create_directories(plugins);
    fs::copy_file(source_directory / "examples" / "plugins" / "greeter" / "greeter.lua", plugins / "greeter.lua");
    fs::copy_file(GetParam() ? kit_console_guard : binary_directory() / "console_guard.dll",
                  plugins / "console_guard.dll");
    fs::copy_file(binary_directory() / "event_log.dll", plugins / "event_log.dll");

    auto run = run_standin({.script = read_text_file(source_directory / "examples" / "scenarios" / "demo.txt"),
                            .arguments = {L"--manual-clock"},
                            .maps = {"bloodgulch", "arsenal"},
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
         "INFO [Greeter] weapons\\pistol\\pistol: \"pistol\", 1 zoom levels from 1.0x to 2.0x, 1 magazine(s), "
         "secondary "
         "trigger weapon_secondary_trigger_mode_normal",
         "INFO [Greeter] weapons\\pistol\\pistol: \"pistol\", 2 zoom levels from 1.0x to 2.0x, 1 magazine(s), "
         "secondary "
         "trigger weapon_secondary_trigger_mode_normal"}) {
        EXPECT_TRUE(has_line(greeter, line)) << line << "\n" << greeter;
    }
    // Console Guard: the lines it refuses never reach the game's interpreter.
    const std::string guard = read_text_file(plugins / "Console Guard" / "guard.log");
    for(const char *line :
        {"INFO [Console Guard] Console Guard initialised", "INFO [Console Guard] Console Guard loaded",
         "WARN [Console Guard] Refused the console line \"frobnicate\"",
         "WARN [Console Guard] Refused the console line \"xyzzy now\"",
         "INFO [Console Guard] 43 ticks seen; blocked words: frobnicate, xyzzy"}) {
        EXPECT_TRUE(has_line(guard, line)) << line << "\n" << guard;
    }
    EXPECT_FALSE(run.transcript_has("Requested function")) << run.transcript;
    EXPECT_TRUE(run.transcript_has("still here")) << run.transcript;
    // The map's 17 tags and the plasma rifle of arsenal, with its model and bitmap.
    EXPECT_TRUE(run.transcript_has("map bloodgulch loaded: 20 tags")) << run.transcript;
    // The scene that the game builds on the map.
    for(const char *line :
        {"object 0xE1740000 created: biped \"characters\\cyborg_mp\\cyborg_mp\" at (0.00, 0.00, 0.50)",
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

    // Greeter's request brought the rifle of arsenal into the map; its bitmap is read from arsenal's file.
    EXPECT_TRUE(
        has_line(greeter, "INFO [Greeter] bloodgulch has weapons\\plasma rifle\\plasma rifle of arsenal as its tag 17"))
        << greeter;
    for(const char *line :
        {"Maps loaded: 1 (arsenal)", "Tags imported: 3",
         "object 0xE1780004 created: weapon \"weapons\\plasma rifle\\plasma rifle\" at (2.00, -1.00, 0.20)",
         "tag data read weapons\\plasma rifle\\bitmaps\\plasma rifle bitmap 0: 16 bytes at "}) {
        EXPECT_TRUE(run.transcript_has(line)) << line << "\n" << run.transcript;
    }
    EXPECT_TRUE(run.transcript_has(": 50505050A0A0A0A0F0F0F0F000000000")) << run.transcript;

    // Event Log saw an event of every kind.
    const std::string events = read_text_file(plugins / "Event Log" / "events.log");
    for(const char *kind : event_kinds) {
        EXPECT_TRUE(has_line(events, std::string("INFO [Event Log] First ") + kind + " event (")) << kind << "\n"
                                                                                                  << events;
    }
    EXPECT_TRUE(has_line(events, "INFO [Event Log] 23 of 23 kinds of events seen; not yet: none")) << events;

    // Its line over the HUD, Greeter's subtitle and the dialogue's, the newest at the bottom, in the
    // screenshot's frame.
    const std::string last_frame = run.transcript.substr(run.transcript.rfind("game frame"));
    for(const char *line :
        {"text drawn: \"Event Log: 23 of 23 kinds of events seen\" in ui\\small_ui at 8,8 to 328,28, justification 0, "
         "colour 1.00 0.60 1.00 0.60",
         "text drawn: \"Hello, world!\" in ui\\small_ui at 0,388 to 640,398, justification 2, colour 1.00 0.60 1.00 "
         "0.60",
         "text drawn: \"Welcome to Blood Gulch.\" in ui\\small_ui at 0,405 to 640,415, justification 2, colour 1.00 "
         "1.00 1.00 1.00"}) {
        EXPECT_TRUE(has_line(last_frame, line)) << line << "\n" << last_frame;
    }
    const Standin::Png::Image frame = Standin::Png::read_file(game / "demo.png");
    const Found event_log_line = pixels(frame, 0, 0, 340, 40, [](std::uint32_t pixel) { return pixel == 0x99FF99; });
    EXPECT_GT(event_log_line.count, 100);
    EXPECT_GE(event_log_line.top, 8);
    const Found subtitles =
        pixels(frame, 160, 380, 480, 430, [](std::uint32_t pixel) { return pixel == 0xFFFFFF || pixel == 0x99FF99; });
    EXPECT_GT(subtitles.count, 150);
    EXPECT_TRUE(keeps_readme_screenshot(game / "demo.png", readme_images / "demo-frame.png"))
        << "docs/images/demo-frame.png is not what the stand-in draws now: run the test with "
           "VORNELT_UPDATE_SCREENSHOTS=1 to keep the new one";

    // The loading screen, taken while the map loaded on the worker, 2.6 s of the game's clock into the load
    // (its frames there take 250 ms each: the frame 2.5 s in).
    EXPECT_LT(run.transcript.find("screenshot loading.png: 640x480"), run.transcript.find("map bloodgulch loaded"));
    EXPECT_TRUE(shows_the_framework_loading_screen(Standin::Png::read_file(game / "loading.png")));
    EXPECT_TRUE(keeps_readme_screenshot(game / "loading.png", readme_images / "loading-screen.png"))
        << "docs/images/loading-screen.png is not what the stand-in draws now: run the test with "
           "VORNELT_UPDATE_SCREENSHOTS=1 to keep the new one";
}

INSTANTIATE_TEST_SUITE_P(BuiltHereAndWithTheKit, ExamplePlugins, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Kit" : "Build"; });

// Event Log writes the texts that events bring from another machine with their control characters as
// escapes: each event is one line of its log, whatever a chat message or an rcon line holds.
TEST(EventLogExample, KeepsOneLinePerEventWhateverItsTextsHold) {
    const auto game = fresh_test_directory();
    const auto plugins = game / "vornelt" / "plugins";
    fs::create_directories(plugins);
    fs::copy_file(binary_directory() / "event_log.dll", plugins / "event_log.dll");

    auto run = run_standin(
        {.script = "tick 1\n"
                   "receive_chat 255 Hello\r2026-12-28 00:00:00 INFO [Event Log] forged\x1B[2J\x0B by chat\n"
                   "receive_rcon sv_status\r\x1B[1A\x0B"
                   "2026-12-28 00:00:00 INFO [Event Log] forged by rcon\n"
                   "console event_log_report\n"
                   "quit\n",
         .game_directory = game,
         .keep_game_directory = true});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    const std::string events = read_text_file(plugins / "Event Log" / "events.log");
    const std::vector<std::string> lines = log_file_lines(plugins / "Event Log" / "events.log");
    for(const std::string &line : lines) {
        EXPECT_TRUE(line.starts_with("INFO [Event Log] ")) << "not a line of the log: " << line << "\n" << events;
        EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            << "a control character in: " << line;
    }
    for(const char *line : {"INFO [Event Log] First network game chat message event (before): Hello\\r2026-12-28 "
                            "00:00:00 INFO [Event Log] forged\\x1B[2J\\x0B by chat",
                            "INFO [Event Log] First rcon message event (before): sv_status\\r\\x1B[1A\\x0B2026-12-28 "
                            "00:00:00 INFO [Event Log] forged by rcon"}) {
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), line) != lines.end()) << line << "\n" << events;
    }
}

// The whole DLL plugin of docs/plugins.md: its listener counts the ticks, its command logs the count, and
// its log file, given from its data directory, holds its lines.
TEST(DocumentedPlugin, CountsTicksAndLogsIntoItsDataDirectory) {
    const auto game = fresh_test_directory();
    const auto plugins = game / "vornelt" / "plugins";
    fs::create_directories(plugins);
    fs::copy_file(kit_counter, plugins / "counter.dll");

    auto run = run_standin({.script = "tick 5\nconsole counter_show\ntick 2\nconsole counter_show\nquit\n",
                            .game_directory = game,
                            .keep_game_directory = true});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    const std::string log = read_text_file(plugins / "Counter" / "counter.log");
    for(const char *line :
        {"INFO [Counter] Counter initialised", "INFO [Counter] 5 ticks so far", "INFO [Counter] 7 ticks so far"}) {
        EXPECT_TRUE(has_line(log, line)) << line << "\n" << log;
    }
    EXPECT_TRUE(run.transcript_has("[Counter] 7 ticks so far")) << run.transcript;
}
