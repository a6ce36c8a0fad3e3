// Font overrides inside a stand-in game client: the sibling mod's settings turn them on and replace the
// console and small fonts, the folder "fonts" under a folder name of any letters holds a private font,
// and a plugin replaces a font tag. The override fonts are made through D3DX on the game's device at
// the first end of a scene and let go at a reset; texts in them are measured and drawn by D3DX.
#include <windows.h>
#include <d3dx9.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <vornelt/engine/rasterizer.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/output/d3dx_font.hpp>
#include <vornelt/output/fonts.hpp>
#include <vornelt/output/text.hpp>

#include "game/renderer.hpp"
#include "game/screen_layout.hpp"
#include "game_test_support.hpp"
#include "text_test_support.hpp"
#include "output/font_overrides.hpp"
#include "output/text_queue.hpp"
#include "runtime_error_of.hpp"

namespace {

using namespace Vornelt;
using namespace VorneltTest;
using Engine::ResourceHandle;

// Binary mode keeps the line breaks as they are given. The stream is a temporary, so the file is
// flushed and closed when the statement ends and can be read at once. An existing file is
// replaced.
void write_file(const std::filesystem::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Mixes an accented Latin letter, Cyrillic and East Asian characters, so a path that is narrowed
// on its way loses letters and the settings or fonts are not found. The escapes keep the source
// itself in ASCII.
const std::filesystem::path working_directory = game_directory / L"Spi\u00e9l \u0416\u0443\u043a \u65e5\u672c";

// The console font is switched on without further values and so shows the defaults. The small font
// sets each of its values, with offsets that differ from one another so that a mix-up shows. The
// large font has a size but is switched off: a size alone must not create it.
constexpr const char *drovane_settings = "[font_override]\n"
                                         "enabled=true\n"
                                         "console_font_override=true\n"
                                         "small_font_override=true\n"
                                         "small_font_size=24\n"
                                         "small_font_weight=700\n"
                                         "small_font_family=DejaVu Sans\n"
                                         "small_font_shadow_offset_x=4\n"
                                         "small_font_shadow_offset_y=0\n"
                                         "small_font_offset_x=6\n"
                                         "small_font_offset_y=-2\n"
                                         "large_font_override=false\n"
                                         "large_font_size=30\n";

/// A font creation as D3DX received it.
struct Creation {
    // The members stand in the order of the creation function's parameters, without the device and
    // the result, as the recorder fills them by position.
    INT height;
    UINT width, weight, mip_levels;
    BOOL italic;
    DWORD character_set, output_precision, quality, pitch_and_family;
    std::string face_name;

    // Compares each member, so a test that expects a list of creations also checks arguments such
    // as the quality and the character set.
    friend bool operator==(const Creation &, const Creation &) = default;
    // GoogleTest prints values through this operator, so a failed comparison shows readable fonts
    // instead of raw bytes.
    friend std::ostream &operator<<(std::ostream &out, const Creation &c) {
        return out << c.face_name << ' ' << c.height << " weight " << c.weight << " (" << c.width << ' ' << c.mip_levels
                   << ' ' << c.italic << ' ' << c.character_set << ' ' << c.output_precision << ' ' << c.quality << ' '
                   << c.pitch_and_family << ')';
    }
};

/// A text that a font was asked to draw.
struct Draw {
    std::string text;
    RECT rectangle;
    DWORD format;
    D3DCOLOR color;

    // Written out because RECT has no comparison operator of its own, which rules out a defaulted
    // one.
    friend bool operator==(const Draw &a, const Draw &b) {
        return a.text == b.text && EqualRect(&a.rectangle, &b.rectangle) && a.format == b.format && a.color == b.color;
    }
    friend std::ostream &operator<<(std::ostream &out, const Draw &d) {
        char color[16];
        // Eight hexadecimal digits with the alpha first, the form in which the expected colours
        // are written in the tests.
        std::snprintf(color, sizeof(color), "0x%08lX", static_cast<unsigned long>(d.color));
        return out << '"' << d.text << "\" (" << d.rectangle.left << ", " << d.rectangle.top << ", "
                   << d.rectangle.right << ", " << d.rectangle.bottom << ") format " << d.format << " colour " << color;
    }
};
// Global, because the fonts that fill it are made deep inside the framework, where a test cannot
// hand them a target. A test clears it before the frame it looks at.
std::vector<Draw> draws;

/// A D3DX font that records every text it draws into `draws` and hands every call on to the font it holds.
/// Like every COM object it is destroyed by its own Release, never through its interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class RecordingFont final : public ID3DXFont {
public:
    // Takes over the reference that the creation returned instead of adding one; the count that
    // starts at 1 stands for it.
    explicit RecordingFont(ID3DXFont *font) : font_(font) {}

    // Answers with the held font's own interfaces, so calls made through a pointer obtained here
    // are not recorded.
    STDMETHOD(QueryInterface)(REFIID riid, void **out) override { return font_->QueryInterface(riid, out); }
    // The held font is counted along with the recorder: each reference to this object is matched
    // by one on the font it holds.
    STDMETHOD_(ULONG, AddRef)() override {
        font_->AddRef();
        return ++references_;
    }
    STDMETHOD_(ULONG, Release)() override {
        font_->Release();
        // The new count is kept in a local variable, since the members are gone after the delete
        // and the return still needs it.
        const ULONG left = --references_;
        if(left == 0) {
            delete this;
        }
        return left;
    }
    STDMETHOD(GetDevice)(IDirect3DDevice9 **device) override { return font_->GetDevice(device); }
    STDMETHOD(GetDescA)(D3DXFONT_DESCA *desc) override { return font_->GetDescA(desc); }
    STDMETHOD(GetDescW)(D3DXFONT_DESCW *desc) override { return font_->GetDescW(desc); }
    STDMETHOD_(WINBOOL, GetTextMetricsA)(TEXTMETRICA *metrics) override { return font_->GetTextMetricsA(metrics); }
    STDMETHOD_(WINBOOL, GetTextMetricsW)(TEXTMETRICW *metrics) override { return font_->GetTextMetricsW(metrics); }
    STDMETHOD_(HDC, GetDC)() override { return font_->GetDC(); }
    STDMETHOD(GetGlyphData)(UINT glyph, IDirect3DTexture9 **texture, RECT *blackbox, POINT *cellinc) override {
        return font_->GetGlyphData(glyph, texture, blackbox, cellinc);
    }
    STDMETHOD(PreloadCharacters)(UINT first, UINT last) override { return font_->PreloadCharacters(first, last); }
    STDMETHOD(PreloadGlyphs)(UINT first, UINT last) override { return font_->PreloadGlyphs(first, last); }
    STDMETHOD(PreloadTextA)(const char *text, INT count) override { return font_->PreloadTextA(text, count); }
    STDMETHOD(PreloadTextW)(const WCHAR *text, INT count) override { return font_->PreloadTextW(text, count); }
    STDMETHOD_(INT, DrawTextA)
    (ID3DXSprite *sprite, const char *text, INT count, RECT *rectangle, DWORD format, D3DCOLOR color) override {
        // With DT_CALCRECT the call only measures the text and draws nothing, so it does not count
        // as a draw.
        if((format & DT_CALCRECT) == 0) {
            // Takes the text up to its terminating null, whatever the count says, and copies the
            // rectangle before D3DX gets the chance to change it.
            draws.push_back({text, *rectangle, format, color});
        }
        return font_->DrawTextA(sprite, text, count, rectangle, format, color);
    }
    STDMETHOD_(INT, DrawTextW)
    (ID3DXSprite *sprite, const WCHAR *text, INT count, RECT *rectangle, DWORD format, D3DCOLOR color) override {
        if((format & DT_CALCRECT) == 0) {
            std::string narrow;
            for(const WCHAR *at = text; *at != 0; at++) {
                // Characters from 0x80 on become a question mark, so that a wide text can be
                // recorded in the same form as a narrow one. Plain ASCII such as "mixed" comes
                // through unchanged.
                narrow += *at < 0x80 ? static_cast<char>(*at) : '?';
            }
            draws.push_back({narrow, *rectangle, format, color});
        }
        return font_->DrawTextW(sprite, text, count, rectangle, format, color);
    }
    STDMETHOD(OnLostDevice)() override { return font_->OnLostDevice(); }
    STDMETHOD(OnResetDevice)() override { return font_->OnResetDevice(); }

private:
    // Private, so that code elsewhere can neither delete the font nor create it on the stack; it
    // ends through Release.
    ~RecordingFont() = default;

    ID3DXFont *font_;
    ULONG references_ = 1;
};
#pragma GCC diagnostic pop

/// The framework's font creations pass through this recorder on their way to D3DX; while
/// `fonts_record_draws` is set, the fonts made are recording ones.
std::vector<Creation> creations;
// Keeps the function that the recorder replaced, and it stays null until the suite's set-up saves
// it. Creating a font through the recorder before then would call a null pointer.
D3DXCreateFontFunction d3dx_create_font = nullptr;
// Read at the moment a font is made. Changing it later has no effect on fonts that exist already.
bool fonts_record_draws = false;

// Needs exactly the signature and calling convention of D3DX's function, because it takes that
// function's place in the pointer the framework calls.
HRESULT WINAPI record_font_creation(IDirect3DDevice9 *device, INT height, UINT width, UINT weight, UINT mip_levels,
                                    BOOL italic, DWORD character_set, DWORD output_precision, DWORD quality,
                                    DWORD pitch_and_family, LPCSTR face_name, ID3DXFont **font) {
    // Recorded before the call, so an attempt that D3DX refuses is listed as well. The face name
    // is copied into a string and must not be null.
    creations.push_back({height, width, weight, mip_levels, italic, character_set, output_precision, quality,
                         pitch_and_family, face_name});
    const HRESULT result = d3dx_create_font(device, height, width, weight, mip_levels, italic, character_set,
                                            output_precision, quality, pitch_and_family, face_name, font);
    // Only a font that was really made is wrapped. The recorder then replaces it in the caller's
    // variable and is released there like any other font.
    if(SUCCEEDED(result) && fonts_record_draws) {
        *font = new RecordingFont(*font);
    }
    return result;
}

/// A creation with the arguments that every override font is made with.
Creation made(const char *face_name, INT height, UINT weight) {
    // The height is given as it reaches D3DX, already scaled to the screen: the setting 24 is 24
    // on 480 lines and 36 on 720.
    return {height, 0, weight, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, face_name};
}

/// Where a screenshot differs from the world behind the stages, in the rectangle.
struct Ink {
    // The start values lie outside any screen and the wrong way round, so the first differing
    // pixel sets all four edges. A right edge still at -1 means that no pixel differed.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1; ///< right and bottom inclusive
    int bright = 0;                                             ///< pixels of at least 0xF0 in each channel
    int dark = 0;                                               ///< pixels darker than the world in green: the shadow's
    int red = 0;                                                ///< pure red pixels
    bool empty() const { return right < 0; }
};
// The right and bottom limits are exclusive here, unlike the edges in the result. The rectangle
// has to lie on the screen, since the coordinates are turned into unsigned numbers without a
// check.
Ink ink_of(const Standin::Png::Image &screen, int left, int top, int right, int bottom) {
    // Drops the alpha byte, because the pixels of the screenshot are compared as red, green and
    // blue only.
    const std::uint32_t world = Standin::Screen::world_color & 0xFFFFFF;
    Ink ink;
    for(int y = top; y < bottom; y++) {
        for(int x = left; x < right; x++) {
            const std::uint32_t pixel = screen.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            if(pixel == world) {
                continue;
            }
            ink.left = std::min(ink.left, x);
            ink.top = std::min(ink.top, y);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::max(ink.bottom, y);
            const std::uint32_t r = pixel >> 16, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            // Each condition adds 0 or 1. The three counts do not exclude one another: a pure red
            // pixel has no green, so over a world with some green it counts as dark too.
            ink.bright += r >= 0xF0 && g >= 0xF0 && b >= 0xF0;
            ink.dark += g < ((world >> 8) & 0xFF);
            ink.red += pixel == 0xFF0000;
        }
    }
    return ink;
}

// Opaque white. The alpha comes first, which is why {1, 1, 0, 0} further down is opaque red.
constexpr Engine::ColorARGB white{1, 1, 1, 1};

// The device, the map and the fonts are shared by the whole suite. A test that adds custom
// overrides or changes the resolution puts things back at its end, or the fonts and scales the
// others expect would differ.
class FontOverrideGame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        start_framework_in_game_with_maps(
            {"fontgulch"}, {},
            [] {
                // The files go into the game's working directory, where both the settings and the
                // folder of private fonts are looked for.
                const std::filesystem::path &folder = working_directory;
                write_file(folder / "drovane.ini", drovane_settings);
                // A folder whose name ends in .ttf must be passed over, although its extension
                // fits. The call also creates "fonts" itself, which the copies below need.
                std::filesystem::create_directories(folder / "fonts" / "folder.ttf");
                // Wine by default shows the root of the host's file system as drive Z:, so this is
                // a font installed on the host. If it is not there, copy_file throws and the
                // suite's set-up fails.
                std::filesystem::copy_file("Z:/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           folder / "fonts" / "DejaVuSans.ttf");
                write_file(folder / "fonts" / "notes.TTF", "not registered: the extension is not exactly .ttf");
                write_file(folder / "fonts" / "notes.ttf.txt", "not a font file");
            },
            working_directory);
        device_created = Standin::start_renderer();
        map_loaded = Standin::game_start_map("fontgulch");
        game_main_loop_tick();
        // The pointer is saved and replaced between the start of the framework and the first
        // frame. Earlier it might not be filled in yet, which SetUp checks for; later the generic
        // overrides would already have been made at the end of the first scene, past the recorder.
        d3dx_create_font = D3DXCreateFontFN;
        D3DXCreateFontFN = record_font_creation;
        // Its end of scene creates the generic overrides, so the list of creations is filled
        // before the first test runs.
        play_frame();
    }

    // The outcome of the shared start is checked for each test, so that after a failed start each
    // one stops here with the game's transcript instead of failing somewhere later.
    void SetUp() override {
        ASSERT_TRUE(device_created) << game_transcript();
        ASSERT_TRUE(map_loaded) << game_transcript();
        ASSERT_NE(d3dx_create_font, nullptr) << "D3DX's font creation was found";
    }

    static inline bool device_created = false;
    static inline bool map_loaded = false;
};

TEST_F(FontOverrideGame, ThePrivateFontsOfTheFontsFolderAreRegistered) {
    const std::string log = game_log();
    EXPECT_NE(log.find("INFO [Vornelt] Loading font fonts\\DejaVuSans.ttf..."), std::string::npos) << log;
    // One match in the whole log rules out the folder named .ttf, the file in capitals and the
    // file with a second extension.
    EXPECT_EQ(occurrences(log, "Loading font"), 1U) << "only files whose extension is exactly .otf, .ttf or .ttc";
}

// Reads the creations left by the suite's first frame, so it has to run before the tests that
// clear the list.
TEST_F(FontOverrideGame, TheFirstEndOfASceneMakesTheGenericOverridesFromTheSettings) {
    // In the order system, console, small, large, smaller, ticker; console with every default.
    EXPECT_EQ(creations, (std::vector<Creation>{made("Arial", 12, 400), made("DejaVu Sans", 24, 700)}));
    ID3DXFont *small = get_override_font(GENERIC_FONT_SMALL);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(get_override_font(GENERIC_FONT_CONSOLE), nullptr);
    EXPECT_EQ(get_override_font(GENERIC_FONT_LARGE), nullptr) << "its setting is false";
    EXPECT_EQ(get_override_font(GENERIC_FONT_SYSTEM), nullptr) << "it has no setting";
    // A generic override is found under its generic name only. Asking with the handle of the tag
    // behind it looks among the custom overrides, which are empty here.
    EXPECT_EQ(get_override_font(font_tag("ui\\small_ui")), nullptr) << "the small font's tag has no custom override";

    // Offsets at half the scale of 480 lines on 480: the defaults of 2 are 1, 4 and 6 are 2 and 3.
    const OverrideFontOffsets offsets = override_font_offsets(small);
    EXPECT_EQ(offsets.offset_x, 3);
    EXPECT_EQ(offsets.offset_y, -1);
    EXPECT_EQ(offsets.shadow_offset_x, 2);
    EXPECT_EQ(offsets.shadow_offset_y, 0);
    const OverrideFontOffsets console = override_font_offsets(get_override_font(GENERIC_FONT_CONSOLE));
    EXPECT_EQ(console.shadow_offset_x, 1);
    EXPECT_EQ(console.shadow_offset_y, 1);

    // With the list emptied, another end of scene must leave it empty, or fonts would be made anew
    // in each frame.
    creations.clear();
    play_frame();
    EXPECT_TRUE(creations.empty()) << "once per device";
}

TEST_F(FontOverrideGame, LineHeightsAndLengthsOfOverrideFontsAreD3DXsOnTheCanvas) {
    ID3DXFont *small = get_override_font(GENERIC_FONT_SMALL);
    ASSERT_NE(small, nullptr);
    TEXTMETRICA metrics{};
    ASSERT_TRUE(small->GetTextMetricsA(&metrics));
    // Converts screen pixels to a canvas of 480 lines in whole numbers. At this resolution the 240
    // is half the divisor and changes nothing: a height of 28 gives (13440 + 240) / 480 = 28.5,
    // cut to 28.
    EXPECT_EQ(get_font_pixel_height(GENERIC_FONT_SMALL), ((metrics.tmAscent + metrics.tmDescent) * 480 + 240) / 480);
    EXPECT_GT(get_font_pixel_height(GENERIC_FONT_SMALL), 20);
    EXPECT_EQ(get_font_pixel_height(get_generic_font(GENERIC_FONT_SMALL)), 10) << "the tag handle has no override";

    auto length = [](const char *text) { return get_text_pixel_length(text, GENERIC_FONT_SMALL); };
    EXPECT_EQ(length(""), 0);
    EXPECT_GT(length("ab"), length("a"));
    EXPECT_GT(length("ab "), length("ab")) << "a trailing space counts";
    // The mark "|n" starts a new line, so the length is the larger of "ab" and "cdefgh" and not
    // their sum. The next check swaps the lines to show that their order does not matter.
    EXPECT_EQ(length("ab|ncdefgh"), length("cdefgh")) << "the widest line";
    EXPECT_EQ(length("cdefgh|nab"), length("cdefgh"));
    EXPECT_LT(length("ab|ncdefgh"), get_text_pixel_length("ab|ncdefgh", get_generic_font(GENERIC_FONT_SMALL)) + 200);
    EXPECT_EQ(length(std::string(2000, 'x').c_str()), length(std::string(1024, 'x').c_str())) << "1024 characters";
    // Together with the check above it this fixes the limit exactly: the 1024th character still
    // adds to the length, and those behind it do not.
    EXPECT_GT(length(std::string(1024, 'x').c_str()), length(std::string(1023, 'x').c_str()));
    // The wide overload must measure plain ASCII exactly as the narrow one does.
    EXPECT_EQ(get_text_pixel_length(L"abc", GENERIC_FONT_SMALL), length("abc"));

    // D3DX's own measure of one space, which gets no correction.
    RECT space{};
    // The count of -1 makes D3DX read up to the terminating null, and DT_CALCRECT fills in the
    // rectangle without drawing. A width of 7 pixels becomes (3360 + 240) / 480 = 7.5, cut to 7.
    small->DrawTextA(nullptr, " ", -1, &space, DT_CALCRECT, 0xFFFFFFFF);
    EXPECT_EQ(length(" "), ((space.right - space.left) * 480 + 240) / 480);
}

TEST_F(FontOverrideGame, TextsInAnOverrideFontAreDrawnByD3DXInTheirBoxWithTheShadow) {
    // ui\small_ui with its override: moved 3 right and 1 up, its shadow 2 more to the right.
    play_frame_drawing([] {
        // Repeated until it is wider than the box of 300, so that the cut at the right edge can be
        // seen.
        apply_text(std::string("Hello World Hello World Hello World"), 100, 100, 300, 40, white, GENERIC_FONT_SMALL,
                   FONT_ALIGN_LEFT, TEXT_ANCHOR_TOP_LEFT, true);
        apply_text(std::string("Red"), 100, 200, 300, 40, Engine::ColorARGB{1, 1, 0, 0}, GENERIC_FONT_SMALL,
                   FONT_ALIGN_RIGHT, TEXT_ANCHOR_TOP_LEFT, true);
    });
    const Standin::Png::Image screen = Standin::read_screen();
    const Ink white_text = ink_of(screen, 60, 60, 480, 180);
    EXPECT_GT(white_text.bright, 50);
    EXPECT_GT(white_text.dark, 10) << "the shadow";
    // The box begins at 100 and is moved by the font's offsets: 100 + 3 = 103 from the left and
    // 100 - 1 = 99 from the top.
    EXPECT_GE(white_text.left, 103);
    EXPECT_GE(white_text.top, 99);
    EXPECT_LT(white_text.right, 403 + 2) << "cut at the box's right edge, and its shadow";
    // The top at 99 plus the box's height of 40.
    EXPECT_LT(white_text.bottom, 139);
    const Ink red_text = ink_of(screen, 60, 180, 480, 260);
    EXPECT_GT(red_text.red, 10);
    EXPECT_GT(red_text.left, 300) << "aligned right";
    // The moved right edge at 403 plus the 2 pixels of the shadow.
    EXPECT_LT(red_text.right, 405);
    EXPECT_EQ(occurrences(game_transcript(), "text drawn: \"Red\""), 0U) << "not drawn by the game's routine";
}

TEST_F(FontOverrideGame, ACustomOverrideReplacesAFontTagUntilTheOverridesAreCleared) {
    const ResourceHandle large = font_tag("ui\\large_ui");
    // Queued before its tag has an override, so the entry starts without a font and shows below
    // whether the override reaches texts that are already waiting.
    apply_text(std::string("queued"), 10, 10, 200, 40, white, large, FONT_ALIGN_LEFT, TEXT_ANCHOR_TOP_LEFT, false);
    ASSERT_EQ(text_queue().size(), 1U);
    EXPECT_EQ(text_queue()[0].override_font, nullptr);

    creations.clear();
    override_custom_font(large, "DejaVu Sans", 20, 700, {0, 0}, {0, 0});
    EXPECT_EQ(creations, std::vector<Creation>{made("DejaVu Sans", 20, 700)}) << "made at once: the device is known";
    ID3DXFont *font = get_override_font(large);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(text_queue()[0].override_font, font) << "the queued text of its tag takes the new font";

    // Three refusals, each with its own message: a tag that has an override, the empty handle, and
    // a size of 0. The last uses a tag without an override, so the size is what is refused.
    EXPECT_EQ(runtime_error_of([&] {
                  override_custom_font(large, "Arial", 12, 400, {0, 0}, {0, 0});
              }),
              "font already overrode");
    EXPECT_EQ(runtime_error_of([&] {
                  override_custom_font(ResourceHandle{ResourceHandle::none}, "Arial", 12, 400, {0, 0}, {0, 0});
              }),
              "invalid font tag");
    EXPECT_EQ(runtime_error_of([&] {
                  override_custom_font(font_tag("ui\\console"), "Arial", 0, 400, {0, 0}, {0, 0});
              }),
              "invalid font size");
    EXPECT_EQ(get_override_font(font_tag("ui\\console")), nullptr) << "the list is as it was";

    // Without shadow offsets no shadow is drawn.
    text_queue().clear();
    play_frame_drawing([&] {
        apply_text(std::string("Hello World"), 100, 300, 300, 40, white, large, FONT_ALIGN_LEFT, TEXT_ANCHOR_TOP_LEFT,
                   true);
    });
    const Ink ink = ink_of(Standin::read_screen(), 60, 260, 480, 360);
    EXPECT_GT(ink.bright, 50);
    // The smoothed edges of white text lie between white and the world's colour, so their green
    // does not fall below the world's. A shadow would make it darker.
    EXPECT_EQ(ink.dark, 0);

    // Queued while the override exists, so it carries the font that is about to be released. After
    // the clearing the entry must no longer point to it.
    apply_text(std::string("queued"), 10, 10, 200, 40, white, large, FONT_ALIGN_LEFT, TEXT_ANCHOR_TOP_LEFT, false);
    clear_custom_font_overrides();
    EXPECT_EQ(text_queue()[0].override_font, nullptr) << "it loses the font";
    EXPECT_EQ(get_override_font(large), nullptr);
    text_queue().clear();
    override_custom_font(large, "DejaVu Sans", 20, 400, {0, 0}, {2, 2});
    EXPECT_NE(get_override_font(large), nullptr) << "a tag can be overridden again once cleared";
    // Leaves no custom override behind, as the next test overrides the same tag and would be
    // refused.
    clear_custom_font_overrides();
}

TEST_F(FontOverrideGame, AShadowIsDrawnFirstAtItsOffsetInTheTextsColourDarkenedAndLessOpaque) {
    ASSERT_EQ(Engine::get_resolution().height, 480) << "canvas units are pixels";
    // Custom overrides of two font tags: one with a shadow 2 canvas units (at half the scale: 1 pixel) to
    // the right, one without a shadow.
    fonts_record_draws = true;
    // Both fonts are made within these calls, because the device is known, and so they are the
    // recording ones. The flag is cleared right after, which keeps other fonts plain.
    override_custom_font(font_tag("ui\\large_ui"), "DejaVu Sans", 20, 400, {0, 0}, {2, 0});
    override_custom_font(font_tag("ui\\ticker"), "DejaVu Sans", 20, 400, {0, 0}, {0, 0});
    fonts_record_draws = false;
    draws.clear();
    play_frame_drawing([] {
        apply_text(std::string("white"), 100, 50, 200, 40, white, font_tag("ui\\large_ui"), FONT_ALIGN_LEFT,
                   TEXT_ANCHOR_TOP_LEFT, true);
        // Its four channels differ, apart from being scaled alike, so channels in the wrong order
        // would show in the recorded colours.
        apply_text(std::wstring(L"mixed"), 100, 150, 200, 40, Engine::ColorARGB{0.5F, 0.2F, 0.6F, 1.0F},
                   font_tag("ui\\large_ui"), FONT_ALIGN_RIGHT, TEXT_ANCHOR_TOP_LEFT, true);
        apply_text(std::string("flat"), 100, 250, 200, 40, white, font_tag("ui\\ticker"), FONT_ALIGN_CENTER,
                   TEXT_ANCHOR_TOP_LEFT, true);
    });
    // The recorded draws are copies and outlive the fonts released here. The shadow offset of 2
    // becomes 2 × 480 / 480 × 0.5 = 1, hence a left edge of 101 against 100 for the text itself.
    clear_custom_font_overrides();
    // Each channel times 255, truncated; the shadow's alpha times 0.75 and its colour times 0.15 first: white
    // gives alpha 191 and 38 for red, green and blue; (0.5, 0.2, 0.6, 1) gives 95, 7, 22, 38 and 127, 51,
    // 153, 255.
    EXPECT_EQ(draws, (std::vector<Draw>{
                         {"white", {101, 50, 301, 90}, DT_LEFT, 0xBF262626},
                         {"white", {100, 50, 300, 90}, DT_LEFT, 0xFFFFFFFF},
                         {"mixed", {101, 150, 301, 190}, DT_RIGHT, 0x5F071626},
                         {"mixed", {100, 150, 300, 190}, DT_RIGHT, 0x7F3399FF},
                         {"flat", {100, 250, 300, 290}, DT_CENTER, 0xFFFFFFFF},
                     }));
}

// Covers both kinds of override over one reset: nothing may keep a font of the old device state,
// and the settings behind the fonts must survive so that they can be made again.
TEST_F(FontOverrideGame, AResetLetsTheFontsGoAndTheNextEndOfASceneMakesThemForTheNewScreen) {
    const ResourceHandle ticker = font_tag("ui\\ticker");
    override_custom_font(ticker, "DejaVu Sans", 16, 400, {0, 0}, {0, 0});
    apply_text(std::string("queued"), 10, 10, 200, 40, white, GENERIC_FONT_SMALL, FONT_ALIGN_LEFT, TEXT_ANCHOR_TOP_LEFT,
               false);
    // Emptied just before the reset, so that a font made too early, during the reset itself, would
    // be seen.
    creations.clear();
    Standin::change_resolution(960, 720);
    EXPECT_TRUE(text_queue().empty()) << "its texts held fonts that are gone";
    EXPECT_EQ(get_override_font(GENERIC_FONT_SMALL), nullptr);
    EXPECT_EQ(get_override_font(ticker), nullptr);
    EXPECT_TRUE(creations.empty());

    play_frame();
    // The generic overrides are scaled anew (720 / 480); the custom one keeps its size of when it was added.
    EXPECT_EQ(creations, (std::vector<Creation>{made("Arial", 18, 400), made("DejaVu Sans", 36, 700),
                                                made("DejaVu Sans", 16, 400)}));
    EXPECT_NE(get_override_font(ticker), nullptr);
    const OverrideFontOffsets offsets = override_font_offsets(get_override_font(GENERIC_FONT_SMALL));
    EXPECT_EQ(offsets.offset_x, 4) << "6 × 720 / 480 × 0.5, truncated";
    EXPECT_EQ(offsets.offset_y, -1) << "-2 × 720 / 480 × 0.5 = -1.5, truncated toward zero";
    TEXTMETRICA metrics{};
    ASSERT_TRUE(get_override_font(GENERIC_FONT_SMALL)->GetTextMetricsA(&metrics));
    // The divisor is now the 720 lines of the new screen while the 240 stays as it is. A height of
    // 43 gives (20640 + 240) / 720 = 29.
    EXPECT_EQ(get_font_pixel_height(GENERIC_FONT_SMALL), ((metrics.tmAscent + metrics.tmDescent) * 480 + 240) / 720);

    // Brings back the state that the other tests are written for. The custom override is dropped
    // first so that it is not made again, and the frame recreates the generic fonts at their size
    // for 480 lines.
    clear_custom_font_overrides();
    Standin::change_resolution(640, 480);
    play_frame();
}

// The exported function goes through the same replaceable pointer as the framework's own fonts.
// With the pointer null it must report an error and leave the caller's variable as it was.
TEST_F(FontOverrideGame, TheExportedFontCreationMakesNoFontWithoutD3DX) {
    ID3DXFont *font = nullptr;
    D3DXCreateFontFN = nullptr;
    EXPECT_EQ(D3DXCreateFontA(Standin::game_device(), 12, 0, 400, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              ANTIALIASED_QUALITY, 0, "Arial", &font),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(font, nullptr);
    // Put back at once, as later creations need it. The second call then shows that the same
    // arguments do make a font.
    D3DXCreateFontFN = record_font_creation;
    ASSERT_EQ(D3DXCreateFontA(Standin::game_device(), 12, 0, 400, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              ANTIALIASED_QUALITY, 0, "Arial", &font),
              D3D_OK);
    ASSERT_NE(font, nullptr);
    // The reference from the creation belongs to the caller, here the test.
    font->Release();
}

} // namespace
