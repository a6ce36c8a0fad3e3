// What the stand-in game client draws in each frame, where and in which colour, so that tests can
// tell each stage's pixels in a screenshot. Positions are pixels from the top left of the back
// buffer; the smallest resolution the stand-in draws for is 640 × 480.
#pragma once

#include <cstdint>

namespace Standin::Screen {

/// A filled rectangle; `color` is 0xAARRGGBB (opaque).
struct Box {
    int left;
    int top;
    int width;
    int height;
    std::uint32_t color;

    constexpr int center_x() const { return left + width / 2; }
    constexpr int center_y() const { return top + height / 2; }
    /// The colour as a screenshot holds it, 0xRRGGBB.
    constexpr std::uint32_t rgb() const { return color & 0xFFFFFFU; }
};

inline constexpr std::uint32_t default_width = 640;
inline constexpr std::uint32_t default_height = 480;

/// The world behind every stage: the stand-in's is an empty sky.
inline constexpr std::uint32_t world_color = 0xFF283848;

// The user interface: the main menu (scenario command `main_menu`), a panel (the root widget, a
// container) holding two buttons (text boxes). A widget is drawn at its own bounds (left and top),
// as large as its depth below the root makes it.
inline constexpr Box main_menu_panel{40, 40, 300, 220, 0xFF2050A0};
inline constexpr Box main_menu_buttons[] = {{60, 80, 260, 40, 0xFFE0B040}, {60, 150, 260, 40, 0xFFE0B040}};

// The HUD: its elements' bitmaps (a health and a shield meter), then the navigation points.
inline constexpr Box hud_elements[] = {{40, 400, 200, 24, 0xFF40C040}, {40, 432, 200, 16, 0xFF40B0E0}};
inline constexpr Box navpoint{560, 60, 24, 24, 0xFFE040E0};

// The post-carnage report (scenario command `post_carnage_report`).
inline constexpr Box post_carnage_report{380, 300, 220, 120, 0xFFC04040};

} // namespace Standin::Screen
