// How wide a text is on the 480-line canvas: measured by D3DX for a font with an override font, summed
// from the characters' widths of its font tag otherwise.
#include <windows.h>
#include <d3dx9.h>

#include <vornelt/engine/rasterizer.hpp>
#include <vornelt/output/text.hpp>

#include "output/font_overrides.hpp"
#include "output/font_tags.hpp"
#include "output/text_layout.hpp"

namespace Vornelt {

namespace {

/// The width in pixels of the rectangle that D3DX computes for a text.
int measured_width(ID3DXFont *font, const char *text) noexcept {
    RECT rectangle{};
    // DT_CALCRECT makes D3DX compute the rectangle without drawing; the -1 means that the text
    // must be zero-terminated.
    font->DrawTextA(nullptr, text, -1, &rectangle, DT_CALCRECT, 0xFFFFFFFF);
    return rectangle.right - rectangle.left;
}

int measured_width(ID3DXFont *font, const wchar_t *text) noexcept {
    RECT rectangle{};
    font->DrawTextW(nullptr, text, -1, &rectangle, DT_CALCRECT, 0xFFFFFFFF);
    return rectangle.right - rectangle.left;
}

template <typename T>
std::int16_t measured_by_d3dx(const T *text, ID3DXFont *font) noexcept {
    const int height = Engine::get_resolution().height;
    // The height divides the result below, so a zero must not get that far.
    if(height <= 0) {
        return 0;
    }
    TextLayout::MeasuringCopy<T> copy;
    TextLayout::make_measuring_copy(text, copy);
    int underscore = 0;
    // A trailing space is measured by putting an underscore after it and subtracting the
    // underscore's own width. The check caps the length at 1023, so the underscore lands at index
    // 1023 at most and the terminator at 1024, the array's last element.
    if(TextLayout::needs_trailing_space_correction(copy)) {
        copy.characters[copy.length++] = T('_');
        copy.characters[copy.length] = T(0);
        const T alone[] = {T('_'), T(0)};
        underscore = measured_width(font, alone);
    }
    const int width = measured_width(font, copy.characters.data()) - underscore;
    // D3DX measures in screen pixels; this scales to the 480-line canvas, and the integer division
    // drops the fraction. A width of 100 at a height of 1080 gives 48240 / 1080, so 44.
    return static_cast<std::int16_t>((width * 480 + 240) / height);
}

} // namespace

template <typename T>
std::int16_t text_pixel_length_t(const T *text, const FontArgument &font) noexcept {
    if(text == nullptr) {
        return 0;
    }
    const Engine::ResourceHandle font_tag = font_tag_of(font);
    // An override font wins: the tag's character widths are then not looked up.
    if(ID3DXFont *override_font = get_override_font(font)) {
        return measured_by_d3dx(text, override_font);
    }
    const std::optional<FontTags::Font> font_data = FontTags::font(font_tag);
    if(!font_data) {
        return 0;
    }
    return TextLayout::summed_width(
        text, [&](std::uint16_t code) -> std::int16_t { return font_data->character_width(code).value_or(0); });
}

// The template's body is visible only in this source file, so other translation units link against
// these two instantiations.
template VORNELT_API std::int16_t text_pixel_length_t<char>(const char *, const FontArgument &) noexcept;
template VORNELT_API std::int16_t text_pixel_length_t<wchar_t>(const wchar_t *, const FontArgument &) noexcept;

std::int16_t get_text_pixel_length(const char *text, const FontArgument &font) noexcept {
    return text_pixel_length_t(text, font);
}

std::int16_t get_text_pixel_length(const wchar_t *text, const FontArgument &font) noexcept {
    return text_pixel_length_t(text, font);
}

} // namespace Vornelt
