/*
 * Stands between the callers of `add_subtitle` and the function itself, using the names of the
 * linker's --wrap option: the `__wrap_` function notes a call's arguments, then passes them to the
 * `__real_` one.
 */
#include "added_subtitles.hpp"

#include <utility>

namespace VorneltTest {

std::vector<AddedSubtitle> subtitles_added;

} // namespace VorneltTest

using Vornelt::Engine::ColorARGB;

extern "C" void
__real__ZN7Vornelt12add_subtitleENSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEENS_6Engine9ColorARGBENSt6chrono8durationIxSt5ratioILx1ELx1000EEEE(
    std::wstring text, ColorARGB color, std::chrono::milliseconds duration);

extern "C" void
__wrap__ZN7Vornelt12add_subtitleENSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEENS_6Engine9ColorARGBENSt6chrono8durationIxSt5ratioILx1ELx1000EEEE(
    std::wstring text, ColorARGB color, std::chrono::milliseconds duration) {
    // The list takes its copy of the text before the call below moves it away.
    VorneltTest::subtitles_added.push_back({text, color, duration});
    __real__ZN7Vornelt12add_subtitleENSt7__cxx1112basic_stringIwSt11char_traitsIwESaIwEEENS_6Engine9ColorARGBENSt6chrono8durationIxSt5ratioILx1ELx1000EEEE(
        std::move(text), color, duration);
}
