// On-screen text. Text is laid out on a virtual canvas 480 units high (`apply_text`) and drawn one
// rectangle at a time (`Text`): with the game's own text routine in a font tag, or with the font's
// D3DX override scaled from the canvas to the screen. Texts are drawn at once or queued; the queue is
// drawn each time the game's rendering reaches its text hook and emptied at the start of every frame.
// Client only, on the game's main thread, from the first game tick on (`set_up_text_hook`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "../api.hpp"
#include "../engine/types.hpp"
#include "fonts.hpp"

namespace Vornelt {

/// How a text lies in its rectangle.
enum FontAlignment : std::int32_t {
    FONT_ALIGN_LEFT = 0,
    FONT_ALIGN_RIGHT = 1,
    FONT_ALIGN_CENTER = 2,
};

/// The point of the canvas that `apply_text` measures a box's position from.
enum TextAnchor : std::int32_t {
    TEXT_ANCHOR_TOP_LEFT = 0,
    TEXT_ANCHOR_TOP_RIGHT = 1,
    TEXT_ANCHOR_BOTTOM_RIGHT = 2,
    TEXT_ANCHOR_BOTTOM_LEFT = 3,
    TEXT_ANCHOR_CENTER = 4,
};

/// A narrow (alternative 0) or a wide text of 16-bit characters (alternative 1).
using TextString = std::variant<std::string, std::wstring>;

/// One rectangle of text, in canvas units.
struct Text {
    TextString text;
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
    Engine::ColorARGB color;
    Engine::ResourceHandle font_tag; ///< what the game's routine draws with
    FontAlignment alignment;
    ID3DXFont *override_font; ///< drawn with it instead, when not null
};

/// The canvas width that the anchors measure from; 640 unless a plugin changes it.
VORNELT_API extern float widescreen_width_480p;

/// Puts a text into the box at (x, y), measured from `anchor`, of width × height canvas units. The
/// layout codes "|n" (new line), "|l", "|r", "|c" (align left, right, centre), "|t" and tab characters
/// (next tab stop of the game's font data) cut the text into pieces, each drawn as a `Text`: at once
/// when `immediate` is set, else at the next arrival of the game at its text hook. Before
/// `set_up_text_hook` has run the pieces are queued and immediate texts are not drawn.
VORNELT_API void apply_text(TextString text, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                            const Engine::ColorARGB &color, const FontArgument &font, FontAlignment alignment,
                            TextAnchor anchor, bool immediate);

/// Draws one text now. The game's font data is as it was afterwards. A text whose font tag the map
/// lacks, or any text before `set_up_text_hook` has run, is not drawn.
VORNELT_API void draw_text(const Text &text) noexcept;

/// The width of a text in canvas units in a font: "|n" starts a new line (with an override font the
/// widest line counts, at most 1024 characters); with a font tag the characters' widths are summed,
/// characters that the font lacks count 0, and the sum stops below 32768.
VORNELT_API std::int16_t get_text_pixel_length(const char *text, const FontArgument &font) noexcept;
VORNELT_API std::int16_t get_text_pixel_length(const wchar_t *text, const FontArgument &font) noexcept;

/// The measuring behind both, for 8-bit (char) and 16-bit (wchar_t) characters.
template <typename T>
std::int16_t text_pixel_length_t(const T *text, const FontArgument &font) noexcept;
extern template VORNELT_API std::int16_t text_pixel_length_t<char>(const char *, const FontArgument &) noexcept;
extern template VORNELT_API std::int16_t text_pixel_length_t<wchar_t>(const wchar_t *, const FontArgument &) noexcept;

/// Installs the text hook, the frame listener that empties the text queue and the font set-up. The
/// framework calls it once, on the client's first tick; later calls do nothing.
VORNELT_API void set_up_text_hook();

/// The game's current font data (68 bytes that its text routines read), null before
/// `set_up_text_hook`.
VORNELT_API std::byte *get_current_font_data() noexcept;

} // namespace Vornelt

extern "C" {
/// Calls one of the game's two text routines (`routine`) for the zero-terminated `text` in the
/// rectangle whose left and top are the high and low halves of `left_top`, right and bottom those of
/// `right_bottom`. Every general register is kept.
VORNELT_API void display_text(const void *text, std::uint32_t left_top, std::uint32_t right_bottom,
                              const void *routine);

/// Kept for plugins written for them: they take nothing and do nothing.
VORNELT_API void scale_halo_drawn_text();
VORNELT_API void unscale_halo_drawn_text();
}
