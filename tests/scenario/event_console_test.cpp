// The two roads through the game, in both stand-in builds with the real vornelt.dll: a game tick
// reaching the framework's listeners, and a line typed in the game's console running a registered
// command; with and without other mods' patches at the sites.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "standin_runner.hpp"

using namespace VorneltTest;

namespace {

struct TickLine {
    std::string time;
    unsigned delta_time_ms;
    unsigned tick_count;
};

/// The debug lines of the tick event in the log, in order.
std::vector<TickLine> tick_lines(const std::string &log) {
    std::vector<TickLine> lines;
    std::istringstream stream(log);
    for(std::string line; std::getline(stream, line);) {
        const auto at = line.find("DEBUG [Vornelt] Tick event (");
        if(at == std::string::npos) {
            continue;
        }
        char time[8] = {};
        TickLine parsed{};
        if(std::sscanf(line.c_str() + at, "DEBUG [Vornelt] Tick event (%7[a-z]): delta time: %u, tick count: %u", time,
                       &parsed.delta_time_ms, &parsed.tick_count) == 3) {
            parsed.time = time;
            lines.push_back(parsed);
        }
    }
    return lines;
}

std::size_t occurrences(const std::string &text, const std::string &what) {
    std::size_t count = 0;
    for(auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

/// N ticks from the first of the process: pairs in order with the game's count; the deltas 0, 0,
/// 0, then the game's 33 ms (on its clock, moved by hand), which the next "before" repeats.
void expect_first_ticks(const std::string &log, unsigned ticks) {
    const auto lines = tick_lines(log);
    ASSERT_EQ(lines.size(), 2 * ticks) << log;
    for(unsigned tick = 0; tick < ticks; ++tick) {
        const TickLine &before = lines[2 * tick];
        const TickLine &after = lines[2 * tick + 1];
        EXPECT_EQ(before.time, "before");
        EXPECT_EQ(after.time, "after");
        EXPECT_EQ(before.tick_count, tick);
        EXPECT_EQ(after.tick_count, tick + 1);
        if(tick == 0) {
            EXPECT_EQ(before.delta_time_ms, 0U);
            EXPECT_EQ(after.delta_time_ms, 0U);
        }
        else {
            EXPECT_EQ(before.delta_time_ms, lines[2 * tick - 1].delta_time_ms);
            EXPECT_EQ(after.delta_time_ms, 33U) << tick;
        }
    }
}

const std::string white = "console a=1.00 r=1.00 g=1.00 b=1.00: ";
const std::string unknown = "console a=1.00 r=1.00 g=0.25 b=0.25: Requested function ";
const std::string completion = "console a=1.00 r=0.70 g=0.70 b=0.70: ";

class EventsAndConsole : public testing::TestWithParam<Side> {};

TEST_P(EventsAndConsole, TicksReachTheListenersAndConsoleLinesRunCommands) {
    const auto directory = fresh_test_directory(side_name(GetParam()));
    // A plugin, which the plugin loader loads on the first tick.
    std::filesystem::create_directories(directory / "vornelt" / "plugins");
    std::ofstream(directory / "vornelt" / "plugins" / "first_tick.lua")
        << "function PluginMetadata() return {name = 'First Tick', author = 'Tests', version = '1.0.0', "
           "targetApi = '1.0.0', reloadable = false} end\n"
           "function PluginInit() return true end\n";
    auto run = run_standin({.side = GetParam(),
                            .script = "console vornelt_debug_tick_event 1\n"
                                      "tick 3\n"
                                      "console vornelt_debug_network_game_chat_message_event 1\n"
                                      "console vornelt_version\n"
                                      "console frobnicate\n"
                                      "console VORNELT_VERSION\n"
                                      "help vornelt_debug_tick_event\n"
                                      "help vornelt_version\n"
                                      "tab vornelt_v\n",
                            .arguments = {L"--manual-clock"},
                            .game_directory = directory,
                            .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    const std::string log = run.log();
    expect_first_ticks(log, 3);
    EXPECT_TRUE(run.transcript_has("game tick 3")) << run.transcript;

    // The first-tick listeners ran once each, in their order: the plugin loader and start-up's own
    // (client only) at the priority highest, then the deferred installer, which registered the chat
    // message event's toggle.
    std::vector<std::string> first_tick = {"INFO [Vornelt] Loading plugin first_tick.lua...",
                                           "INFO [Vornelt] debug_network_game_message_event: true"};
    if(GetParam() == Side::client) {
        first_tick.insert(first_tick.begin() + 1, "DEBUG [Vornelt] First tick");
    }
    EXPECT_EQ(occurrences(log, "DEBUG [Vornelt] First tick"), GetParam() == Side::client ? 1U : 0U);
    std::size_t position = log.find("initialized successfully!");
    for(const auto &line : first_tick) {
        EXPECT_EQ(occurrences(log, line), 1U) << line;
        position = log.find(line, position);
        ASSERT_NE(position, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    }

    // The console: the registered command ran and silenced the game's message for its line only;
    // a name in other letters falls through to the game.
    EXPECT_EQ(run.transcript_lines_with(white + "Vornelt version 1.1.0-rc.1").size(), 1U) << run.transcript;
    EXPECT_FALSE(run.transcript_has(unknown + "\"vornelt_")) << run.transcript;
    EXPECT_TRUE(run.transcript_has(unknown + "\"frobnicate\" does not exist.")) << run.transcript;
    EXPECT_TRUE(run.transcript_has(unknown + "\"VORNELT_VERSION\" does not exist.")) << run.transcript;

    // Help lists the framework's commands with their texts; tab completion offers full names.
    for(const std::string &line : {white + "(vornelt_debug_tick_event [enable: boolean])",
                                   white + "Sets whenever to log tick event.", white + "(vornelt_version)",
                                   white + "Prints the current version of Vornelt", completion + "vornelt_version"}) {
        EXPECT_TRUE(run.transcript_has(line)) << line << "\n" << run.transcript;
    }

    // The toggle typed in the console was saved, and the next start replays it.
    EXPECT_NE(read_text_file(directory / "vornelt" / "config" / "settings.json").find("\"debug_tick_event\""),
              std::string::npos);
    auto restarted = run_standin({.side = GetParam(),
                                  .script = "tick 2\n",
                                  .arguments = {L"--manual-clock"},
                                  .game_directory = directory,
                                  .keep_game_directory = true});
    ASSERT_EQ(restarted.exit_code, 0) << restarted.transcript;
    const std::string replayed = restarted.log();
    const auto status = replayed.find("INFO [Vornelt] debug_tick_event: true");
    ASSERT_NE(status, std::string::npos) << replayed;
    EXPECT_LT(status, replayed.find("initialized successfully!"));
    expect_first_ticks(replayed, 2);
}

TEST_P(EventsAndConsole, OtherModsPatchesAtTheSitesAreHookedAtTheirDistances) {
    auto run = run_standin(
        {.side = GetParam(),
         .script = "console vornelt_debug_tick_event 1\n"
                   "console vornelt_debug_console_command_event 1\n"
                   "tick 2\n"
                   "console vornelt_version\n"
                   "console echo hi\n"
                   "tab vornelt_v\n",
         .arguments = {L"--premod", L"on_tick", L"--premod", L"execute_console_command_function_call", L"--premod",
                       L"console_tab_completion_function_call", L"--zelk-loader", L"--manual-clock"}});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    const std::string log = run.log();
    for(const char *site :
        {"on_tick", "execute_console_command_function_call", "console_tab_completion_function_call"}) {
        EXPECT_TRUE(run.transcript_has(std::string("premod ") + site + ": jump at 0x")) << site;
    }

    // The tick: the same events, and the other mod's patch still runs around the game's tick.
    expect_first_ticks(log, 2);
    EXPECT_EQ(run.transcript_lines_with("premod on_tick: before the game's tick").size(), 2U) << run.transcript;
    EXPECT_EQ(run.transcript_lines_with("premod on_tick: after the game's tick").size(), 2U) << run.transcript;

    // The console: every line passed the other mod's patch and raised both events inside it.
    EXPECT_EQ(run.transcript_lines_with("premod execute_console_command_function_call: a line").size(), 4U);
    for(const char *time : {"before", "after"}) {
        EXPECT_NE(log.find(std::string("Console command event (") + time + "): command: echo hi"), std::string::npos)
            << log;
    }
    EXPECT_TRUE(run.transcript_has(white + "Vornelt version 1.1.0-rc.1")) << run.transcript;
    EXPECT_TRUE(run.transcript_has(white + "hi")) << run.transcript;

    // The server extension's loader is stepped around for the registry's commands and runs for others.
    EXPECT_EQ(run.transcript_lines_with("zelk loader: ").size(), 1U) << run.transcript;
    EXPECT_TRUE(run.transcript_has("zelk loader: echo hi")) << run.transcript;

    // Tab completion inside the other mod's patch.
    EXPECT_EQ(run.transcript_lines_with("premod console_tab_completion_function_call: a completion").size(), 1U);
    EXPECT_TRUE(run.transcript_has(completion + "vornelt_version")) << run.transcript;
}

TEST_P(EventsAndConsole, AnUnknownPremodSiteIsABadCommandLine) {
    auto run = run_standin({.side = GetParam(), .arguments = {L"--premod", L"no_such_site"}});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.transcript_has("cannot apply premod no_such_site: no such site")) << run.transcript;
}

INSTANTIATE_TEST_SUITE_P(BothSides, EventsAndConsole, testing::ValuesIn(both_sides),
                         [](const testing::TestParamInfo<Side> &info) { return std::string(side_name(info.param)); });

} // namespace
