// The stand-in game's drawing with the real vornelt.dll: a Lua plugin that hides the HUD, the
// screenshots that show it, and a resolution change; the dedicated server draws nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/screen_layout.hpp"
#include "image/png.hpp"
#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;
namespace Screen = Standin::Screen;

namespace {

// Cancels every HUD drawing and notes the first user interface and HUD events it sees.
constexpr const char *hud_hider_script = R"(
function PluginMetadata()
    return {name = 'HudHider', author = 'Tests', version = '1.0.0', targetApi = '1.0.0', reloadable = false}
end
function PluginInit()
    local log = Vornelt.logger.createLogger('HudHider')
    log:setFile('seen.log')
    local noted = {}
    local function note_once(what)
        if not noted[what] then
            noted[what] = true
            log:info(what)
        end
    end
    Vornelt.event.uiRender.subscribe(function(event) note_once('ui ' .. event.time) end, 'default')
    Vornelt.event.hudRender.subscribe(function(event)
        note_once('hud ' .. event.time)
        if event.time == 'before' then
            event:cancel()
        end
    end, 'default')
    return true
end
)";

// Samples one pixel at the box's horizontal centre, four rows below its top edge, so the box must
// be taller than four pixels for the sample to fall inside it. The coordinates are raw image
// pixels and are not scaled to the image's size.
std::uint32_t pixel_in(const Standin::Png::Image &image, const Screen::Box &box) {
    return image.pixel(static_cast<std::uint32_t>(box.center_x()), static_cast<std::uint32_t>(box.top + 4));
}

// Each test runs once per side. The helpers share no state: a run hands over its results through
// the returned StandinRun and the files left in its game directory.
class RenderInTheGame : public testing::TestWithParam<Side> {
protected:
    // Installs the plugin in a new directory before the game starts, with the side in its name to
    // keep the two runs apart. The directory is kept because the tests read the screenshots and
    // the plugin's log after the game has ended.
    StandinRun play(const std::string &script) {
        const fs::path game = fresh_test_directory(std::string("_") + side_name(GetParam()));
        fs::create_directories(game / "vornelt" / "plugins");
        // The stream is a temporary, destroyed at the end of this statement, so the script is
        // flushed and closed before the game can load it.
        std::ofstream(game / "vornelt" / "plugins" / "hud_hider.lua", std::ios::binary) << hud_hider_script;
        return run_standin({.side = GetParam(), .script = script, .game_directory = game, .keep_game_directory = true});
    }

    // Reads the file that the script names with setFile. It needs a run from play(), which keeps
    // the directory.
    static std::vector<std::string> plugin_lines(const StandinRun &run) {
        return log_file_lines(run.game_directory / "vornelt" / "plugins" / "lua_HudHider" / "seen.log");
    }
};

TEST_P(RenderInTheGame, ALuaPluginHidesTheHudInTheScreenshots) {
    // The menu and the report are opened once and must still be drawn after the resolution change.
    // Several frames are drawn, yet note_once logs each event and time only once, so the expected
    // log does not depend on the frame count.
    const StandinRun run = play("main_menu\n"
                                "post_carnage_report\n"
                                "tick\n"
                                "frame 2\n"
                                "screenshot hidden_hud.png\n"
                                "resolution 800 600\n"
                                "frame\n"
                                "screenshot large.png\n"
                                "quit\n");
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    // On the server the drawing commands are reported in the transcript and still end with code 0.
    // The branch returns early because there are no images to read.
    if(GetParam() == Side::server) {
        for(const char *line :
            {"main menu: the dedicated server draws nothing", "post-carnage report: the dedicated server draws nothing",
             "screenshot: the dedicated server draws nothing", "resolution: the dedicated server draws nothing"}) {
            EXPECT_TRUE(run.transcript_has(line)) << line << "\n" << run.transcript;
        }
        EXPECT_FALSE(fs::exists(run.game_directory / "hidden_hud.png"));
        EXPECT_TRUE(plugin_lines(run).empty()) << run.log();
        return;
    }

    // The game asks for hardware vertex processing and its own floating point precision (0x42); the
    // loading screen's override of the device's creation adds D3DCREATE_MULTITHREADED (4).
    for(const char *line :
        {"direct3d device created: back buffer 640x480, behaviour flags 0x00000046",
         "screenshot hidden_hud.png: 640x480", "device reset: back buffer 800x600", "screenshot large.png: 800x600"}) {
        EXPECT_TRUE(run.transcript_has(line)) << line << "\n" << run.transcript;
    }
    // A cancelled "before" has no "after".
    EXPECT_EQ(plugin_lines(run), (std::vector<std::string>{"INFO [HudHider] ui before", "INFO [HudHider] ui after",
                                                           "INFO [HudHider] hud before"}));

    // Drops the top byte so that the colour compares equal to a 24-bit pixel value: 0xFF102030
    // would become 0x102030.
    const std::uint32_t world = Screen::world_color & 0xFFFFFFU;
    // The same positions are checked at 640x480 and at 800x600, so the boxes must keep their pixel
    // positions and the HUD must stay hidden after the device reset.
    for(const char *name : {"hidden_hud.png", "large.png"}) {
        SCOPED_TRACE(name);
        const Standin::Png::Image screenshot = Standin::Png::read_file(run.game_directory / name);
        EXPECT_EQ(pixel_in(screenshot, Screen::main_menu_panel), Screen::main_menu_panel.rgb());
        EXPECT_EQ(pixel_in(screenshot, Screen::main_menu_buttons[1]), Screen::main_menu_buttons[1].rgb());
        EXPECT_EQ(pixel_in(screenshot, Screen::post_carnage_report), Screen::post_carnage_report.rgb());
        // The world's colour here means that nothing was drawn over it: cancelling the "before"
        // event stopped the HUD elements and the navpoint. The plugin only watches uiRender, so
        // the three boxes above keep their own colours.
        EXPECT_EQ(pixel_in(screenshot, Screen::hud_elements[0]), world);
        EXPECT_EQ(pixel_in(screenshot, Screen::hud_elements[1]), world);
        EXPECT_EQ(pixel_in(screenshot, Screen::navpoint), world);
    }
    const Standin::Png::Image large = Standin::Png::read_file(run.game_directory / "large.png");
    EXPECT_EQ(large.width, 800U);
    EXPECT_EQ(large.height, 600U);
    // This point lies outside the old 640x480 area, so it shows that the world fills the enlarged
    // back buffer.
    EXPECT_EQ(large.pixel(790, 590), world);
}

INSTANTIATE_TEST_SUITE_P(BothSides, RenderInTheGame, testing::ValuesIn(both_sides),
                         [](const testing::TestParamInfo<Side> &info) { return side_name(info.param); });

TEST(RenderScenario, ABadSizeOrAMissingFileNameIsABadArgument) {
    // In turn: a missing height, a height out of range and a missing file name.
    const char *lines[] = {"resolution 800", "resolution 800 5000", "screenshot"};
    for(std::size_t i = 0; i < std::size(lines); i++) {
        SCOPED_TRACE(lines[i]);
        const StandinRun run = run_standin(
            {.script = std::string(lines[i]) + "\n", .game_directory = fresh_test_directory("_" + std::to_string(i))});
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_TRUE(run.transcript_has("script error: line 1: bad argument")) << run.transcript;
    }
}

} // namespace
