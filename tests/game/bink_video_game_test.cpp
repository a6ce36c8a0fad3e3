// Bink video inside a stand-in game client: the framework plays videos through the game's own player
// at the size in each file's header, the game's own videos keep the game's size, and the forwarders
// reach the video library (the stand-in binkw32.dll beside the game), which records every call.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <vornelt/memory/hook.hpp>
#include <vornelt/memory/signature.hpp>
#include <vornelt/output/bink_video.hpp>

#include "game_test_support.hpp"
#include "runtime_error_of.hpp"

namespace {

namespace fs = std::filesystem;
using namespace VorneltTest;
using Strings = std::vector<std::string>;

/// A stand-in video file: the 36-byte header of a real one (width and height at 20 and 24), cut to
/// `size` bytes when given.
void write_video(const fs::path &path, std::uint32_t width, std::uint32_t height, std::uint32_t frames,
                 std::size_t size = 36) {
    std::uint32_t fields[9] = {0x694B4942 /* "BIKi" */, 28, frames, 4096, frames, width, height, 30, 1};
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(fields), static_cast<std::streamsize>(size));
}

std::string utf8(const fs::path &path) {
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

/// What the game did from here on: the transcript's lines after the ones it holds now.
class TranscriptFromHere {
public:
    TranscriptFromHere() : start_(lines_of(game_transcript()).size()) {}

    Strings lines() const {
        Strings all = lines_of(game_transcript());
        return Strings(all.begin() + static_cast<std::ptrdiff_t>(start_), all.end());
    }

private:
    std::size_t start_;
};

/// The game's player at work on a video of `frames` frames of the given size, into a frame buffer of
/// the given resolution.
Strings played(const std::string &path, std::uint32_t width, std::uint32_t height, std::uint32_t frames,
               std::uint32_t resolution_width, std::uint32_t resolution_height) {
    auto text = [](const char *format, auto... values) {
        char line[600];
        std::snprintf(line, sizeof line, format, values...);
        return std::string(line);
    };
    Strings lines = {text("video: play \"%s\" at %ux%u", path.c_str(), resolution_width, resolution_height),
                     text("bink: open \"%s\" flags 0x0: %ux%u, %u frames", path.c_str(), width, height, frames)};
    for(std::uint32_t frame = 1; frame <= frames; frame++) {
        lines.push_back(text("bink: decode frame %u", frame));
        lines.push_back(text("bink: copy frame %u to %u rows of %u bytes at 0,0 flags 0x0", frame, resolution_height,
                             resolution_width * 4));
        lines.push_back("bink: next frame");
        lines.push_back("bink: wait");
    }
    std::uint32_t covered = std::min(width, resolution_width) * std::min(height, resolution_height);
    lines.push_back(
        text("video: the last frame covered %u of %u pixels", covered, resolution_width * resolution_height));
    lines.push_back("bink: close");
    return lines;
}

class BinkVideo : public testing::Test {
protected:
    static void SetUpTestSuite() { start_framework_in_game(); }

    static fs::path video_path(const wchar_t *name) { return game_directory / L"videos" / name; }
};

TEST_F(BinkVideo, PlaysAtTheFilesOwnSizeOnceAndLeavesTheGamesOwnVideosAlone) {
    fs::path wide = video_path(L"wide.bik");
    fs::path small = video_path(L"small.bik");
    write_video(wide, 1280, 720, 3);
    write_video(small, 320, 200, 1);
    std::size_t hooks = Vornelt::Memory::hooks.size();

    TranscriptFromHere first;
    Vornelt::play_bik_video(wide);
    EXPECT_EQ(first.lines(), played(utf8(wide), 1280, 720, 3, 1280, 720));
    EXPECT_EQ(bik_video_width, 1280u);
    EXPECT_EQ(bik_video_height, 720u);
    EXPECT_FALSE(override_bik_video_res);
    EXPECT_EQ(Vornelt::Memory::hooks.size(), hooks + 1);

    // The game's own video, with the framework's hook in place, keeps the game's 640 x 480.
    TranscriptFromHere own;
    game_play_bik_video(utf8(wide).c_str());
    EXPECT_EQ(own.lines(), played(utf8(wide), 1280, 720, 3, 640, 480));

    TranscriptFromHere second;
    Vornelt::play_bik_video(small);
    EXPECT_EQ(second.lines(), played(utf8(small), 320, 200, 1, 320, 200));
    EXPECT_EQ(Vornelt::Memory::hooks.size(), hooks + 1) << "the hook is installed once";
    EXPECT_FALSE(override_bik_video_res);
}

TEST_F(BinkVideo, APathOutsideAsciiReachesTheGameAsUtf8) {
    fs::path path = game_directory / L"vid\u00e9os \u00fc" / L"\u03ba\u03cd\u03bc\u03b1.bik";
    write_video(path, 800, 600, 2);
    TranscriptFromHere played_now;
    Vornelt::play_bik_video(path);
    std::string bytes = utf8(path);
    EXPECT_NE(bytes.find("vid\xC3\xA9os \xC3\xBC\\\xCE\xBA\xCF\x8D\xCE\xBC\xCE\xB1.bik"), std::string::npos) << bytes;
    EXPECT_EQ(played_now.lines(), played(bytes, 800, 600, 2, 800, 600));
}

TEST_F(BinkVideo, AFileWithoutAReadableSizeNeverReachesThePlayer) {
    fs::path short_file = video_path(L"short.bik");
    write_video(short_file, 1024, 768, 1, 27); // the height's last byte is missing
    fs::path folder = video_path(L"a folder.bik");
    fs::create_directories(folder);
    write_video(video_path(L"last.bik"), 1000, 500, 1);
    Vornelt::play_bik_video(video_path(L"last.bik"));

    for(const fs::path &path : {video_path(L"missing.bik"), short_file, folder}) {
        TranscriptFromHere nothing;
        EXPECT_EQ(runtime_error_of([&] { Vornelt::play_bik_video(path); }), "Failed to get BIK video resolution")
            << utf8(path);
        EXPECT_EQ(nothing.lines(), Strings{}) << utf8(path);
        EXPECT_FALSE(override_bik_video_res);
        EXPECT_EQ(bik_video_width, 1000u) << "nothing changed";
        EXPECT_EQ(bik_video_height, 500u) << "nothing changed";
    }
}

TEST_F(BinkVideo, ASizeThatTheGamesPlayerCannotHoldNeverReachesIt) {
    write_video(video_path(L"last.bik"), 1000, 500, 1);
    Vornelt::play_bik_video(video_path(L"last.bik"));
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        std::string error;
    };
    const std::string too_large = " is larger than the game can play (at most 8192 on a side and 64 MiB a frame)";
    const Case cases[] = {
        {0, 0, "Failed to play BIK video: its size of 0 x 0 has no pixels"},
        {0, 720, "Failed to play BIK video: its size of 0 x 720 has no pixels"},
        {1280, 0, "Failed to play BIK video: its size of 1280 x 0 has no pixels"},
        {8193, 1, "Failed to play BIK video: its size of 8193 x 1" + too_large},
        {1, 8193, "Failed to play BIK video: its size of 1 x 8193" + too_large},
        {8192, 2049, "Failed to play BIK video: its size of 8192 x 2049" + too_large}, // just over 64 MiB
        {0xFFFFFFFF, 0xFFFFFFFF, "Failed to play BIK video: its size of 4294967295 x 4294967295" + too_large},
        {16384, 16384, "Failed to play BIK video: its size of 16384 x 16384" + too_large},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.error);
        const fs::path path = video_path(L"refused.bik");
        write_video(path, c.width, c.height, 1);
        TranscriptFromHere nothing;
        EXPECT_EQ(runtime_error_of([&] { Vornelt::play_bik_video(path); }), c.error);
        EXPECT_EQ(nothing.lines(), Strings{});
        EXPECT_FALSE(override_bik_video_res);
        EXPECT_EQ(bik_video_width, 1000u) << "nothing changed";
        EXPECT_EQ(bik_video_height, 500u) << "nothing changed";
    }

    // The largest frames that fit still play: 64 MiB exactly, and a 4K video.
    for(auto [width, height] : {std::pair<std::uint32_t, std::uint32_t>{8192, 2048}, {3840, 2160}}) {
        const fs::path path = video_path(L"large.bik");
        write_video(path, width, height, 1);
        TranscriptFromHere played_now;
        Vornelt::play_bik_video(path);
        EXPECT_EQ(played_now.lines(), played(utf8(path), width, height, 1, width, height));
    }
}

TEST_F(BinkVideo, TheForwardersReachTheVideoLibraryWithTheirArguments) {
    Vornelt::load_bik_functions();
    for(const void *pointer :
        {reinterpret_cast<const void *>(bik_open_addr), reinterpret_cast<const void *>(bik_pause_addr),
         reinterpret_cast<const void *>(bik_next_frame_addr), reinterpret_cast<const void *>(bik_do_frame_addr),
         reinterpret_cast<const void *>(bik_copy_to_buffer_addr), reinterpret_cast<const void *>(bik_wait_addr),
         reinterpret_cast<const void *>(bik_close_addr), reinterpret_cast<const void *>(bik_go_to_addr),
         reinterpret_cast<const void *>(bik_set_volume_addr)}) {
        EXPECT_NE(pointer, nullptr);
    }
    fs::path path = video_path(L"tiny.bik");
    write_video(path, 3, 2, 4);
    std::string name = utf8(path);
    auto address = [](const void *pointer) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
    };

    TranscriptFromHere calls;
    std::uint32_t video = bik_open(address(name.c_str()), 0x80000);
    ASSERT_NE(video, 0u);
    EXPECT_EQ(bik_pause(video, 1), 1u);
    EXPECT_EQ(bik_go_to(video, 3, 0x20), 3u);
    EXPECT_EQ(bik_set_volume(video, 2, 1000), 1000u);
    EXPECT_EQ(bik_do_frame(video), 0u);
    // Two rows of four pixels, the frame copied one pixel in: the library fills three columns of each.
    std::uint32_t buffer[8] = {};
    EXPECT_EQ(bik_copy_to_buffer(video, address(buffer), 16, 2, 1, 0, 0x10), 0u);
    for(int i = 0; i < 8; i++) {
        EXPECT_EQ(buffer[i], i % 4 == 0 ? 0u : 0xFF800340u) << i;
    }
    EXPECT_EQ(bik_next_frame(video), 4u);
    EXPECT_EQ(bik_wait(video), 0u);
    EXPECT_EQ(bik_close(video), 0u);
    EXPECT_EQ(calls.lines(),
              (Strings{"bink: open \"" + name + "\" flags 0x80000: 3x2, 4 frames", "bink: pause 1",
                       "bink: go to frame 3 flags 0x20", "bink: volume of track 2 to 1000", "bink: decode frame 3",
                       "bink: copy frame 3 to 2 rows of 16 bytes at 1,0 flags 0x10", "bink: next frame", "bink: wait",
                       "bink: close"}));
}

// A hook that cannot be installed (another one already holds the site) fails the call and leaves no
// override armed. Run in a child process: the framework's hook can never be installed there afterwards.
TEST(BinkVideoDeathTest, AFailedHookLeavesNoOverrideArmed) {
    auto attempt = [] {
        start_framework_in_game();
        Vornelt::Memory::hook_function(Vornelt::Memory::get_signature("play_bik_video_resolution_set")->data(),
                                       Vornelt::Memory::HookBeforeFunction{std::function<void()>(+[] {})});
        fs::path path = game_directory / L"blocked.bik";
        write_video(path, 640, 360, 1);
        std::string error = runtime_error_of([&] { Vornelt::play_bik_video(path); });
        bool played = game_transcript().find("video: play") != std::string::npos;
        std::exit(error == "address already hooked" && !override_bik_video_res && !played ? 0 : 1);
    };
    EXPECT_EXIT(attempt(), testing::ExitedWithCode(0), "");
}

} // namespace
