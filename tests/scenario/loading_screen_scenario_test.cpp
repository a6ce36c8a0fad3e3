// The loading screen in the stand-in client with the real vornelt.dll, seen in screenshots: with the
// screen on, a screenshot that the game takes while a slow map loads shows the framework's screen;
// with "loading_screen.enable" false the map load event's own hooks raise the event, the load holds the
// game's thread (the screenshot waits for it) and the game's own loading screen is what shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/screen_layout.hpp"
#include "image/png.hpp"
#include "map_files.hpp"
#include "screenshots.hpp"
#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t world = Standin::Screen::world_color & 0xFFFFFF;

/// Whether every pixel of a grid over the picture is the colour.
bool all_pixels_are(const Standin::Png::Image &image, std::uint32_t rgb) {
    for(unsigned y = 10; y < image.height; y += 40) {
        for(unsigned x = 10; x < image.width; x += 40) {
            if(image.pixel(x, y) != rgb) {
                return false;
            }
        }
    }
    return true;
}

struct Case {
    const char *name;
    const char *settings;
    bool loading_screen;
    const char *read_delay;      // milliseconds of each of the load's three reads
    const char *screenshot_time; // milliseconds of the game's clock after the command, inside the load
};

class LoadingScreenScenario : public testing::TestWithParam<Case> {};

TEST_P(LoadingScreenScenario, AScreenshotDuringASlowLoad) {
    const Case &c = GetParam();
    const fs::path game = fresh_test_directory(std::string("_") + c.name);
    write_framework_file(game, "config/settings.json", c.settings);
    install_maps(game, {"textured"});
    // Larger than 384 MiB, for the textures' preloading, without its bytes on the disk.
    fs::resize_file(game / "maps" / "textured.map", 402653185);
    // A small screen, as the software renderer here takes long for the screen's frames.
    const auto run = run_standin({.script = std::string("tick 1\n"
                                                        "resolution 320 240\n"
                                                        "frame 1\n"
                                                        "console vornelt_debug_map_load_event 1\n"
                                                        "map_read_delay ") +
                                            c.read_delay + "\nscreenshot_after " + c.screenshot_time +
                                            " during_the_load.png\n"
                                            "map textured\n"
                                            "frame 1\n"
                                            "loading_screen 1 255\n"
                                            "frame 2\n"
                                            "screenshot a_loading_screen.png\n"
                                            "loading_screen_frames\n"
                                            "quit\n",
                                  .arguments = {L"--manual-clock"},
                                  .game_directory = game,
                                  .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    const std::string transcript = run.transcript;
    const auto shot = transcript.find("screenshot during_the_load.png: 320x240");
    const auto loaded = transcript.find("map textured loaded: 6 tags");
    ASSERT_NE(shot, std::string::npos) << transcript;
    ASSERT_NE(loaded, std::string::npos) << transcript;
    const std::string log = run.log();
    EXPECT_NE(log.find("DEBUG [Vornelt] Map load event (before): map name: textured"), std::string::npos) << log;
    EXPECT_NE(log.find("DEBUG [Vornelt] Map load event (after): map name: textured"), std::string::npos) << log;

    const auto during = Standin::Png::read_file(game / "during_the_load.png");
    const auto loading_screen = Standin::Png::read_file(game / "a_loading_screen.png");
    if(c.loading_screen) {
        EXPECT_LT(shot, loaded) << "taken while the map loaded";
        EXPECT_TRUE(shows_the_framework_loading_screen(during));
        EXPECT_TRUE(shows_the_framework_loading_screen(loading_screen)) << "in place of the game's own";
        // The screen was drawn while the map loaded, then twice by the game's frames.
        const auto frames = run.transcript_lines_with("loading screen frames: ");
        ASSERT_EQ(frames.size(), 1U);
        EXPECT_GE(std::stoul(frames[0].substr(frames[0].find(": ") + 2)), 4U) << transcript;
    }
    else {
        EXPECT_GT(shot, loaded) << "taken once the game handled its messages again";
        for(const auto &[x, y] : {std::pair{160U, 120U}, {300U, 50U}, {50U, 50U}, {160U, 200U}}) {
            EXPECT_EQ(during.pixel(x, y), world) << "the last frame before the load, at " << x << "," << y;
        }
        EXPECT_TRUE(all_pixels_are(loading_screen, game_loading_background));
        EXPECT_TRUE(run.transcript_has("loading screen frames: 2")) << transcript;
    }
    // The preloading is its own setting, heard on whichever thread loads the map.
    const bool preloading = std::string(c.settings).find("preload") != std::string::npos;
    EXPECT_EQ(log.find("INFO [Vornelt] Preloading map textures...") != std::string::npos, preloading) << log;
    EXPECT_EQ(log.find("DEBUG [Vornelt] Loaded 3 textures in ") != std::string::npos, preloading) << log;
}

// On the game's clock: with the screen on, each of its frames during the load takes 250 ms, and the reads
// end once the frames have moved the clock on; with it off the reads move the clock on themselves.
const Case cases[] = {
    {"on", R"({})", true, "500", "600"},
    {"off", R"({"loading_screen": {"enable": false}, "preload_map_textures": {"enable": true}})", false, "300", "400"},
};

INSTANTIATE_TEST_SUITE_P(Settings, LoadingScreenScenario, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

} // namespace
