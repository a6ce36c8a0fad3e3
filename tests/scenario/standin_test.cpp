// The stand-in game itself: both builds start, load vornelt.dll, play their script and report
// what the game did.
#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(BothBuilds, StandinSides, testing::ValuesIn(both_sides),
                         [](const auto &info) { return std::string(side_name(info.param)); });
