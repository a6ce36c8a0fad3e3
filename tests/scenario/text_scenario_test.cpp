// On-screen text in the stand-in client with the real vornelt.dll: a DLL plugin's sprite and texts over
// the game's frame (the game's routine and a font override, and a D3DX font that it makes through the
// framework's export), the README's screenshot of them, and a font file that GDI refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/screen_layout.hpp"
#include "image/png.hpp"
#include "screenshots.hpp"
#include "standin_runner.hpp"

namespace {

namespace fs = std::filesystem;
using namespace VorneltTest;

void write_file(const fs::path &path, const std::string &bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

constexpr const char *font_override_on = "[font_override]\nenabled=true\n";

const fs::path readme_screenshot = fs::path(VORNELT_SOURCE_DIRECTORY) / "docs" / "images" / "text-over-a-frame.png";

TEST(TextInTheClient, ADllPluginsSpriteAndTextsAreDrawnOverTheFrame) {
    const fs::path directory = fresh_test_directory();
    write_file(directory / "drovane.ini", font_override_on);
    fs::create_directories(directory / "vornelt" / "plugins");
    fs::copy_file(binary_directory() / "fixture_text_plugin.dll", directory / "vornelt" / "plugins" / "text.dll");
    const StandinRun run = run_standin({.script = "map fontgulch\ntick\nframe 3\nscreenshot text.png\nquit\n",
                                        .maps = {"fontgulch"},
                                        .game_directory = directory,
                                        .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    const std::string plugin_log = read_text_file(directory / "vornelt" / "plugins" / "Text Painter" / "text.log");
    for(const char *line : {"picture: 0x00000000", "D3DXCreateFontA: 0x00000000", "small font overridden"}) {
        EXPECT_NE(plugin_log.find(line), std::string::npos) << plugin_log;
    }
    // The title by the game's routine in every frame; the line in the small font's tag by its D3DX
    // override from the second frame on, once the first end of a scene has made the override's font.
    EXPECT_EQ(run.transcript_lines_with("text drawn: \"VORNELT\" in ui\\large_ui at 360,120 to 620,160, "
                                        "justification 0, colour 1.00 1.00 0.80 0.20")
                  .size(),
              3U)
        << run.transcript;
    EXPECT_EQ(run.transcript_lines_with("text drawn: \"text over a stand-in frame\"").size(), 1U) << run.transcript;

    const Standin::Png::Image screen = Standin::Png::read_file(directory / "text.png");
    const std::uint32_t world = Standin::Screen::world_color & 0xFFFFFF;
    auto title_color = [](std::uint32_t pixel) { return pixel == 0xFFCC33; };
    const Found title = pixels(screen, 0, 0, 640, 400, title_color);
    EXPECT_GT(title.count, 200);
    EXPECT_GE(title.left, 360);
    EXPECT_GE(title.top, 120);
    EXPECT_LT(title.right, 620);
    EXPECT_LT(title.bottom, 160);
    auto bright = [](std::uint32_t pixel) {
        return (pixel >> 16) >= 0xF0 && ((pixel >> 8) & 0xFF) >= 0xF0 && (pixel & 0xFF) >= 0xF0;
    };
    const Found line = pixels(screen, 340, 160, 640, 215, bright);
    EXPECT_GT(line.count, 30) << "the override font's line";
    EXPECT_GE(line.top, 170);
    const Found own = pixels(screen, 340, 215, 640, 260, [&](std::uint32_t pixel) { return pixel != world; });
    EXPECT_GT(own.count, 30) << "the plugin's own D3DX font";
    const Found sprite = pixels(screen, 0, 40, 360, 260, [&](std::uint32_t pixel) { return pixel != world; });
    EXPECT_GT(sprite.count, 320 * 170) << "the picture, 320 × 180";
    EXPECT_GE(sprite.left, 20);
    EXPECT_GE(sprite.top, 60);

    // The README shows this screenshot: the test keeps it as it is drawn.
    EXPECT_TRUE(keeps_readme_screenshot(directory / "text.png", readme_screenshot))
        << "docs/images/text-over-a-frame.png is not what the stand-in draws now: run the test with "
           "VORNELT_UPDATE_SCREENSHOTS=1 to keep the new one";
}

TEST(TextInTheClient, AFontFileThatGdiRefusesEndsTheGameWithAnErrorBox) {
    const fs::path directory = fresh_test_directory();
    write_file(directory / "drovane.ini", font_override_on);
    write_file(directory / "fonts" / "broken.ttf", "this is no font");
    const StandinRun run =
        run_standin({.script = "tick\nquit\n", .game_directory = directory, .keep_game_directory = true});
    EXPECT_EQ(run.exit_code, 1) << run.transcript;
    EXPECT_NE(run.transcript.find("caption=\"Vornelt\" flags=0x10 text=\"Font error: Failed to load "
                                  "fonts\\broken.ttf.\nMake sure this is a valid font.\""),
              std::string::npos)
        << run.transcript;
    const std::string log = run.log();
    EXPECT_NE(log.find("INFO [Vornelt] Loading font fonts\\broken.ttf..."), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR [Vornelt] Failed to load fonts\\broken.ttf."), std::string::npos) << log;
}

TEST(TextInTheClient, ALuaPluginsSubtitleIsShownAndGoneOnTime) {
    const fs::path directory = fresh_test_directory();
    // Added on the first tick, before the subtitles are set up: it waits for them.
    write_file(directory / "vornelt" / "plugins" / "subtitle.lua",
               "function PluginMetadata() return {name = 'Subtitler', author = 'Tests', version = '1.0.0', "
               "targetApi = '1.0.0', reloadable = false} end\n"
               "function PluginLoad() Vornelt.output.addSubtitle('A SUBTITLE FROM LUA', 1000, "
               "{red = 1, green = 1, blue = 1, alpha = 1}) end\n");
    // On the game's clock, 33 ms a tick and 16 ms a frame, the frames come 0, 49, 329, 1236 and 3232 ms
    // after the subtitle came on the screen, at the first frame: it fades in over 120 ms (alpha t², t the
    // share of the fade-in gone), is shown whole, fades out over 250 ms from 1120 ms (alpha 1 - t²) and is
    // gone at 1370 ms.
    const StandinRun run = run_standin({.script = "map fontgulch\ntick\nframe\ntick\nframe\ntick 8\nframe\n"
                                                  "screenshot shown.png\ntick 27\nframe\ntick 60\nframe\n"
                                                  "screenshot gone.png\nquit\n",
                                        .arguments = {L"--manual-clock"},
                                        .maps = {"fontgulch"},
                                        .game_directory = directory,
                                        .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    // Centred near the bottom in the small font: 19 characters of 6 units in the box from 405 to 415.
    const std::string drawn =
        "text drawn: \"A SUBTITLE FROM LUA\" in ui\\small_ui at 0,405 to 640,415, justification 2, colour ";
    const char *alphas[] = {"0.00", "0.17", "1.00", "0.78", nullptr}; // (49/120)², 1 - (116/250)²
    for(int frame = 1; frame <= 5; frame++) {
        SCOPED_TRACE(frame);
        const auto begin = run.transcript.find("game frame " + std::to_string(frame) + ":");
        const auto end = run.transcript.find("game frame " + std::to_string(frame + 1) + ":");
        ASSERT_NE(begin, std::string::npos) << run.transcript;
        const std::string lines = run.transcript.substr(begin, end == std::string::npos ? end : end - begin);
        std::vector<std::string> seen;
        for(const std::string &line : lines_of(lines)) {
            if(line.starts_with("text drawn")) {
                seen.push_back(line);
            }
        }
        if(alphas[frame - 1] == nullptr) {
            EXPECT_TRUE(seen.empty()) << "gone: " << lines;
            continue;
        }
        ASSERT_FALSE(seen.empty()) << lines;
        for(const std::string &line : seen) {
            EXPECT_EQ(line, drawn + alphas[frame - 1] + " 1.00 1.00 1.00");
        }
    }
    auto white = [](std::uint32_t pixel) { return pixel == 0xFFFFFF; };
    const Found shown = pixels(Standin::Png::read_file(directory / "shown.png"), 0, 380, 640, 440, white);
    EXPECT_GT(shown.count, 100);
    EXPECT_GE(shown.left, 263);
    EXPECT_LT(shown.right, 263 + 114);
    EXPECT_GE(shown.top, 405);
    EXPECT_LT(shown.bottom, 415);
    EXPECT_EQ(pixels(Standin::Png::read_file(directory / "gone.png"), 0, 380, 640, 440, white).count, 0);
}

} // namespace
