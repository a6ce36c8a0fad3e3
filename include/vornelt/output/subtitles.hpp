// Subtitles: short texts shown centred near the bottom of the screen for a given time, the newest at
// the bottom, sliding and fading in and fading out. Each is word-wrapped once, when it is added, to 80 %
// of the canvas width in the small generic font; a frame listener shows the waiting ones one at a time
// and lays them out with `apply_text`. Client only, on the game's main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "../api.hpp"
#include "../engine/types.hpp"
#include "../event/frame.hpp"
#include "text.hpp"

namespace Vornelt {

struct Subtitle {
    /// The wrapped text: every line followed by "|n", the last one included.
    TextString text;
    std::uint32_t line_count;
    /// When it was shown; the clock's epoch while it waits.
    std::chrono::steady_clock::time_point start_time;
    std::chrono::milliseconds duration;
    Engine::ColorARGB color;

    /// Wraps `text` (which must be set up: see `set_up_subtitles`).
    VORNELT_API Subtitle(std::string text, Engine::ColorARGB color, std::chrono::milliseconds duration);
    VORNELT_API Subtitle(std::wstring text, Engine::ColorARGB color, std::chrono::milliseconds duration);
};

/// Fixes the layout from the screen size of now and installs the frame listener; once. The framework
/// calls it on the client's first tick, after `set_up_text_hook`.
VORNELT_API void set_up_subtitles();

/// Adds a subtitle shown for `duration` (and 370 ms of fading) after the ones already waiting. One
/// added before `set_up_subtitles` waits, unwrapped, until then.
VORNELT_API void add_subtitle(std::string text, Engine::ColorARGB color, std::chrono::milliseconds duration);
VORNELT_API void add_subtitle(std::wstring text, Engine::ColorARGB color, std::chrono::milliseconds duration);

/// The frame listener: shows, animates, lays out and removes the subtitles.
VORNELT_API void update_subtitles(const Event::FrameEvent &event);

} // namespace Vornelt
