// Drawing texts: one rectangle at a time with the game's text routines or with a font's D3DX
// override, the queue of texts that the game's text hook draws, and the set-up of the hook.
#include <windows.h>
#include <d3dx9.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include <vornelt/engine/rasterizer.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/hook.hpp>
#include <vornelt/memory/signature.hpp>
#include <vornelt/output/text.hpp>

#include "engine/signature_access.hpp"
#include "output/font_overrides.hpp"
#include "output/game_font_data.hpp"
#include "output/text_queue.hpp"

namespace Vornelt {

namespace {

std::vector<Text> queue;
std::byte *current_font_data = nullptr;
const void *draw_8_bit_text_routine = nullptr;
const void *draw_16_bit_text_routine = nullptr;

/// The game's font data as it was, put back when this goes.
class SavedFontData {
public:
    // Copies the whole block at once, so the pointer must not be null and must stay valid until
    // the destructor writes back.
    explicit SavedFontData(std::byte *data) noexcept : data_(data) { std::memcpy(saved_.data(), data, saved_.size()); }
    ~SavedFontData() { std::memcpy(data_, saved_.data(), saved_.size()); }

    SavedFontData(const SavedFontData &) = delete;
    SavedFontData &operator=(const SavedFontData &) = delete;

private:
    std::byte *data_;
    std::array<std::byte, GameFontData::size> saved_;
};

template <typename T>
void write_font_data(std::size_t offset, const T &value) noexcept {
    std::memcpy(current_font_data + offset, &value, sizeof(value));
}

/// A rectangle's two 16-bit coordinates as one word, the first in the high half.
std::uint32_t coordinate_pair(std::int16_t high, std::int16_t low) noexcept {
    // The step through uint16_t keeps a negative coordinate from spreading its sign into the other
    // half: (-1, 5) gives 0xFFFF0005.
    return static_cast<std::uint32_t>(static_cast<std::uint16_t>(high)) << 16 | static_cast<std::uint16_t>(low);
}

/// With the game's routine, in the text's font tag.
void draw_with_game_routine(const Text &text) noexcept {
    // A text whose font tag cannot be found is dropped before any font data is written.
    if(Engine::get_tag(text.font_tag) == nullptr) {
        return;
    }
    write_font_data(GameFontData::color, text.color);
    write_font_data(GameFontData::justification, static_cast<std::uint16_t>(text.alignment));
    write_font_data(GameFontData::font_tag, text.font_tag);
    const std::uint32_t left_top = coordinate_pair(text.left, text.top);
    const std::uint32_t right_bottom = coordinate_pair(text.right, text.bottom);
    // The game copies a text into a buffer of its own: what it cannot hold is cut off here.
    std::visit(
        [&](const auto &string) {
            using String = std::decay_t<decltype(string)>;
            // The routine has to match the character width: std::string goes to the 8-bit one,
            // std::wstring to the 16-bit one.
            const void *routine =
                std::is_same_v<String, std::string> ? draw_8_bit_text_routine : draw_16_bit_text_routine;
            if(routine == nullptr) {
                return;
            }
            // One more than the capacity, so that a text cut to the full length still has its
            // terminating zero.
            typename String::value_type characters[GameFontData::text_capacity + 1];
            const std::size_t length = std::min(string.size(), GameFontData::text_capacity);
            std::copy_n(string.data(), length, characters);
            characters[length] = 0;
            display_text(characters, left_top, right_bottom, routine);
        },
        text.text);
}

/// A channel of 0 to 1 as a byte: times `scale` × 255, truncated.
std::uint32_t channel_byte(float channel, float scale) noexcept {
    // The clamp keeps a channel above 1 from spilling into its neighbour in the packed colour: 1.2
    // gives 306 and is held at 255.
    const float value = std::trunc(channel * scale * 255.0F);
    return static_cast<std::uint32_t>(std::clamp(value, 0.0F, 255.0F));
}

D3DCOLOR d3d_color(const Engine::ColorARGB &color, float alpha_scale, float color_scale) noexcept {
    return channel_byte(color.alpha, alpha_scale) << 24 | channel_byte(color.red, color_scale) << 16 |
           channel_byte(color.green, color_scale) << 8 | channel_byte(color.blue, color_scale);
}

// The rectangle is taken by value because DrawText wants a pointer it may write through. The
// length of -1 makes it read up to the terminating zero.
void draw_with_d3dx(ID3DXFont *font, const TextString &text, RECT rectangle, DWORD format, D3DCOLOR color) noexcept {
    if(const auto *narrow = std::get_if<std::string>(&text)) {
        font->DrawTextA(nullptr, narrow->c_str(), -1, &rectangle, format, color);
    }
    else {
        font->DrawTextW(nullptr, std::get<std::wstring>(text).c_str(), -1, &rectangle, format, color);
    }
}

/// With the text's override font, scaled from the canvas to the screen.
void draw_with_override_font(const Text &text) noexcept {
    const float scale = static_cast<float>(Engine::get_resolution().height) / 480.0F;
    const OverrideFontOffsets offsets = override_font_offsets(text.override_font);
    auto edge = [scale](std::int16_t canvas, std::int32_t offset) {
        // Only the canvas coordinate is scaled; the offset is already in screen pixels. At a
        // height of 1080 the scale is 2.25, so 100 with an offset of 3 becomes 228.
        return static_cast<LONG>(std::trunc(static_cast<float>(canvas) * scale + static_cast<float>(offset)));
    };
    const RECT rectangle{edge(text.left, offsets.offset_x), edge(text.top, offsets.offset_y),
                         edge(text.right, offsets.offset_x), edge(text.bottom, offsets.offset_y)};
    const DWORD format = text.alignment == FONT_ALIGN_RIGHT    ? DT_RIGHT
                         : text.alignment == FONT_ALIGN_CENTER ? DT_CENTER
                                                               : DT_LEFT;
    // The shadow is drawn first so that the text covers it. It keeps three quarters of the alpha
    // and 15 percent of each colour: opaque white gives an alpha of 191 and channels of 38.
    if(offsets.shadow_offset_x != 0 || offsets.shadow_offset_y != 0) {
        const RECT shadow{rectangle.left + offsets.shadow_offset_x, rectangle.top + offsets.shadow_offset_y,
                          rectangle.right + offsets.shadow_offset_x, rectangle.bottom + offsets.shadow_offset_y};
        draw_with_d3dx(text.override_font, text.text, shadow, format, d3d_color(text.color, 0.75F, 0.15F));
    }
    draw_with_d3dx(text.override_font, text.text, rectangle, format, d3d_color(text.color, 1.0F, 1.0F));
}

// Runs from the hook set in set_up_text_hook. Texts are drawn in the order they were queued, so
// later ones lie on top.
void draw_queued_texts() noexcept {
    if(queue.empty() || current_font_data == nullptr) {
        return;
    }
    {
        const SavedFontData saved(current_font_data);
        for(const Text &text : queue) {
            draw_text(text);
        }
    }
    // Emptied at once, so that another run of the hook in the same frame does not draw the texts
    // again.
    queue.clear();
}

void clear_queued_texts(Event::FrameEvent &event) {
    if(event.time == Event::EVENT_TIME_BEFORE) {
        // Texts that the hook did not get to draw are dropped before the next frame, so they
        // neither pile up nor appear late.
        queue.clear();
    }
}

} // namespace

// This is the live queue and not a copy: what a caller appends is drawn at the next run of the
// hook, unless a new frame clears it first.
std::vector<Text> &text_queue() noexcept {
    return queue;
}

// Draws at once, without the queue. Until the font data is known nothing is drawn, not even with
// an override font.
void draw_text(const Text &text) noexcept {
    if(current_font_data == nullptr) {
        return;
    }
    const SavedFontData saved(current_font_data);
    if(text.override_font == nullptr) {
        draw_with_game_routine(text);
    }
    else {
        draw_with_override_font(text);
    }
}

// Null until set_up_text_hook has found all its signatures.
std::byte *get_current_font_data() noexcept {
    return current_font_data;
}

void set_up_text_hook() {
    static bool set_up = false;
    if(set_up) {
        return;
    }
    // Set before the signatures are looked up, so a failed set-up is not tried again and the error
    // is logged once.
    set_up = true;
    const Memory::Signature *hook_site = Memory::get_signature("text_hook");
    const Memory::Signature *draw_8_bit_text = Memory::get_signature("draw_8_bit_text");
    const Memory::Signature *draw_16_bit_text = Memory::get_signature("draw_16_bit_text");
    const Memory::Signature *font_data = Memory::get_signature("text_font_data");
    // All four are needed. If one is missing nothing is hooked, and the font data stays null,
    // which turns draw_text into a no-op.
    if(hook_site == nullptr || draw_8_bit_text == nullptr || draw_16_bit_text == nullptr || font_data == nullptr) {
        logger.error.logger_stream_print_line("Could not find the signatures of the text hook");
        return;
    }
    Memory::hook_function(hook_site->data(), Memory::HookBeforeFunction{std::function<void()>(draw_queued_texts)},
                          std::nullopt, true);
    Event::EventHandler<Event::FrameEvent>::add_listener(clear_queued_texts, Event::EVENT_PRIORITY_DEFAULT);
    draw_8_bit_text_routine = draw_8_bit_text->data();
    draw_16_bit_text_routine = draw_16_bit_text->data();
    // Assigned after the two routines. Until then the hooked function returns early, so it cannot
    // draw with a half-finished set-up.
    current_font_data = Engine::stored_address(font_data);
    set_up_fonts();
}

} // namespace Vornelt

void scale_halo_drawn_text() {}

void unscale_halo_drawn_text() {}
