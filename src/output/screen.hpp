// The screen that on-screen text scales the 480-line canvas to.
#pragma once

namespace Vornelt {

struct ScreenSize {
    int width;
    int height;
};

/// The game's screen resolution now; zero where the game's record cannot be found.
ScreenSize screen_size() noexcept;

} // namespace Vornelt
