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
#include "maps.hpp"
#include "renderer.hpp"

#ifdef STANDIN_CLIENT

#include "direct3d/device.hpp"

extern "C" {
// client_code.S: the current font data, 68 bytes.
extern std::uint8_t game_text_font_data[68];
}

namespace {

// The current font data: the font tag's handle, the justification (0 left, 1 right, 2 centre) and the
// colour (alpha, red, green, blue floats).
constexpr std::size_t font_data_font = 0x00;
constexpr std::size_t font_data_justification = 0x0A;
constexpr std::size_t font_data_color = 0x0C;

/// The routines copy a text into a buffer of this many characters, its terminating zero included:
/// a longer text is cut.
constexpr std::size_t text_buffer_size = 1024;

constexpr std::uint32_t font_class = 0x666F6E74; // "font"

template <typename T>
T get(const void *record, std::size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const std::uint8_t *>(record) + offset, sizeof(value));
    return value;
}

/// A read of the loaded map's tag data that stays inside its region.
template <typename T>
std::optional<T> tag_data_read(std::uint64_t address) {
    if(address < Standin::tag_data_address ||
       address - Standin::tag_data_address + sizeof(T) > Standin::tag_data_region_size) {
        return std::nullopt;
    }
    T value;
    std::memcpy(&value, reinterpret_cast<const void *>(static_cast<std::uintptr_t>(address)), sizeof(value));
    return value;
}

struct Character {
    std::int16_t width;
    std::int16_t bitmap_width;
    std::int16_t bitmap_height;
    std::int16_t origin_x;
    std::int16_t origin_y;
    std::int32_t pixels;
};

/// A font tag of the loaded map: its path, heights, characters (20 bytes each) and pixels.
struct Font {
    std::string path;
    std::int16_t ascending;
    std::uint32_t character_count;
    std::uint32_t characters;
    std::uint32_t pixels_size;
    std::uint32_t pixels;

    std::optional<Character> character(std::uint16_t code) const {
        for(std::uint32_t i = 0; i < character_count; i++) {
            const std::uint64_t at = std::uint64_t{characters} + 20ULL * i;
            if(tag_data_read<std::uint16_t>(at) != code) {
                continue;
            }
            auto field = [&](std::uint64_t offset) { return tag_data_read<std::int16_t>(at + offset).value_or(0); };
            return Character{field(2), field(4), field(6), field(8), field(10),
                             tag_data_read<std::int32_t>(at + 16).value_or(-1)};
        }
        return std::nullopt;
    }
};

std::optional<Font> font_of(std::uint32_t handle) {
    const std::uint64_t header = Standin::tag_data_address;
    auto array = tag_data_read<std::uint32_t>(header);
    auto count = tag_data_read<std::uint32_t>(header + 0xC);
    const std::uint32_t index = handle & 0xFFFF;
    if(!array || !count || index >= *count) {
        return std::nullopt;
    }
    const std::uint64_t entry = std::uint64_t{*array} + 32ULL * index;
    if(tag_data_read<std::uint32_t>(entry) != font_class || tag_data_read<std::uint32_t>(entry + 0xC) != handle) {
        return std::nullopt;
    }
    auto path = tag_data_read<std::uint32_t>(entry + 0x10);
    auto root = tag_data_read<std::uint32_t>(entry + 0x14);
    if(!path || !root) {
        return std::nullopt;
    }
    Font font{};
    for(std::uint64_t at = *path; font.path.size() < 256; at++) {
        auto c = tag_data_read<char>(at);
        if(!c || *c == '\0') {
            break;
        }
        font.path.push_back(*c);
    }
    auto ascending = tag_data_read<std::int16_t>(std::uint64_t{*root} + 0x4);
    auto character_count = tag_data_read<std::uint32_t>(std::uint64_t{*root} + 0x7C);
    auto characters = tag_data_read<std::uint32_t>(std::uint64_t{*root} + 0x80);
    auto pixels_size = tag_data_read<std::uint32_t>(std::uint64_t{*root} + 0x88);
    auto pixels = tag_data_read<std::uint32_t>(std::uint64_t{*root} + 0x94);
    if(!ascending || !character_count || !characters || !pixels_size || !pixels) {
        return std::nullopt;
    }
    font.ascending = *ascending;
    font.character_count = *character_count;
    font.characters = *characters;
    font.pixels_size = *pixels_size;
    font.pixels = *pixels;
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
    if(width <= 0 || height <= 0 || character.pixels < 0 ||
       std::uint64_t{static_cast<std::uint32_t>(character.pixels)} + std::uint64_t(width) * height > font.pixels_size) {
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
            const std::uint64_t at = std::uint64_t{font.pixels} + static_cast<std::uint32_t>(character.pixels) +
                                     std::uint64_t(row) * width;
            const std::uint8_t intensity = tag_data_read<std::uint8_t>(at + column).value_or(0);
            int run = column + 1;
            while(run < width && tag_data_read<std::uint8_t>(at + run).value_or(0) == intensity) {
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
                    device, Standin::Direct3D::quad_of(sx, sy, screen_x(last) - sx, screen_y(canvas_y + 1) - sy),
                    argb, true);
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
    Standin::transcript_printf("text drawn: \"%s\" in %s at %d,%d to %d,%d, justification %u, colour %.2f %.2f %.2f %.2f",
                               transcript_text(text).c_str(), font ? font->path.c_str() : "no font", rectangle[1],
                               rectangle[0], rectangle[3], rectangle[2], justification, color.alpha, color.red,
                               color.green, color.blue);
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
        const std::optional<Character> character = font->character(static_cast<std::uint16_t>(static_cast<Unsigned>(c)));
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
