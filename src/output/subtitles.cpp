// Subtitles: wrapped when they are added, shown one after another by a frame listener, sliding and
// fading in, fading out, and laid out with apply_text for the text hook.
#include <vornelt/output/subtitles.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <utility>
#include <vector>

#include <vornelt/engine/rasterizer.hpp>
#include <vornelt/events.hpp>
#include <vornelt/math.hpp>

namespace Vornelt {

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::steady_clock;

/// The layout, fixed by set_up_subtitles.
struct SubtitleLayout {
    bool set_up = false;
    FontArgument font = GENERIC_FONT_SMALL;
    std::int16_t line_gap = 7;
    std::int16_t bottom_margin = 65;
    std::int16_t baseline = 480 - 65;
    std::int16_t canvas_width = 0;
    std::int32_t maximum_line_width = 0;
    // Used for the slide alone. The height of a drawn block is asked of the font anew in each
    // update.
    std::int16_t line_height_at_set_up = 0;
    Math::QuadraticBezier curve = Math::QuadraticBezier::ease_out();
};

SubtitleLayout layout;
std::deque<Subtitle> waiting;
std::deque<Subtitle> shown; ///< the newest first

/// A subtitle added before the set-up, wrapped by it.
struct EarlySubtitle {
    TextString text;
    Engine::ColorARGB color;
    milliseconds duration;
};
std::vector<EarlySubtitle> early;

// Compared with >, so the next subtitle comes once 121 ms have passed, after the 120 ms intro of
// the one before it.
constexpr nanoseconds next_subtitle_after{120'999'999};
// Compared with <=, so the intro covers the whole milliseconds 0 to 119.
constexpr nanoseconds intro_length{119'999'999};
constexpr std::int64_t fade_in_milliseconds = 120;
constexpr std::int64_t fade_out_milliseconds = 250;
// The 120 ms of the fade-in plus the 250 ms of the fade-out. With a duration of 2000 ms the
// fade-out starts at 2120 ms and the subtitle is removed at 2370 ms.
constexpr std::int64_t shown_past_duration_milliseconds = 370;

/// A duration as a subtitle keeps it: held within some thirty-five thousand years either way, so that
/// the frame listener's sums of durations and times never overflow.
milliseconds held_duration(milliseconds duration) noexcept {
    constexpr milliseconds longest{std::int64_t{1} << 50};
    return std::clamp(duration, -longest, longest);
}

/// The y coordinate of the fades' and the slide's curve at t.
float curve_y(float t, bool reverse = false) {
    return layout.curve.get_point(t, reverse).y;
}

// Splits at spaces, joins the words into lines and rewrites the text with "|n" after each line,
// the last included. "a b" on one line becomes "a b|n" and gives 1; an empty text, or one of
// spaces alone, stays empty and gives 0.
template <typename String>
std::uint32_t wrap(String &text) {
    using Char = typename String::value_type;
    std::vector<String> lines;
    String line;
    String word;
    for(Char c : text) {
        if(c != Char(' ')) {
            word.push_back(c);
            continue;
        }
        // Before the set-up nothing is measured: the text stays one line.
        const std::int16_t width = layout.set_up ? get_text_pixel_length(line.c_str(), layout.font) : 0;
        // The line is measured without the word that waits to join it, and a negative width counts
        // as too wide. The word then starts the next line.
        if(layout.set_up && (width < 0 || width >= layout.maximum_line_width)) {
            lines.push_back(std::move(line));
            line = word;
        }
        else {
            if(!line.empty()) {
                // Consecutive spaces inside a line survive, because an empty word still adds its
                // space. Leading and trailing ones are dropped.
                line.push_back(Char(' '));
            }
            line += word;
        }
        word.clear();
    }
    if(!word.empty()) {
        if(!line.empty()) {
            line.push_back(Char(' '));
        }
        line += word;
    }
    if(!line.empty()) {
        lines.push_back(std::move(line));
    }
    text.clear();
    for(const String &wrapped : lines) {
        text += wrapped;
        text.push_back(Char('|'));
        text.push_back(Char('n'));
    }
    return static_cast<std::uint32_t>(lines.size());
}

// Wrapping needs the font and the line width, so before the set-up a text is only stored.
// Afterwards the Subtitle constructor wraps it as it enters the queue.
void add(TextString text, Engine::ColorARGB color, milliseconds duration) {
    if(!layout.set_up) {
        early.push_back({std::move(text), color, duration});
        return;
    }
    std::visit([&](auto &string) { waiting.emplace_back(std::move(string), color, duration); }, text);
}

// The waiting queue must not be empty. The time starts here and not when the subtitle was added,
// so waiting takes nothing from its duration.
void show_next() {
    shown.push_front(std::move(waiting.front()));
    waiting.pop_front();
    shown.front().start_time = steady_clock::now();
}

std::int64_t whole_milliseconds(nanoseconds elapsed) noexcept {
    return std::chrono::duration_cast<milliseconds>(elapsed).count();
}

} // namespace

Subtitle::Subtitle(std::string text, Engine::ColorARGB color, milliseconds duration)
    : text(std::move(text)), line_count(0), start_time(), duration(held_duration(duration)), color(color) {
    line_count = wrap(std::get<std::string>(this->text));
}

Subtitle::Subtitle(std::wstring text, Engine::ColorARGB color, milliseconds duration)
    : text(std::move(text)), line_count(0), start_time(), duration(held_duration(duration)), color(color) {
    line_count = wrap(std::get<std::wstring>(this->text));
}

void set_up_subtitles() {
    if(layout.set_up) {
        return;
    }
    // Without a resolution (no device yet) the canvas is the game's own 640 × 480.
    const Engine::Resolution &resolution = Engine::get_resolution();
    const int width = resolution.width != 0 && resolution.height != 0 ? resolution.width : 640;
    const int height = resolution.width != 0 && resolution.height != 0 ? resolution.height : 480;
    const double aspect = static_cast<double>(width) / height;
    layout.font = GENERIC_FONT_SMALL;
    layout.line_gap = 7;
    layout.bottom_margin = 65;
    // The canvas is always 480 high and as wide as the aspect ratio asks: 1920 × 1080 gives 853,
    // and a maximum line width of 683.
    layout.canvas_width =
        static_cast<std::int16_t>(std::roundf(static_cast<float>(width) / static_cast<float>(height) * 480.0F));
    layout.maximum_line_width = static_cast<std::int32_t>(std::round(0.8 * aspect * 480.0));
    layout.baseline = static_cast<std::int16_t>(480 - layout.bottom_margin);
    layout.line_height_at_set_up = get_font_pixel_height(layout.font);
    layout.curve = Math::QuadraticBezier::ease_out();
    // Must come before the loop, or add would push the subtitles back into the very list being
    // walked.
    layout.set_up = true;
    for(EarlySubtitle &subtitle : early) {
        add(std::move(subtitle.text), subtitle.color, subtitle.duration);
    }
    early.clear();
    // The early return above keeps the listener from being registered twice.
    Event::EventHandler<Event::FrameEvent>::add_listener_const(update_subtitles, Event::EVENT_PRIORITY_DEFAULT);
}

void add_subtitle(std::string text, Engine::ColorARGB color, milliseconds duration) {
    add(std::move(text), color, duration);
}

void add_subtitle(std::wstring text, Engine::ColorARGB color, milliseconds duration) {
    add(std::move(text), color, duration);
}

void update_subtitles(const Event::FrameEvent &) {
    if(shown.empty()) {
        if(waiting.empty()) {
            return;
        }
        show_next();
    }
    else if(!waiting.empty() && steady_clock::now() - shown.front().start_time > next_subtitle_after) {
        show_next();
    }

    // Both ways to this point leave at least one subtitle shown, so front() is valid.
    const nanoseconds intro_elapsed = steady_clock::now() - shown.front().start_time;
    const bool intro = intro_elapsed <= intro_length;
    float fade = 0.0F;
    std::int16_t y = layout.baseline;
    if(intro) {
        const float t =
            static_cast<float>(whole_milliseconds(intro_elapsed)) / static_cast<float>(fade_in_milliseconds);
        fade = 1.0F - curve_y(t);
        // With an older subtitle on the screen the whole stack starts lower and moves up. A
        // subtitle on its own only fades in.
        if(shown.size() > 1) {
            const float slide =
                static_cast<float>(layout.line_gap + layout.line_height_at_set_up) * 0.5F * curve_y(t, true);
            y = static_cast<std::int16_t>(y + static_cast<std::int32_t>(std::roundf(slide)));
        }
    }

    for(auto subtitle = shown.begin(); subtitle != shown.end();) {
        const bool newest = subtitle == shown.begin();
        const std::int64_t m = whole_milliseconds(steady_clock::now() - subtitle->start_time);
        // Compared in milliseconds, since the longest held duration would not fit into 64 bits as
        // nanoseconds.
        const std::int64_t duration = subtitle->duration.count();
        if(m >= duration + shown_past_duration_milliseconds) {
            // erase returns the next subtitle, so the iterator is not advanced again. y is left
            // alone, so an expired subtitle takes up no room. One with a duration of -370 ms or
            // less goes here before it is ever drawn.
            subtitle = shown.erase(subtitle);
            continue;
        }
        float alpha = subtitle->color.alpha;
        if(newest && intro) {
            alpha -= fade;
        }
        else if(duration + shown_past_duration_milliseconds - m <= fade_out_milliseconds) {
            alpha -= curve_y(static_cast<float>(m - duration - fade_in_milliseconds) /
                             static_cast<float>(fade_out_milliseconds));
        }
        Engine::ColorARGB color = subtitle->color;
        // The fades are subtracted, not multiplied, so the result can fall below 0: an alpha of
        // 0.5 less a fade of 0.7 is drawn as 0.
        color.alpha = std::clamp(alpha, 0.0F, 1.0F);
        const auto block = static_cast<std::int16_t>(subtitle->line_count * get_font_pixel_height(layout.font));
        apply_text(subtitle->text, 0, static_cast<std::int16_t>(y - block), layout.canvas_width, block, color,
                   layout.font, FONT_ALIGN_CENTER, TEXT_ANCHOR_TOP_LEFT, false);
        // The newest subtitle stands lowest and older ones go above it. From a baseline of 415,
        // two lines of 15 pixels are drawn from 385 to 415, and the next block ends at 378.
        y = static_cast<std::int16_t>(y - (layout.line_gap + block));
        ++subtitle;
    }
}

} // namespace Vornelt
