// A loading screen whose picture or shader cannot be made ends the game at the first end of a scene
// that hands it the device. Built twice: without the framework's resources, and with the picture alone
// (LOADING_SCREEN_PICTURE_ONLY).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/renderer.hpp"
#include "game_test_support.hpp"

extern "C" void game_main_loop_frame(std::uint32_t frame_time_ms);

namespace {

using namespace VorneltTest;

#ifdef LOADING_SCREEN_PICTURE_ONLY
constexpr const char *fatal_line = "FATAL [Vornelt] Failed to load loading screen shader.";
#else
constexpr const char *fatal_line = "FATAL [Vornelt] Failed to load loading screen background texture.";
#endif

void start_and_draw_a_frame() {
    start_framework_in_game();
    if(!Standin::start_renderer()) {
        std::exit(2);
    }
    game_main_loop_tick(); // the Direct3D events are hooked
    game_main_loop_frame(16);
    std::exit(0);
}

TEST(LoadingScreenResourcesDeathTest, AResourceThatCannotBeHadEndsTheGame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(start_and_draw_a_frame(), testing::ExitedWithCode(1), "");
    const std::string log = game_log();
    EXPECT_NE(log.find(fatal_line), std::string::npos) << log;
}

} // namespace
