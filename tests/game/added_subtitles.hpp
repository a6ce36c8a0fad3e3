// The subtitles that the framework asks `add_subtitle` to show, noted for a game test whose link sends
// the function's calls through added_subtitles.cpp (`vornelt_note_added_subtitles` in CMakeLists.txt).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <vornelt/engine/types.hpp>

namespace VorneltTest {

struct AddedSubtitle {
    std::wstring text;
    Vornelt::Engine::ColorARGB color;
    std::chrono::milliseconds duration;
};

/// Every subtitle asked for, in order, since the test last emptied the list; each is shown as well.
extern std::vector<AddedSubtitle> subtitles_added;

} // namespace VorneltTest
