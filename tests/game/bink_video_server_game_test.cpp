// Bink video on the dedicated server, which has no video player: playing fails with a clear error and
// changes nothing.
#include <gtest/gtest.h>

#include <vornelt/memory/hook.hpp>
#include <vornelt/output/bink_video.hpp>

#include "game_test_support.hpp"
#include "runtime_error_of.hpp"

namespace {

using namespace VorneltTest;

TEST(BinkVideoOnTheServer, PlayingIsRefusedWithoutTouchingAnything) {
    start_framework_in_game();
    std::size_t hooks = Vornelt::Memory::hooks.size();
    EXPECT_EQ(runtime_error_of([] { Vornelt::play_bik_video(game_directory / L"missing.bik"); }),
              "Could not find signature for BIK video playback");
    EXPECT_EQ(Vornelt::Memory::hooks.size(), hooks);
    EXPECT_FALSE(override_bik_video_res);
    EXPECT_NE(game_log().find("Could not find signature \"play_bik_video_function\""), std::string::npos) << game_log();
}

} // namespace
