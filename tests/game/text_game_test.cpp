// On-screen text inside a stand-in game client with the font override off, over the font tags of the
// test maps fontgulch and fontgulch_plain (tests/maps/text_maps.json): the generic fonts, line
// heights and pixel lengths of the font tags, the layout of texts on the canvas, the game's text
// routine drawing on the real device, the subtitles at every moment of their lives, and Vornelt.output.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/output/fonts.hpp>
#include <vornelt/output/subtitles.hpp>
#include <vornelt/output/text.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "game/game_clock.hpp"
#include "game/renderer.hpp"
#include "game/screen_layout.hpp"
#include "game_test_support.hpp"
#include "text_test_support.hpp"
#include "lua_test_support.hpp"
#include "output/game_font_data.hpp"
#include "output/text_queue.hpp"
#include "plugins/plugin_list.hpp"

namespace {

using namespace Vornelt;
using namespace VorneltTest;
using Engine::ResourceHandle;
using std::chrono::milliseconds;

/// A queued piece of text as a test writes it.
struct Piece {
    std::string text;
    std::int16_t left, top, right, bottom;
    FontAlignment alignment;

    friend bool operator==(const Piece &, const Piece &) = default;
    friend std::ostream &operator<<(std::ostream &out, const Piece &piece) {
        return out << '"' << piece.text << "\" " << piece.left << ',' << piece.top << ' ' << piece.right << ','
                   << piece.bottom << " alignment " << piece.alignment;
    }
};

std::string narrow(const TextString &text) {
    if(const auto *narrow = std::get_if<std::string>(&text)) {
        return *narrow;
    }
    const std::wstring &wide = std::get<std::wstring>(text);
    std::string result;
    for(wchar_t c : wide) {
        result += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return result;
}

/// The queue's texts as pieces, and the queue emptied.
std::vector<Piece> take_queue() {
    std::vector<Piece> pieces;
    for(const Text &text : text_queue()) {
        pieces.push_back({narrow(text.text), text.left, text.top, text.right, text.bottom, text.alignment});
    }
    text_queue().clear();
    return pieces;
}

constexpr Engine::ColorARGB white{1, 1, 1, 1};

using Clock = std::chrono::steady_clock;

/// Moves the game's clock, which the suite moves by hand, on to `moment`.
void move_clock_to(Clock::time_point moment) {
    if(moment < Clock::now()) {
        throw std::logic_error("the game's clock does not go back");
    }
    Standin::advance_clock(moment - Clock::now());
}

/// What a frame listener of the subtitles queues for the text hook, at a moment of the clock.
std::vector<Text> subtitles_at(Clock::time_point moment) {
    move_clock_to(moment);
    text_queue().clear();
    update_subtitles(Event::FrameEvent(Event::EVENT_TIME_BEFORE));
    std::vector<Text> queued = text_queue();
    text_queue().clear();
    return queued;
}

class TextGame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        start_framework_in_game_with_maps({"fontgulch", "fontgulch_plain"});
        device_created = Standin::start_renderer();
        Standin::set_manual_clock(true);
        // Before the first tick the text hook is not set up: a queued text waits, an immediate one is
        // not drawn, and a subtitle waits for the subtitles' set-up.
        apply_text(std::string("early"), 0, 0, 100, 20, white, GENERIC_FONT_SMALL, FONT_ALIGN_LEFT,
                   TEXT_ANCHOR_TOP_LEFT, false);
        apply_text(std::string("early"), 0, 0, 100, 20, white, GENERIC_FONT_SMALL, FONT_ALIGN_LEFT,
                   TEXT_ANCHOR_TOP_LEFT, true);
        queued_before_set_up = take_queue().size();
        add_subtitle(std::string("before the set-up"), white, milliseconds(500));
        // The map is there when the first tick sets the subtitles up, as the game's user interface map is.
        map_loaded = Standin::game_start_map("fontgulch");
        game_main_loop_tick();
        // The subtitle added before the set-up was kept for it; it is the first one shown, and gone 500 ms
        // and 370 ms of fading later.
        using namespace std::chrono_literals;
        const Clock::time_point shown_at = Clock::now();
        for(const Text &text : subtitles_at(shown_at)) {
            early_subtitle.push_back(narrow(text.text));
        }
        early_subtitle_left = subtitles_at(shown_at + 870ms).size();
    }

    static void TearDownTestSuite() { Standin::set_manual_clock(false); }

    void SetUp() override {
        ASSERT_TRUE(device_created) << game_transcript();
        ASSERT_TRUE(map_loaded) << game_transcript();
    }

    static void load_map(const char *name) { ASSERT_TRUE(Standin::game_start_map(name)) << game_transcript(); }

    static inline bool device_created = false;
    static inline bool map_loaded = false;
    static inline std::size_t queued_before_set_up = 0;
    static inline std::vector<std::string> early_subtitle;
    static inline std::size_t early_subtitle_left = 0;
};

TEST_F(TextGame, BeforeTheTextHookIsSetUpTextsAreQueuedAndNeverDrawn) {
    EXPECT_EQ(queued_before_set_up, 1U);
    EXPECT_EQ(occurrences(game_transcript(), "text drawn: \"early\""), 0U) << game_transcript();
    EXPECT_NE(get_current_font_data(), nullptr);
}

TEST_F(TextGame, GenericFontsComeFromTheMapsTagsWithTheirFallbacks) {
    struct Case {
        const char *map;
        GenericFont font;
        const char *tag;
    };
    const Case cases[] = {
        {"fontgulch", GENERIC_FONT_CONSOLE, "ui\\console"},
        {"fontgulch", GENERIC_FONT_SYSTEM, "ui\\system"},
        {"fontgulch", GENERIC_FONT_SMALL, "ui\\small_ui"},
        {"fontgulch", GENERIC_FONT_LARGE, "ui\\large_ui"},
        {"fontgulch", GENERIC_FONT_SMALLER, "ui\\gamespy"},
        {"fontgulch", GENERIC_FONT_TICKER, "ui\\ticker"},
        {"fontgulch_plain", GENERIC_FONT_SMALLER, "ui\\small_ui"},
        {"fontgulch_plain", GENERIC_FONT_TICKER, "ui\\console"},
    };
    for(const Case &c : cases) {
        load_map(c.map);
        SCOPED_TRACE(std::string(c.map) + " " + c.tag);
        EXPECT_EQ(get_generic_font(c.font), font_tag(c.tag));
        EXPECT_NE(get_generic_font(c.font).handle, ResourceHandle::none);
    }
    load_map("fontgulch");
    EXPECT_EQ(&get_generic_font(GENERIC_FONT_TICKER), &Engine::get_tag("ui\\ticker", Engine::TAG_CLASS_FONT)->handle)
        << "the handle as the game keeps it";

    const std::pair<const char *, GenericFont> names[] = {
        {"console", GENERIC_FONT_CONSOLE}, {"system", GENERIC_FONT_SYSTEM}, {"small", GENERIC_FONT_SMALL},
        {"smaller", GENERIC_FONT_SMALLER}, {"large", GENERIC_FONT_LARGE},   {"ticker", GENERIC_FONT_TICKER},
        {"Small", GENERIC_FONT_CONSOLE},   {"", GENERIC_FONT_CONSOLE},      {"tickers", GENERIC_FONT_CONSOLE},
        {nullptr, GENERIC_FONT_CONSOLE},
    };
    for(const auto &[name, font] : names) {
        EXPECT_EQ(generic_font_from_string(name), font) << (name != nullptr ? name : "null");
    }
}

TEST_F(TextGame, AMapWithoutTheGlobalsFontsGivesNoHandleAndMeasuresNothing) {
    load_map("fontgulch_plain");
    Engine::Tag *globals = Engine::get_tag("globals\\globals", Engine::TAG_CLASS_GLOBALS);
    ASSERT_NE(globals, nullptr);
    const std::uint32_t saved = globals->primary_class;
    globals->primary_class = Engine::TAG_CLASS_NONE; // as if the map had no globals tag
    EXPECT_EQ(get_generic_font(GENERIC_FONT_SMALL).handle, ResourceHandle::none);
    get_generic_font(GENERIC_FONT_SMALL).handle = 5;
    EXPECT_EQ(get_generic_font(GENERIC_FONT_LARGE).handle, ResourceHandle::none) << "a write into none is gone";
    EXPECT_EQ(get_font_pixel_height(GENERIC_FONT_SMALL), 0);
    EXPECT_EQ(get_text_pixel_length("abc", GENERIC_FONT_SMALL), 0);
    globals->primary_class = static_cast<Engine::TagClassInt>(saved);
    load_map("fontgulch");
}

TEST_F(TextGame, LineHeightsAreTheFontTagsHeights) {
    struct Case {
        FontArgument font;
        std::int16_t height;
    };
    const Case cases[] = {
        {GENERIC_FONT_SMALL, 10},       {GENERIC_FONT_LARGE, 20},
        {GENERIC_FONT_CONSOLE, 12},     {GENERIC_FONT_SYSTEM, 10},
        {GENERIC_FONT_TICKER, 11},      {GENERIC_FONT_SMALLER, 12},
        {font_tag("ui\\large_ui"), 20}, {font_tag("ui\\indexed"), 0},
        {font_tag("ui\\broken"), 0},    {ResourceHandle{ResourceHandle::none}, 0},
        {ResourceHandle{0xFFFF}, 0},
    };
    for(std::size_t i = 0; i < std::size(cases); i++) {
        EXPECT_EQ(get_font_pixel_height(cases[i].font), cases[i].height) << i;
    }
}

TEST_F(TextGame, PixelLengthsSumTheWidthsOfTheFontTagsCharacters) {
    // ui\small_ui: 6 units a character, "i" 3, "l" 4, "W" 7, U+53E3 9; ui\system has only A, B and C
    // (7 each); ui\large_ui 11; ui\console 5.
    struct Case {
        std::string text;
        FontArgument font;
        std::int16_t length;
    };
    const Case cases[] = {
        {"", GENERIC_FONT_SMALL, 0},
        {"Wil", GENERIC_FONT_SMALL, 14},
        {"a b", font_tag("ui\\small_ui"), 18},
        {"a|nb", GENERIC_FONT_SMALL, 24}, // the bar and the n count as characters
        {"a\xC0"
         "b",
         GENERIC_FONT_SMALL, 12},        // a character that the font lacks counts nothing
        {"\xE9", GENERIC_FONT_SMALL, 6}, // an 8-bit character is unsigned: U+00E9
        {"ABCD", GENERIC_FONT_SYSTEM, 21},
        {"AB", GENERIC_FONT_LARGE, 22},
        {"AB", GENERIC_FONT_CONSOLE, 10},
        {std::string(4682, 'W'), GENERIC_FONT_SMALL, 32767}, // stops below 32768
        {std::string(2000, 'a'), GENERIC_FONT_SMALL, 12000}, // no limit on the characters of a font tag
        {"abc", font_tag("ui\\indexed"), 0},                 // an indexed tag whose data address is at most 0xFFFF
        {"abc", font_tag("ui\\broken"), 0},                  // a character table outside the tag data
        {"abc", ResourceHandle{ResourceHandle::none}, 0},
    };
    for(const Case &c : cases) {
        EXPECT_EQ(get_text_pixel_length(c.text.c_str(), c.font), c.length) << c.text.substr(0, 20);
    }
    EXPECT_EQ(get_text_pixel_length(L"\u00e9\u53e3", GENERIC_FONT_SMALL), 15);
    EXPECT_EQ(get_text_pixel_length(L"a\u0100b", GENERIC_FONT_SMALL), 12);
    EXPECT_EQ(text_pixel_length_t<wchar_t>(L"Wil", GENERIC_FONT_SMALL), 14);
    EXPECT_EQ(get_text_pixel_length(static_cast<const char *>(nullptr), GENERIC_FONT_SMALL), 0);
}

TEST_F(TextGame, ApplyTextCutsATextIntoPiecesAtItsCodesAndTabs) {
    std::byte *font_data = get_current_font_data();
    ASSERT_NE(font_data, nullptr);
    const std::int16_t first_line_offset = 3;
    std::int16_t saved_offset;
    std::memcpy(&saved_offset, font_data + GameFontData::first_line_offset, sizeof(saved_offset));
    std::memcpy(font_data + GameFontData::first_line_offset, &first_line_offset, sizeof(first_line_offset));

    // The box: 200 × 40 at (100, 50); ui\small_ui's lines are 10 high; the stand-in's tab stop k lies
    // 60 × k to the right.
    struct Case {
        std::string name;
        TextString text;
        std::int16_t x, y, height;
        FontAlignment alignment;
        TextAnchor anchor;
        std::vector<Piece> pieces;
    };
    const auto L = FONT_ALIGN_LEFT, R = FONT_ALIGN_RIGHT, C = FONT_ALIGN_CENTER;
    const Case cases[] = {
        {"a right-aligned part",
         std::string("Score|r42"),
         100,
         50,
         40,
         L,
         TEXT_ANCHOR_TOP_LEFT,
         {{"Score", 103, 50, 303, 90, L}, {"42", 103, 50, 303, 90, R}}},
        {"a new line",
         std::string("a|nb"),
         100,
         50,
         40,
         L,
         TEXT_ANCHOR_TOP_LEFT,
         {{"a", 103, 50, 303, 90, L}, {"b", 100, 60, 300, 90, L}}},
        {"a new line restores the alignment",
         std::string("x|ry|nz"),
         100,
         50,
         40,
         C,
         TEXT_ANCHOR_TOP_LEFT,
         {{"x", 103, 50, 303, 90, C}, {"y", 103, 50, 303, 90, R}, {"z", 100, 60, 300, 90, C}}},
        {"no code", std::string("a|xb"), 100, 50, 40, L, TEXT_ANCHOR_TOP_LEFT, {{"a|xb", 103, 50, 303, 90, L}}},
        {"a last bar", std::string("abc|"), 100, 50, 40, L, TEXT_ANCHOR_TOP_LEFT, {{"abc|", 103, 50, 303, 90, L}}},
        {"a last tab", std::string("abc\t"), 100, 50, 40, L, TEXT_ANCHOR_TOP_LEFT, {{"abc\t", 103, 50, 303, 90, L}}},
        {"one bar", std::string("|"), 100, 50, 40, L, TEXT_ANCHOR_TOP_LEFT, {{"|", 103, 50, 303, 90, L}}},
        {"no text", std::string(""), 100, 50, 40, L, TEXT_ANCHOR_TOP_LEFT, {}},
        {"no height", std::string("a|nb"), 100, 50, 0, L, TEXT_ANCHOR_TOP_LEFT, {{"a|nb", 103, 50, 303, 50, L}}},
        {"one line of height",
         std::string("a|nb|nc"),
         100,
         50,
         10,
         L,
         TEXT_ANCHOR_TOP_LEFT,
         {{"a", 103, 50, 303, 60, L}, {"b|nc", 100, 60, 300, 60, L}}},
        {"codes",
         std::string("|cMid|lLeft|tTab"),
         100,
         50,
         40,
         R,
         TEXT_ANCHOR_TOP_LEFT,
         {{"Mid", 103, 50, 303, 90, C}, {"Left", 103, 50, 303, 90, L}, {"Tab", 163, 50, 363, 90, L}}},
        {"a tab, then a new line",
         std::string("\ta|nb"),
         100,
         50,
         40,
         R,
         TEXT_ANCHOR_TOP_LEFT,
         {{"a", 163, 50, 363, 90, L}, {"b", 100, 60, 300, 90, R}}},
        // "|c", "|l" and "|r" each set the tab column back to 0 on the same line.
        {"a tab, then a centred part",
         std::string("\tx|cy"),
         100,
         50,
         40,
         L,
         TEXT_ANCHOR_TOP_LEFT,
         {{"x", 163, 50, 363, 90, L}, {"y", 103, 50, 303, 90, C}}},
        {"a tab, then a left part",
         std::string("\tx|ly"),
         100,
         50,
         40,
         R,
         TEXT_ANCHOR_TOP_LEFT,
         {{"x", 163, 50, 363, 90, L}, {"y", 103, 50, 303, 90, L}}},
        {"a tab, then a right part",
         std::string("\t\tx|ry"),
         100,
         50,
         40,
         L,
         TEXT_ANCHOR_TOP_LEFT,
         {{"x", 223, 50, 423, 90, L}, {"y", 103, 50, 303, 90, R}}},
        {"eighteen tabs",
         std::string(18, '\t') + "x",
         100,
         50,
         40,
         L,
         TEXT_ANCHOR_TOP_LEFT,
         {{"x", 1123, 50, 1323, 90, L}}},
        {"a wide bar before a letter that is no code",
         std::wstring(L"a|\u016Eb"),
         100,
         50,
         40,
         L,
         TEXT_ANCHOR_TOP_LEFT,
         {{"a|?b", 103, 50, 303, 90, L}}},
        {"anchor top right", std::string("a"), 100, 50, 40, L, TEXT_ANCHOR_TOP_RIGHT, {{"a", 543, 50, 743, 90, L}}},
        {"anchor bottom right",
         std::string("a"),
         100,
         100,
         40,
         L,
         TEXT_ANCHOR_BOTTOM_RIGHT,
         {{"a", 543, 380, 743, 420, L}}},
        {"anchor bottom left", std::string("a"), 0, 20, 40, L, TEXT_ANCHOR_BOTTOM_LEFT, {{"a", 3, 460, 203, 500, L}}},
        {"anchor centre", std::string("a"), 0, 0, 40, L, TEXT_ANCHOR_CENTER, {{"a", 323, 240, 523, 280, L}}},
        {"an unknown anchor", std::string("a"), 10, 20, 40, L, static_cast<TextAnchor>(9), {{"a", 13, 20, 213, 60, L}}},
    };
    for(const Case &c : cases) {
        apply_text(c.text, c.x, c.y, 200, c.height, white, GENERIC_FONT_SMALL, c.alignment, c.anchor, false);
        EXPECT_EQ(take_queue(), c.pieces) << c.name;
    }

    // The pieces carry the font's tag, the colour and no override font; the canvas width of the anchors
    // is a plugin's to change.
    const Engine::ColorARGB red{1, 1, 0, 0};
    widescreen_width_480p = 853.0F;
    apply_text(std::string("a"), 100, 50, 200, 40, red, font_tag("ui\\large_ui"), L, TEXT_ANCHOR_TOP_RIGHT, false);
    widescreen_width_480p = 640.0F;
    ASSERT_EQ(text_queue().size(), 1U);
    const Text &text = text_queue()[0];
    EXPECT_EQ(text.left, 756);
    EXPECT_EQ(text.font_tag, font_tag("ui\\large_ui"));
    EXPECT_EQ(std::memcmp(&text.color, &red, sizeof(red)), 0);
    EXPECT_EQ(text.override_font, nullptr);
    text_queue().clear();
    std::memcpy(font_data + GameFontData::first_line_offset, &saved_offset, sizeof(saved_offset));
}

/// The bounds of the pixels of `screen` in the colour `rgb` (0xRRGGBB) in the rectangle.
struct Bounds {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; // right and bottom inclusive
    bool empty() const { return right < 0; }
};
Bounds pixels_of(const Standin::Png::Image &screen, std::uint32_t rgb, int left, int top, int right, int bottom) {
    Bounds bounds;
    for(int y = top; y < bottom; y++) {
        for(int x = left; x < right; x++) {
            if(screen.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) == rgb) {
                bounds.left = std::min(bounds.left, x);
                bounds.top = std::min(bounds.top, y);
                bounds.right = std::max(bounds.right, x);
                bounds.bottom = std::max(bounds.bottom, y);
            }
        }
    }
    return bounds;
}

TEST_F(TextGame, TheGamesRoutineDrawsATextInItsBoxAndColourAndLeavesTheFontDataAsItWas) {
    const std::vector<std::byte> font_data(get_current_font_data(), get_current_font_data() + GameFontData::size);
    const Engine::ColorARGB red{1, 1, 0, 0};
    const Engine::ColorARGB green{1, 0, 1, 0};
    const Engine::ColorARGB blue{1, 0, 0, 1};
    // ui\large_ui: glyphs of 10 × 14 pixels, 11 apart; "H" is lit in its first and last columns.
    play_frame_drawing([&] {
        apply_text(std::string("HH"), 100, 100, 300, 40, red, GENERIC_FONT_LARGE, FONT_ALIGN_LEFT, TEXT_ANCHOR_TOP_LEFT,
                   true);
        apply_text(std::string("HH"), 100, 150, 300, 40, green, GENERIC_FONT_LARGE, FONT_ALIGN_RIGHT,
                   TEXT_ANCHOR_TOP_LEFT, true);
        apply_text(std::string(40, 'H'), 100, 200, 300, 40, blue, GENERIC_FONT_LARGE, FONT_ALIGN_CENTER,
                   TEXT_ANCHOR_TOP_LEFT, true);
        apply_text(std::string("HH"), 100, 250, 300, 40, red, font_tag("ui\\broken"), FONT_ALIGN_LEFT,
                   TEXT_ANCHOR_TOP_LEFT, true);
    });
    const std::vector<std::byte> after(get_current_font_data(), get_current_font_data() + GameFontData::size);
    EXPECT_EQ(after, font_data) << "the game's font, justification and colour as they were";

    const Standin::Png::Image screen = Standin::read_screen();
    // Red: from the box's left edge, 2 units (the ascending height 16 less the glyph's 14) below its top.
    const Bounds left = pixels_of(screen, 0xFF0000, 0, 0, 640, 300);
    EXPECT_EQ(left.left, 100);
    EXPECT_EQ(left.top, 102);
    EXPECT_EQ(left.right, 120);
    EXPECT_EQ(left.bottom, 115);
    // Green: ends a character's spacing (2 pixels) before the box's right edge.
    const Bounds right = pixels_of(screen, 0x00FF00, 0, 0, 640, 300);
    EXPECT_EQ(right.right, 398);
    EXPECT_EQ(right.left, 378);
    EXPECT_EQ(right.top, 152);
    // Blue: 440 units of text centred in a box of 300: cut at the box's edges.
    const Bounds centred = pixels_of(screen, 0x0000FF, 0, 0, 640, 480);
    EXPECT_EQ(centred.left, 100);
    EXPECT_EQ(centred.right, 399);
    EXPECT_EQ(centred.top, 202);
    // No red pixel of the text in the font whose characters lie outside the tag data.
    EXPECT_TRUE(pixels_of(screen, 0xFF0000, 0, 240, 640, 300).empty());
    const std::string transcript = game_transcript();
    EXPECT_NE(transcript.find("text drawn: \"HH\" in ui\\large_ui at 100,100 to 400,140, justification 0, colour "
                              "1.00 1.00 0.00 0.00"),
              std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("text drawn: \"HH\" in ui\\large_ui at 100,150 to 400,190, justification 1"),
              std::string::npos);
    EXPECT_NE(transcript.find("text drawn: \"HH\" in ui\\broken at 100,250 to 400,290"), std::string::npos)
        << "the game draws nothing of it";
}

TEST_F(TextGame, AWideTextAndATextLongerThanTheGamesBufferAreDrawnByTheGamesRoutines) {
    play_frame_drawing([&] {
        apply_text(std::wstring(L"\u00e9\u53e3|n") + std::wstring(3000, L'a'), 10, 10, 600, 40, white,
                   GENERIC_FONT_SMALL, FONT_ALIGN_LEFT, TEXT_ANCHOR_TOP_LEFT, true);
    });
    const std::string transcript = game_transcript();
    EXPECT_NE(transcript.find("text drawn: \"\xC3\xA9\xE5\x8F\xA3\" in ui\\small_ui at 10,10 to 610,50"),
              std::string::npos)
        << "the wide routine";
    EXPECT_NE(transcript.find("text drawn: \"" + std::string(GameFontData::text_capacity, 'a') + "\" in ui\\small_ui"),
              std::string::npos)
        << "cut to what the game's buffer holds";
}

TEST_F(TextGame, SubtitlesAreWrappedShownStackedFadedAndRemovedOnTime) {
    using namespace std::chrono_literals;
    const auto start = Clock::now() + 1h;

    EXPECT_EQ(early_subtitle, std::vector<std::string>{"before the set-up"});
    EXPECT_EQ(early_subtitle_left, 0U);

    // Twenty words of 30 units: a line is closed at the first space after it has reached 512 units
    // (80 % of the canvas of 640), so the first line holds fifteen words.
    std::string words;
    for(int i = 0; i < 20; i++) {
        words += (i == 0 ? "" : " ") + std::string("abcde");
    }
    const Subtitle wrapped(words, white, 1000ms);
    EXPECT_EQ(wrapped.line_count, 2U);
    std::string fifteen = "abcde";
    for(int i = 1; i < 15; i++) {
        fifteen += " abcde";
    }
    EXPECT_EQ(std::get<std::string>(wrapped.text), fifteen + "|n" + fifteen.substr(0, 5 * 6 - 1) + "|n");
    EXPECT_EQ(Subtitle(std::string("oneverylongwordwithoutspaces"), white, 1000ms).line_count, 1U);

    // A line is closed at a space once its width has reached the maximum, 512, and not before: thirteen
    // words of 30 units and their spaces of 6, then a word of 44 (six letters of 6 and two "l" of 4) make
    // 512; with an "i" of 3 in place of one "l", 511.
    std::string thirteen;
    for(int i = 0; i < 13; i++) {
        thirteen += "abcde ";
    }
    EXPECT_EQ(get_text_pixel_length((thirteen + "abcdefll").c_str(), GENERIC_FONT_SMALL), 512);
    const Subtitle reaching(thirteen + "abcdefll next word", white, 1000ms);
    EXPECT_EQ(std::get<std::string>(reaching.text), thirteen + "abcdefll|nnext word|n");
    EXPECT_EQ(reaching.line_count, 2U);
    const Subtitle below(thirteen + "abcdefli next word", white, 1000ms);
    EXPECT_EQ(std::get<std::string>(below.text), thirteen + "abcdefli next word|n");
    EXPECT_EQ(below.line_count, 1U);
    EXPECT_EQ(Subtitle(std::string(""), white, 1000ms).line_count, 0U);

    // Two subtitles added together: the first is shown at once and fades in over 120 ms at the bottom of
    // the canvas, 415 units down, in the small font (10 units a line).
    const auto t0 = start + 1h;
    add_subtitle(std::string("first"), Engine::ColorARGB{0.5F, 1, 1, 1}, 1000ms);
    add_subtitle(std::wstring(L"second"), white, 0ms);
    struct Moment {
        std::chrono::milliseconds at;
        std::vector<Piece> pieces; ///< the newest first
        std::vector<float> alphas;
    };
    const auto C = FONT_ALIGN_CENTER;
    const Moment moments[] = {
        {0ms, {{"first", 0, 405, 640, 415, C}}, {0.0F}},
        {100ms, {{"first", 0, 405, 640, 415, C}}, {0.5F - (1.0F - (100.0F / 120) * (100.0F / 120))}},
        {120ms, {{"first", 0, 405, 640, 415, C}}, {0.5F}},
        // More than 120,999,999 ns after the first: the second comes, and the stack slides up from
        // round((7 + 10) / 2) = 9 units lower while the second fades in.
        {121ms, {{"second", 0, 414, 640, 424, C}, {"first", 0, 397, 640, 407, C}}, {0.0F, 0.5F}},
        {181ms, {{"second", 0, 407, 640, 417, C}, {"first", 0, 390, 640, 400, C}}, {0.25F, 0.5F}},
        // The second's time of 0 ms: it fades out from its 120th to its 370th millisecond.
        {241ms, {{"second", 0, 405, 640, 415, C}, {"first", 0, 388, 640, 398, C}}, {1.0F, 0.5F}},
        {366ms, {{"second", 0, 405, 640, 415, C}, {"first", 0, 388, 640, 398, C}}, {0.75F, 0.5F}},
        {491ms, {{"first", 0, 405, 640, 415, C}}, {0.5F}},
        // The first's 1000 ms: its fade-out runs from 1120 ms to 1370 ms.
        {1245ms, {{"first", 0, 405, 640, 415, C}}, {0.25F}},
        {1300ms, {{"first", 0, 405, 640, 415, C}}, {0.0F}}, // 0.5 less 0.72², held at 0
        {1369ms, {{"first", 0, 405, 640, 415, C}}, {0.0F}},
        {1370ms, {}, {}},
    };
    for(const Moment &moment : moments) {
        SCOPED_TRACE(moment.at.count());
        const std::vector<Text> texts = subtitles_at(t0 + moment.at);
        std::vector<Piece> pieces;
        std::vector<float> alphas;
        for(const Text &text : texts) {
            pieces.push_back({narrow(text.text), text.left, text.top, text.right, text.bottom, text.alignment});
            alphas.push_back(text.color.alpha);
            EXPECT_EQ(text.font_tag, font_tag("ui\\small_ui"));
        }
        EXPECT_EQ(pieces, moment.pieces);
        ASSERT_EQ(alphas.size(), moment.alphas.size());
        for(std::size_t i = 0; i < alphas.size(); i++) {
            EXPECT_NEAR(alphas[i], moment.alphas[i], 1e-5F) << i;
        }
    }

    // Durations at the ends of their range are held where the listener's sums cannot overflow: the
    // longest stays, the most negative is gone at once.
    EXPECT_EQ(Subtitle(std::string("long"), white, milliseconds::max()).duration, milliseconds(std::int64_t{1} << 50));
    add_subtitle(std::string("gone at once"), white, milliseconds::min());
    EXPECT_TRUE(subtitles_at(t0 + 1h).empty());
}

TEST_F(TextGame, TheOutputTableMeasuresResolvesFontsAndQueuesSubtitles) {
    const std::filesystem::path file = Plugins::get_plugins_path() / "output.lua";
    write_file(file, metadata_of("Output"));
    Plugins::plugins.push_back(std::make_unique<Plugins::LuaPlugin>(file));
    lua_State *state = static_cast<Plugins::LuaPlugin &>(*Plugins::plugins.back()).state();

    // Every function's argument errors.
    struct Call {
        const char *code;
        const char *error;
    };
    const Call errors[] = {
        {"Vornelt.output.getGenericFont()", "Invalid number of arguments in function output.get_generic_font."},
        {"Vornelt.output.getGenericFont('a', 'b')", "Invalid number of arguments in function output.get_generic_font."},
        {"Vornelt.output.getGenericFont({})", "bad argument #1"},
        {"Vornelt.output.getTextPixelLength('a')",
         "Invalid number of arguments in function output.get_text_pixel_length."},
        {"Vornelt.output.getTextPixelLength(nil, 'small')", "bad argument #1"},
        {"Vornelt.output.getTextPixelLength('a', 1.5)", "Invalid argument type in function text_pixel_length."},
        {"Vornelt.output.getTextPixelLength('a', true)", "Invalid argument type in function text_pixel_length."},
        {"Vornelt.output.getFontPixelHeight()",
         "Invalid number of arguments in function output.get_font_pixel_height."},
        {"Vornelt.output.getFontPixelHeight(1.5)", "Invalid argument type in function font_pixel_height."},
        {"Vornelt.output.getFontPixelHeight({})", "Invalid argument type in function font_pixel_height."},
        {"Vornelt.output.getFontPixelHeight(nil)", "Invalid argument type in function font_pixel_height."},
        {"Vornelt.output.addSubtitle('a', 3000)", "Invalid number of arguments in function output.add_subtitle."},
        {"Vornelt.output.addSubtitle({}, 3000, {})", "bad argument #1"},
        {"Vornelt.output.addSubtitle('a', 'soon', {})", "bad argument #2"},
        {"Vornelt.output.addSubtitle('a', 1.5, {})", "bad argument #2"},
        {"Vornelt.output.addSubtitle('a', 3000, {red = 1, green = 1, blue = 1})", "Expected number for color field."},
        {"Vornelt.output.addSubtitle('a', 3000, {red = 1, green = 'x', blue = 1, alpha = 1})",
         "Expected number for color field."},
        {"Vornelt.output.addSubtitle('a', 3000, 1)", "Could not get color from table or stack."},
        {"Vornelt.output.playBikVideo()", "Invalid number of arguments in function output.play_bik_video."},
        {"Vornelt.output.playBikVideo('no such video.bik')", "Failed to get BIK video resolution"},
    };
    for(const Call &call : errors) {
        expect_lua_error(run_lua(state, std::string("return pcall(function() return ") + call.code + " end)"),
                         call.error);
    }
    // A video whose header gives a size that the game's player cannot play.
    const std::filesystem::path empty_video = Plugins::get_plugins_path() / "no pixels.bik";
    const std::uint32_t header[9] = {0x694B4942 /* "BIKi" */, 28, 1, 4096, 1, 0, 0, 30, 1};
    write_file(empty_video, std::string(reinterpret_cast<const char *>(header), sizeof header));
    expect_lua_error(run_lua(state, "return pcall(function() return Vornelt.output.playBikVideo([[" +
                                        empty_video.string() + "]]) end)"),
                     "Failed to play BIK video: its size of 0 x 0 has no pixels");
    EXPECT_EQ(run_lua(state, "return coroutine.resume(coroutine.create(function() "
                             "return Vornelt.output.getGenericFont('small') end))"),
              "true|" + run_lua(state, "return Vornelt.output.getGenericFont('small')"))
        << "a coroutine of the plugin's state";

    // Each function reaches what it binds: fonts by name or handle, measures and the subtitle queue.
    const std::string small = std::to_string(font_tag("ui\\small_ui").handle);
    EXPECT_EQ(run_lua(state, "return Vornelt.output.getGenericFont('small'), Vornelt.output.getGenericFont('Small'), "
                             "Vornelt.output.getGenericFont('ticker')"),
              small + "|" + std::to_string(font_tag("ui\\console").handle) + "|" +
                  std::to_string(font_tag("ui\\ticker").handle));
    EXPECT_GE(font_tag("ui\\small_ui").handle, 0x80000000U) << "a handle of 2^31 or more comes back positive";
    EXPECT_EQ(run_lua(state, "local h = Vornelt.output.getGenericFont('large') return math.type(h), h > 0, "
                             "Vornelt.output.getFontPixelHeight(h), Vornelt.output.getFontPixelHeight('small'), "
                             "Vornelt.output.getTextPixelLength('Wil', 'small'), "
                             "Vornelt.output.getTextPixelLength('Wil', " +
                                 small +
                                 "), "
                                 "Vornelt.output.getTextPixelLength('AB', 'nothing')"),
              "integer|true|20|10|14|14|10");
    EXPECT_EQ(run_lua(state, "return Vornelt.output.addSubtitle('from Lua', 3000, {red = 1, green = 0.5, blue = '0', "
                             "alpha = 1})"),
              "");
    using namespace std::chrono_literals;
    const auto later = Clock::now() + 10h;
    std::vector<Text> shown = subtitles_at(later);
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(narrow(shown[0].text), "from Lua");
    EXPECT_FLOAT_EQ(shown[0].color.green, 0.5F);
    EXPECT_EQ(subtitles_at(later + 3369ms).size(), 1U);
    EXPECT_EQ(subtitles_at(later + 3370ms).size(), 0U) << "3000 ms and 370 ms of fading";
    Plugins::plugins.pop_back();
}

TEST_F(TextGame, TheTickerFontFromLuaOnAMapWithoutItsTagIsTheConsoleFont) {
    // Without the tag ui\ticker the ticker font falls back to the console font, not to the small font.
    const std::filesystem::path file = Plugins::get_plugins_path() / "ticker.lua";
    write_file(file, metadata_of("Ticker"));
    Plugins::plugins.push_back(std::make_unique<Plugins::LuaPlugin>(file));
    lua_State *state = static_cast<Plugins::LuaPlugin &>(*Plugins::plugins.back()).state();
    load_map("fontgulch_plain");
    ASSERT_NE(font_tag("ui\\console"), font_tag("ui\\small_ui"));
    EXPECT_EQ(
        run_lua(state, "return Vornelt.output.getGenericFont('ticker'), Vornelt.output.getGenericFont('console')"),
        std::to_string(font_tag("ui\\console").handle) + "|" + std::to_string(font_tag("ui\\console").handle));
    EXPECT_EQ(run_lua(state, "return Vornelt.output.getFontPixelHeight('ticker') == "
                             "Vornelt.output.getFontPixelHeight(" +
                                 std::to_string(font_tag("ui\\console").handle) + ")"),
              "true");
    load_map("fontgulch");
    Plugins::plugins.pop_back();
}

TEST_F(TextGame, EachFrameDrawsTheTextsQueuedInItAndDropsOlderOnes) {
    const Engine::ColorARGB red{1, 1, 0, 0};
    const Engine::ColorARGB green{1, 0, 1, 0};
    // Queued between two frames: dropped as the next frame begins.
    apply_text(std::string("HH"), 100, 100, 300, 40, red, GENERIC_FONT_LARGE, FONT_ALIGN_LEFT, TEXT_ANCHOR_TOP_LEFT,
               false);
    play_frame();
    EXPECT_TRUE(pixels_of(Standin::read_screen(), 0xFF0000, 0, 0, 640, 480).empty());
    // Queued by a listener of the frame's start: drawn at that frame's text hook, which empties the queue.
    const std::uint32_t handle = Event::EventHandler<Event::FrameEvent>::add_listener(
        [&](Event::FrameEvent &event) {
            if(event.time == Event::EVENT_TIME_BEFORE) {
                apply_text(std::string("HH"), 100, 100, 300, 40, green, GENERIC_FONT_LARGE, FONT_ALIGN_LEFT,
                           TEXT_ANCHOR_TOP_LEFT, false);
            }
        },
        Event::EVENT_PRIORITY_LOWEST);
    play_frame();
    Event::EventHandler<Event::FrameEvent>::remove_listener(handle);
    EXPECT_EQ(pixels_of(Standin::read_screen(), 0x00FF00, 0, 0, 640, 480).left, 100);
    EXPECT_TRUE(text_queue().empty());
}

TEST_F(TextGame, ASubtitleIsShownFadedAndRemovedOnTheScreen) {
    using namespace std::chrono_literals;
    const auto t0 = Clock::now() + 100h;
    add_subtitle(std::string("SUBTITLE"), white, 1000ms);
    // Centred at the bottom of the canvas, 405 to 415 down in the small font: 48 units wide from 296.
    auto subtitle_at = [&](std::chrono::milliseconds at) {
        move_clock_to(t0 + at);
        play_frame();
        const Standin::Png::Image screen = Standin::read_screen();
        std::vector<std::uint32_t> lit;
        for(std::uint32_t y = 400; y < 420; y++) {
            for(std::uint32_t x = 280; x < 360; x++) {
                if(screen.pixel(x, y) != (Standin::Screen::world_color & 0xFFFFFF)) {
                    lit.push_back(screen.pixel(x, y));
                }
            }
        }
        return lit;
    };
    EXPECT_TRUE(subtitle_at(0ms).empty()) << "it fades in from nothing";
    const std::vector<std::uint32_t> shown = subtitle_at(500ms);
    EXPECT_GT(shown.size(), 100U);
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](std::uint32_t pixel) { return pixel == 0xFFFFFF; }));
    // 1300 ms in, its fade-out is 180 of 250 ms on: alpha 1 - 0.72². The frame queues it at both its
    // times (the stand-in's frame routine raises its "after" ahead of its drawing), so it is drawn twice.
    const std::vector<std::uint32_t> faded = subtitle_at(1300ms);
    ASSERT_EQ(faded.size(), shown.size());
    const std::uint32_t world = Standin::Screen::world_color & 0xFFFFFF;
    const double behind = 0.72 * 0.72 * 0.72 * 0.72; // (1 - alpha)², what is left of the world
    for(int shift : {16, 8, 0}) {
        const int expected = static_cast<int>(((world >> shift) & 0xFF) * behind + 255 * (1 - behind));
        EXPECT_NEAR(static_cast<int>((faded[0] >> shift) & 0xFF), expected, 3) << shift;
    }
    EXPECT_TRUE(subtitle_at(1370ms).empty()) << "gone 370 ms after its time";
}

} // namespace
