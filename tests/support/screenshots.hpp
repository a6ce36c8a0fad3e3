// What tests look for in the stand-in client's screenshots: the pixels that pass a test in a rectangle,
// the framework's loading screen, and the screenshots that the README shows, kept as the stand-in draws
// them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include "game/screen_layout.hpp"
#include "image/png.hpp"

namespace VorneltTest {

/// The pixels of a kind in a rectangle, and where they lie.
struct Found {
    int count = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

/// The pixels (0xRRGGBB) for which `test` holds, in the rectangle from (left, top) to below (right,
/// bottom).
template <typename Test>
Found pixels(const Standin::Png::Image &image, int left, int top, int right, int bottom, Test &&test) {
    Found found;
    for(int y = top; y < bottom; y++) {
        for(int x = left; x < right; x++) {
            if(test(image.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)))) {
                found.count++;
                found.left = std::min(found.left, x);
                found.top = std::min(found.top, y);
                found.right = std::max(found.right, x);
                found.bottom = std::max(found.bottom, y);
            }
        }
    }
    return found;
}

/// The background of the game's own loading screen.
inline constexpr std::uint32_t game_loading_background = 0x101820;

/// Whether a grid of pixels shows the framework's loading screen: its picture tinted blue (red ≤ green ≤
/// blue in every pixel), the world and the game's own background nowhere.
inline bool shows_the_framework_loading_screen(const Standin::Png::Image &image) {
    constexpr std::uint32_t world = Standin::Screen::world_color & 0xFFFFFF;
    auto channel = [](std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); };
    for(unsigned y = 10; y < image.height; y += 20) {
        for(unsigned x = 10; x < image.width; x += 20) {
            const std::uint32_t pixel = image.pixel(x, y);
            if(pixel == world || pixel == game_loading_background || channel(pixel, 16) > channel(pixel, 8) + 1 ||
               channel(pixel, 8) > channel(pixel, 0) + 1) {
                return false;
            }
        }
    }
    return true;
}

/// Whether the README's screenshot `kept` is the picture `taken` now. With the environment variable
/// VORNELT_UPDATE_SCREENSHOTS set, `taken` is kept in its place first.
inline bool keeps_readme_screenshot(const std::filesystem::path &taken, const std::filesystem::path &kept) {
    namespace fs = std::filesystem;
    if(std::getenv("VORNELT_UPDATE_SCREENSHOTS") != nullptr) {
        fs::create_directories(kept.parent_path());
        fs::remove(kept);
        fs::copy_file(taken, kept);
    }
    if(!fs::exists(kept)) {
        return false;
    }
    const Standin::Png::Image now = Standin::Png::read_file(taken);
    const Standin::Png::Image readme = Standin::Png::read_file(kept);
    return now.width == readme.width && now.height == readme.height && now.rgb == readme.rgb;
}

} // namespace VorneltTest
