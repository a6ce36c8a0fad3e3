// A game test whose map load hangs is a quick red that names its case: the watch over games that hang
// ends the test's process with a report of where it hung, the running case, the game's and the
// framework's flags and the transcript's last lines.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <vornelt/event/map_load.hpp>

#include "game_test_support.hpp"

namespace {

using namespace std::chrono_literals;
using namespace VorneltTest;
using namespace Vornelt::Event;

/// A map load whose first listener on the worker waits for ever, watched for 2 s.
void load_a_map_that_hangs() {
    start_framework_in_game_with_maps({"beavercreek"});
    Standin::watch_for_hangs(2s, running_test_case, framework_flags);
    HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const ScopedListener<MapLoadEvent> stuck(
        [never](MapLoadEvent &event) {
            if(event.time == EVENT_TIME_BEFORE) {
                WaitForSingleObject(never, INFINITE);
            }
        },
        EVENT_PRIORITY_HIGHEST);
    Standin::game_start_map("beavercreek");
    std::exit(0);
}

TEST(WatchdogGameDeathTest, AMapLoadThatHangsEndsTheTestWithAReportThatNamesItsCase) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(load_a_map_that_hangs(), testing::ExitedWithCode(5),
                "hang: no progress for \\d+ s in map load beavercreek; running case: "
                "WatchdogGameDeathTest.AMapLoadThatHangsEndsTheTestWithAReportThatNamesItsCase\n");
    // The game hung in the framework's wait for its worker, which had not finished.
    const std::vector<std::string> lines = lines_of(game_transcript());
    ASSERT_GE(lines.size(), 3U);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "hang: flags: waiting for a map 1, loading screen stage 1, loading screen frames drawn 0, "
                        "the game's clock running with real time; the framework's map load done flag 0"),
              lines.end())
        << game_transcript();
    EXPECT_EQ(lines.back(), "hang:   game start beavercreek (multiplayer)");
}

/// A game that does nothing for longer than the watch's time, then a piece of work that ends well within it.
void idle_then_work_briefly() {
    Standin::watch_for_hangs(5s);
    Sleep(6500); // the watch looks every second: no work, nothing that hangs
    {
        // A work that begins is progress: the time before it is not its own. It lasts past one look of
        // the watch and leaves the watch's time several seconds of room, however busy the machine.
        const Standin::WatchedWork step("a step that ends in time");
        Sleep(1500);
    }
    std::exit(0);
}

TEST(WatchdogGameDeathTest, NeitherAGameWithoutWorkNorAWorkThatEndsInTimeIsAHang) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(idle_then_work_briefly(), testing::ExitedWithCode(0), "^$");
}

} // namespace
