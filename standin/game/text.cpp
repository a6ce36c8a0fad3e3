// The game client's text routines (client_code.S calls them): a text in the rectangle and the font,
// justification and colour of the game's current font data, drawn glyph by glyph from the font tag's
// characters of the loaded map. The canvas is 640 × 480: the routines stretch it to the back buffer.
#include <windows.h>
#include <d3d9.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <type_traits>

#include "../transcript.hpp"
#include "records.hpp"
#include "renderer.hpp"
#include "tags.hpp"

#ifdef STANDIN_CLIENT

#include "direct3d/device.hpp"

extern "C" {
// client_code.S: the current font data, 68 bytes.
extern std::uint8_t game_text_font_data[68];
}

namespace {

using Standin::get;

// The current font data: the font tag's handle, the justification (0 left, 1 right, 2 centre) and the
// colour (alpha, red, green, blue floats).
constexpr std::size_t font_data_font = 0x00;
constexpr std::size_t font_data_justification = 0x0A;
constexpr std::size_t font_data_color = 0x0C;

/// The routines copy a text into a buffer of this many characters, its terminating zero included:
/// a longer text is cut.
constexpr std::size_t text_buffer_size = 1024;

// A font tag: its ascending height, its characters (20 bytes each: code, width, bitmap width and
// height, bitmap origin, the offset of the pixels at 0x10) and its pixels (size, then the address at 0xC).
constexpr std::size_t font_size = 0x9C;
constexpr std::size_t font_ascending_height = 0x04;
constexpr std::size_t font_characters = 0x7C;
constexpr std::size_t font_pixels = 0x88;
constexpr std::size_t character_size = 20;

struct Character {
    std::int16_t width;
    std::int16_t bitmap_width;
    std::int16_t bitmap_height;
    std::int16_t origin_x;
    std::int16_t origin_y;
    std::int32_t pixels;
};

struct Font {
    std::string path;
    std::int16_t ascending;
    Standin::GameTagBlock characters;
    std::uint32_t pixels_size;
    const std::uint8_t *pixels;

    std::optional<Character> character(std::uint16_t code) const {
        for(std::uint32_t i = 0; i < characters.count; i++) {
            const std::uint8_t *at = characters.element(i, character_size);
            if(get<std::uint16_t>(at, 0) == code) {
                return Character{get<std::int16_t>(at, 2), get<std::int16_t>(at, 4),  get<std::int16_t>(at, 6),
                                 get<std::int16_t>(at, 8), get<std::int16_t>(at, 10), get<std::int32_t>(at, 16)};
            }
        }
        return std::nullopt;
    }

    /// The intensity of a pixel of the font's pixels; 0 outside them.
    std::uint8_t pixel(std::uint64_t offset) const { return offset < pixels_size ? pixels[offset] : 0; }
};

std::optional<Font> font_of(std::uint32_t handle) {
    const std::uint8_t *root = Standin::game_tag_data(handle, Standin::tag_class("font"), font_size);
    if(root == nullptr) {
        return std::nullopt;
    }
    Font font{Standin::game_tag_path(handle), get<std::int16_t>(root, font_ascending_height),
              Standin::game_tag_block(root, font_characters, character_size), get<std::uint32_t>(root, font_pixels),
              get<const std::uint8_t *>(root, font_pixels + 0xC)};
    if(!Standin::inside_tag_data(font.pixels, font.pixels_size)) {
        font.pixels_size = 0;
    }
    return font;
}

struct GameColor {
    float alpha, red, green, blue;
};

std::uint32_t channel(float value) {
    return value <= 0.0F ? 0 : value >= 1.0F ? 255 : static_cast<std::uint32_t>(value * 255.0F + 0.5F);
}

/// The UTF-8 form of a text, for the transcript.
template <typename Char>
std::string transcript_text(const std::basic_string<Char> &text) {
    if constexpr(sizeof(Char) == 1) {
        return std::string(text.begin(), text.end());
    }
    else {
        const auto *wide = reinterpret_cast<const wchar_t *>(text.c_str());
        int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        std::string result(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, result.data(), size, nullptr, nullptr);
        result.resize(result.size() - 1);
        return result;
    }
}

/// Draws the lit pixels of a glyph whose top left lies at (x, y) on the canvas, inside the clip box,
/// each canvas pixel stretched by the screen's scale.
void draw_glyph(IDirect3DDevice9 *device, const Font &font, const Character &character, int x, int y,
                const std::int16_t clip[4], float scale_x, float scale_y, const GameColor &color) {
    const int width = character.bitmap_width;
    const int height = character.bitmap_height;
    if(width <= 0 || height <= 0 || character.pixels < 0) {
        return;
    }
    const int top = clip[0], left = clip[1], bottom = clip[2], right = clip[3];
    auto screen_x = [&](int canvas) { return static_cast<int>(static_cast<float>(canvas) * scale_x); };
    auto screen_y = [&](int canvas) { return static_cast<int>(static_cast<float>(canvas) * scale_y); };
    for(int row = 0; row < height; row++) {
        const int canvas_y = y + row;
        if(canvas_y < top || canvas_y >= bottom) {
            continue;
        }
        int column = 0;
        while(column < width) {
            const std::uint64_t at = static_cast<std::uint32_t>(character.pixels) + std::uint64_t(row) * width;
            const std::uint8_t intensity = font.pixel(at + column);
            int run = column + 1;
            while(run < width && font.pixel(at + run) == intensity) {
                run++;
            }
            const int first = std::max(x + column, left);
            const int last = std::min(x + run, right);
            if(intensity != 0 && first < last) {
                const D3DCOLOR argb = channel(color.alpha * intensity / 255.0F) << 24 | channel(color.red) << 16 |
                                      channel(color.green) << 8 | channel(color.blue);
                const int sx = screen_x(first);
                const int sy = screen_y(canvas_y);
                Standin::Direct3D::draw_flat_quad(
                    device, Standin::Direct3D::quad_of(sx, sy, screen_x(last) - sx, screen_y(canvas_y + 1) - sy), argb,
                    true);
            }
            column = run;
        }
    }
}

template <typename Char>
void draw_text(const std::int16_t rectangle[4], const Char *characters) {
    std::basic_string<Char> text;
    for(const Char *at = characters; *at != 0 && text.size() + 1 < text_buffer_size; at++) {
        text.push_back(*at);
    }
    const auto handle = get<std::uint32_t>(game_text_font_data, font_data_font);
    const auto justification = get<std::uint16_t>(game_text_font_data, font_data_justification);
    const auto color = get<GameColor>(game_text_font_data, font_data_color);
    const std::optional<Font> font = font_of(handle);
    Standin::transcript_printf(
        "text drawn: \"%s\" in %s at %d,%d to %d,%d, justification %u, colour %.2f %.2f %.2f %.2f",
        transcript_text(text).c_str(), font ? font->path.c_str() : "no font", rectangle[1], rectangle[0], rectangle[3],
        rectangle[2], justification, color.alpha, color.red, color.green, color.blue);
    IDirect3DDevice9 *device = Standin::game_device();
    if(!font || device == nullptr) {
        return;
    }
    int width = 0;
    for(Char c : text) {
        using Unsigned = std::make_unsigned_t<Char>;
        if(auto character = font->character(static_cast<std::uint16_t>(static_cast<Unsigned>(c)))) {
            width += character->width;
        }
    }
    const int left = rectangle[1], right = rectangle[3];
    int pen = justification == 1 ? right - width : justification == 2 ? left + (right - left - width) / 2 : left;
    const int baseline = rectangle[0] + font->ascending;
    const SIZE screen = Standin::Direct3D::back_buffer_size(device);
    const float scale_x = static_cast<float>(screen.cx) / 640.0F;
    const float scale_y = static_cast<float>(screen.cy) / 480.0F;
    for(Char c : text) {
        using Unsigned = std::make_unsigned_t<Char>;
        const std::optional<Character> character =
            font->character(static_cast<std::uint16_t>(static_cast<Unsigned>(c)));
        if(!character) {
            continue; // a character that the font lacks takes no room
        }
        draw_glyph(device, *font, *character, pen - character->origin_x, baseline - character->origin_y, rectangle,
                   scale_x, scale_y, color);
        pen += character->width;
    }
}

} // namespace

extern "C" {

/// Draws a narrow (wide = 0) or a wide text: the game's routine, for its code in client_code.S.
void standin_draw_text(const std::int16_t *rectangle, const void *text, std::uint32_t wide) noexcept {
    try {
        if(wide != 0) {
            draw_text(rectangle, static_cast<const char16_t *>(text));
        }
        else {
            draw_text(rectangle, static_cast<const char *>(text));
        }
    }
    catch(const std::exception &error) {
        Standin::transcript_printf("drawing a text failed: %s", error.what());
    }
}

} // extern "C"

#endif
