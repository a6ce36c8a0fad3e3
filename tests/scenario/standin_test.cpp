// The stand-in game itself: both builds start, load vornelt.dll, play their script and report
// what the game did.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "standin_runner.hpp"

using namespace VorneltTest;

class StandinSides : public testing::TestWithParam<Side> {};

TEST_P(StandinSides, LoadsTheFrameworkAndPlaysTheScript) {
    auto run = run_standin({.side = GetParam(),
                            .script = "# comment line\n"
                                      "\n"
                                      "console echo hello there\n"
                                      "console frobnicate now\n"
                                      "tick 3\n"
                                      "quit\n"
                                      "tick 100\n"});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    EXPECT_TRUE(run.transcript_has("vornelt.dll loaded")) << run.transcript;
    EXPECT_TRUE(run.transcript_has("console a=1.00 r=1.00 g=1.00 b=1.00: hello there")) << run.transcript;
    EXPECT_TRUE(run.transcript_has(
        "console a=1.00 r=1.00 g=0.25 b=0.25: Requested function \"frobnicate now\" does not exist."))
        << run.transcript;
    EXPECT_TRUE(run.transcript_has("game tick 3")) << run.transcript;
    EXPECT_FALSE(run.transcript_has("game tick 4")) << "the script goes on after quit:\n" << run.transcript;
    EXPECT_TRUE(run.transcript_has("game quit"));
}

// The game enters what may reach the framework at each stack alignment in turn, four ticks at the four,
// and says at its end how often it did at each.
TEST_P(StandinSides, CountsItsEntriesAtEachStackAlignment) {
    auto run = run_standin({.side = GetParam(), .script = "tick 4\nquit\n"});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    const std::vector<std::string> lines = lines_of(run.transcript);
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines.back(), "game ends with code 0");
    unsigned counts[4] = {};
    char end = 0;
    ASSERT_EQ(std::sscanf(lines[lines.size() - 2].c_str(),
                          "game entries by stack alignment: 0: %u, 4: %u, 8: %u, 12: %u%c", &counts[0], &counts[1],
                          &counts[2], &counts[3], &end),
              4)
        << run.transcript;
    for(unsigned count : counts) {
        EXPECT_GE(count, 1U) << lines[lines.size() - 2];
    }
}

TEST_P(StandinSides, RecordsMessageBoxesInsteadOfShowingThem) {
    auto run = run_standin({.side = GetParam(), .script = "box Something went wrong\n"});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    EXPECT_TRUE(run.transcript_has("messagebox owner=none caption=\"Halo\" flags=0x0 text=\"Something went wrong\""))
        << run.transcript;
}

TEST_P(StandinSides, ScriptErrorsEndTheGameWithCodeTwo) {
    for(const char *script : {"warp 9\n", "tick many\n"}) {
        auto run = run_standin({.side = GetParam(), .script = script});
        EXPECT_EQ(run.exit_code, 2) << script;
        EXPECT_TRUE(run.transcript_has("script error: line 1")) << run.transcript;
    }
}

TEST_P(StandinSides, ConsoleHelpAndTabCompletionReadTheGamesCommandList) {
    auto run = run_standin({.side = GetParam(),
                            .script = "console help echo\n"
                                      "console help\n"
                                      "console help frobnicate\n"
                                      "tab E\n"
                                      "tab\n"});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    const std::string white = "console a=1.00 r=1.00 g=1.00 b=1.00: ";
    const std::string completion = "console a=1.00 r=0.70 g=0.70 b=0.70: ";
    for(const std::string &line :
        {white + "(echo <text>)", white + "Prints a line in the console.", white + "(help [command])",
         white + "Prints the help of a console command.",
         std::string("console a=1.00 r=1.00 g=0.25 b=0.25: Requested function \"frobnicate\" does not exist.")}) {
        EXPECT_TRUE(run.transcript_has(line)) << line << "\n" << run.transcript;
    }
    // "E" completes to echo alone; an empty line offers every command of the game.
    EXPECT_EQ(run.transcript_lines_with(completion + "echo").size(), 2u) << run.transcript;
    EXPECT_EQ(run.transcript_lines_with(completion + "help").size(), 1u) << run.transcript;
    EXPECT_EQ(run.transcript_lines_with(completion + "quit").size(), 1u) << run.transcript;
}

TEST_P(StandinSides, BreaksSignatureRowsBeforeTheFrameworkLoads) {
    // The first shared row and the last row that this build carries. Whatever the framework then does
    // about the missing rows, the game has broken them before loading it.
    const std::string last_row = GetParam() == Side::client ? "loading_screen_background_render_call"
                                                            : "network_game_server_decode_hud_message_call";
    auto run = run_standin({.side = GetParam(),
                            .arguments = {L"--edition", L"halod", L"--break-signature", L"console_out",
                                          L"--break-signature", std::wstring(last_row.begin(), last_row.end())}});
    for(const auto &name : {std::string("console_out"), last_row}) {
        EXPECT_TRUE(run.transcript_has("signature " + name + " broken at 0x00")) << name << "\n" << run.transcript;
    }
}

TEST_P(StandinSides, RefusesSwitchesItCannotHonour) {
    const wchar_t *other_sides_row =
        GetParam() == Side::client ? L"network_game_server_decode_hud_message_call" : L"window_globals";
    struct Case {
        std::vector<std::wstring> arguments;
        std::string line; ///< empty: refused before the transcript opens
    };
    const Case cases[] = {
        {{L"--break-signature", L"no_such_row"}, "cannot break signature no_such_row: no such signature"},
        {{L"--break-signature", other_sides_row}, "this game does not have it"},
        {{L"--edition", L"an edition text of 32 characters"}, ""},
        {{L"--edition"}, ""},
        {{L"--watchdog", L"0"}, ""},
        {{L"--watchdog", L"soon"}, ""},
    };
    for(const auto &entry : cases) {
        auto run = run_standin({.side = GetParam(), .arguments = entry.arguments});
        EXPECT_EQ(run.exit_code, 2) << run.transcript;
        if(!entry.line.empty()) {
            EXPECT_TRUE(run.transcript_has(entry.line)) << entry.line << "\n" << run.transcript;
        }
        EXPECT_FALSE(run.transcript_has("vornelt.dll loaded")) << run.transcript;
    }
}

// Watched for hangs (here for 2 s), a game whose scenario step or map load makes no progress for that long
// is ended with code 5 after a report, in its transcript and on its standard error: where it hung, the
// game's flags and the transcript's last lines. Steps that go on, such as 100 ticks of 33 ms, are not.
TEST_P(StandinSides, TheWatchEndsAGameWhoseMapLoadMakesNoProgress) {
    auto run = run_standin({.side = GetParam(),
                            .script = "tick 100\n"
                                      "console echo before the slow load\n"
                                      "map_read_delay 60000\n"
                                      "map beavercreek\n"
                                      "quit\n",
                            .arguments = {L"--watchdog", L"2"},
                            .maps = {"beavercreek"}});
    EXPECT_EQ(run.exit_code, 5) << run.transcript;
    EXPECT_TRUE(run.transcript_has("game tick 100")) << run.transcript;
    const std::vector<std::string> report = run.transcript_lines_with("hang: ");
    ASSERT_GE(report.size(), 3U) << run.transcript;
    EXPECT_THAT(report[0], testing::MatchesRegex("hang: no progress for \\d+ s in scenario line 4: map beavercreek > "
                                                 "map load beavercreek"));
    EXPECT_THAT(report[1], testing::StartsWith(GetParam() == Side::client
                                                   ? "hang: flags: waiting for a map 1, loading screen stage 1, "
                                                   : "hang: flags: the game's clock running with real time"));
    EXPECT_EQ(report[2], "hang: the transcript's last lines:");
    EXPECT_EQ(report.back(), "hang:   map load beavercreek") << "the game's last line before it hung";
    EXPECT_NE(
        std::find(report.begin(), report.end(), "hang:   console a=1.00 r=1.00 g=1.00 b=1.00: before the slow load"),
        report.end());
    EXPECT_NE(run.standard_output.find(report[0]), std::string::npos) << run.standard_output;
    EXPECT_FALSE(run.transcript_has("game quit"));
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, StandinSides, testing::ValuesIn(both_sides),
                         [](const auto &info) { return std::string(side_name(info.param)); });
