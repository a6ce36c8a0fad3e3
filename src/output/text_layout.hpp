// The layout of on-screen text on the 480-line canvas, as pure functions of the text and of what the
// game's font data and the font give: the anchors, the cutting of a text into pieces at its layout
// codes and tabs, and the copy of a text that D3DX measures. No Windows headers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <vornelt/output/text.hpp>

namespace Vornelt::TextLayout {

/// One piece of a text.
template <typename String>
struct TextRect {
    String text;
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    FontAlignment alignment;
};

/// The highest tab stop of the game's font data.
inline constexpr std::size_t last_tab_stop = 17;

/// What the game's font data and the font give a layout.
struct TextMetrics {
    std::int16_t line_height;
    std::int16_t first_line_offset;
    std::array<std::int16_t, last_tab_stop + 1> tab_stops; ///< tab stop k at [k]; [0] is unused
};

struct Point {
    std::int16_t x;
    std::int16_t y;
};

/// A box's top-left corner from its position measured from an anchor, on a canvas `canvas_width` wide.
inline Point anchored(std::int16_t x, std::int16_t y, TextAnchor anchor, float canvas_width) {
    auto truncated = [](float value) { return static_cast<std::int16_t>(static_cast<std::int32_t>(value)); };
    switch(anchor) {
    case TEXT_ANCHOR_TOP_LEFT:
        return {x, y};
    case TEXT_ANCHOR_TOP_RIGHT:
        return {truncated(canvas_width - x), y};
    case TEXT_ANCHOR_BOTTOM_RIGHT:
        return {truncated(canvas_width - x), static_cast<std::int16_t>(480 - y)};
    case TEXT_ANCHOR_BOTTOM_LEFT:
        return {x, static_cast<std::int16_t>(480 - y)};
    case TEXT_ANCHOR_CENTER:
        return {static_cast<std::int16_t>(truncated(canvas_width * 0.5F) + x), static_cast<std::int16_t>(y + 240)};
    }
    return {x, y};
}

/// The pieces of a non-empty text in the box at the anchored point (x, y). The scan stops when the
/// box has no height left; the last character is never read as the start of a code.
template <typename String>
std::vector<TextRect<String>> split_text(const String &text, Point at, std::int16_t width, std::int16_t height,
                                         FontAlignment alignment, const TextMetrics &metrics) {
    using Char = typename String::value_type;
    std::vector<TextRect<String>> pieces;
    std::int16_t current_x = static_cast<std::int16_t>(at.x + metrics.first_line_offset);
    std::int16_t current_y = at.y;
    std::int16_t remaining_height = height;
    FontAlignment current_alignment = alignment;
    std::size_t tab_column = 0;
    std::size_t start = 0;

    auto close = [&](std::size_t end) {
        if(end == start) {
            return;
        }
        const std::int16_t tab = tab_column != 0 ? metrics.tab_stops[tab_column] : 0;
        pieces.push_back({text.substr(start, end - start), static_cast<std::int16_t>(current_x + tab), current_y, width,
                          remaining_height, current_alignment});
    };
    auto next_tab = [&] {
        current_alignment = FONT_ALIGN_LEFT;
        if(tab_column + 1 <= last_tab_stop) {
            tab_column++;
        }
    };

    if(text.size() != 1) {
        std::size_t p = 0;
        while(p + 1 < text.size() && remaining_height > 0) {
            const Char c = text[p];
            const Char d = text[p + 1];
            if(c == Char('\t')) {
                close(p);
                next_tab();
                start = p + 1;
                p = start;
                continue;
            }
            if(c != Char('|') ||
               (d != Char('c') && d != Char('l') && d != Char('n') && d != Char('r') && d != Char('t'))) {
                p++;
                continue;
            }
            close(p);
            if(d == Char('n')) {
                current_y = static_cast<std::int16_t>(current_y + metrics.line_height);
                remaining_height = static_cast<std::int16_t>(remaining_height - metrics.line_height);
                tab_column = 0;
                current_alignment = alignment;
                current_x = at.x;
            }
            else if(d == Char('t')) {
                next_tab();
            }
            else {
                tab_column = 0;
                current_alignment = d == Char('c')   ? FONT_ALIGN_CENTER
                                    : d == Char('l') ? FONT_ALIGN_LEFT
                                                     : FONT_ALIGN_RIGHT;
            }
            start = p + 2;
            p = start;
        }
    }
    close(text.size());
    return pieces;
}

/// The most characters that D3DX measures of a text.
inline constexpr std::size_t measured_characters = 1024;

/// What D3DX measures of a text: "|n" becomes one newline character, and the copy ends after 1024
/// characters (`cut` when the text went on).
template <typename Char>
struct MeasuringCopy {
    std::array<Char, measured_characters + 1> characters; ///< zero-terminated
    std::size_t length = 0;
    bool cut = false;
};

template <typename Char>
void make_measuring_copy(const Char *text, MeasuringCopy<Char> &copy) noexcept {
    copy.length = 0;
    copy.cut = false;
    const Char *at = text;
    while(*at != Char(0)) {
        if(copy.length == measured_characters) {
            copy.cut = true;
            break;
        }
        if(at[0] == Char('|') && at[1] == Char('n')) {
            copy.characters[copy.length++] = Char('\n');
            at += 2;
        }
        else {
            copy.characters[copy.length++] = *at++;
        }
    }
    copy.characters[copy.length] = Char(0);
}

/// Whether D3DX must measure the copy with an underscore after its trailing space (which it would
/// not count otherwise).
template <typename Char>
bool needs_trailing_space_correction(const MeasuringCopy<Char> &copy) noexcept {
    return !copy.cut && copy.length >= 2 && copy.length <= measured_characters - 1 &&
           copy.characters[copy.length - 1] == Char(' ');
}

/// The width of a text in a font tag: the sum of its characters' widths (`width_of` gives a
/// character's width, 0 for one the font lacks), stopping before the sum would pass 32767.
template <typename Char, typename WidthOf>
std::int16_t summed_width(const Char *text, WidthOf &&width_of) {
    std::uint16_t sum = 0;
    for(const Char *at = text; *at != Char(0); at++) {
        using Unsigned = std::make_unsigned_t<Char>;
        const std::int16_t width = width_of(static_cast<std::uint16_t>(static_cast<Unsigned>(*at)));
        if(width == 0) {
            continue;
        }
        const auto next = static_cast<std::uint16_t>(sum + static_cast<std::uint16_t>(width));
        if(static_cast<std::int16_t>(next) < static_cast<std::int16_t>(sum)) {
            break;
        }
        sum = next;
    }
    return static_cast<std::int16_t>(sum);
}

} // namespace Vornelt::TextLayout
