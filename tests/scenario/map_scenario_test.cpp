// The scenario command `map NAME` in both builds of the stand-in game: maps written by the map file
// writer load, and a missing map, a map with bad marks and a map with too much tag data are refused
// with the game's own transcript lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin_runner.hpp"

using namespace VorneltTest;

// Each test plays one script per side and judges it by the exit code and the transcript. The first
// mixes good and bad maps in a single run, so it also shows that a refused map leaves the game
// able to load the next one. The second shows that a malformed command, unlike a refused map,
// makes the run fail.
class MapScenario : public testing::TestWithParam<Side> {};

TEST_P(MapScenario, LoadsMapsAndRefusesBadOnes) {
    auto run = run_standin({.side = GetParam(),
                            .script = "map beavercreek\n"
                                      "map missing_map\n"
                                      "map bad_marks\n"
                                      "map too_large\n"
                                      "map a10\n"
                                      "quit\n",
                            .maps = {"beavercreek", "a10", "bad_marks", "too_large"}});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    const bool client = GetParam() == Side::client;
    // bad_marks is left out of the map list yet can still be asked for by name, and is refused
    // then. too_large is listed and fails only on loading, with 24117249 bytes, one more than the
    // region holds.
    const std::vector<std::string> lines = {
        "map list: skipped bad_marks (not a map of this edition)",
        "map list: 3 maps: a10 beavercreek too_large",
        "vornelt.dll loaded",
        client ? "game start beavercreek (multiplayer)" : "game start beavercreek (dedicated server)",
        "map load beavercreek",
        "map beavercreek loaded: 8 tags",
        "map load missing_map",
        "map missing_map refused: cannot open maps\\missing_map.map (error 2)",
        "map load bad_marks",
        "map bad_marks refused: bad header marks",
        "map load too_large",
        "map too_large refused: 24117249 bytes of tag data do not fit the tag data region of 24117248 bytes",
        client ? "game start a10 (single player)" : "game start a10 (dedicated server)",
        "map a10 loaded: 2 tags",
        "game quit",
    };
    std::size_t at = 0;
    for(const auto &line : lines) {
        // Starting from the end of the last match enforces the order while allowing other lines in
        // between. The added newline rejects a line that continues after the expected text.
        std::size_t found = run.transcript.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.transcript;
        at = found + line.size();
    }
}

TEST_P(MapScenario, MapWithoutANameIsAScriptError) {
    auto run = run_standin({.side = GetParam(), .script = "map\n"});
    // A refused map leaves the exit code at 0; a script error gives 2.
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(run.transcript_has("script error: line 1: bad argument \"\"")) << run.transcript;
}

INSTANTIATE_TEST_SUITE_P(BothSides, MapScenario, testing::ValuesIn(both_sides),
                         [](const auto &info) { return std::string(side_name(info.param)); });
