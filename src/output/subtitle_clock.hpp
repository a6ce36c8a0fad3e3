// The clock that the subtitles read. Tests put their own in its place to show every moment of a
// subtitle's life at the millisecond.
#pragma once

#include <chrono>

namespace Vornelt {

using SubtitleClock = std::chrono::steady_clock::time_point (*)() noexcept;

/// Makes the subtitles read `clock`; null puts the steady clock back.
void set_subtitle_clock(SubtitleClock clock) noexcept;

} // namespace Vornelt
