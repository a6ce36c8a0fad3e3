// apply_text: the one entry through which the framework and plugins put text on the screen.
#include <cstring>
#include <utility>

#include <vornelt/output/text.hpp>

#include "output/font_overrides.hpp"
#include "output/game_font_data.hpp"
#include "output/text_layout.hpp"
#include "output/text_queue.hpp"

namespace Vornelt {

float widescreen_width_480p = 640.0F;

namespace {

/// The first line's offset and the tab stops of the game's font data (all zero before the text hook
/// is set up), and the font's line height.
TextLayout::TextMetrics text_metrics(const FontArgument &font) noexcept {
    TextLayout::TextMetrics metrics{};
    metrics.line_height = get_font_pixel_height(font);
    if(const std::byte *data = get_current_font_data()) {
        std::memcpy(&metrics.first_line_offset, data + GameFontData::first_line_offset, sizeof(std::int16_t));
        for(std::size_t k = 1; k <= TextLayout::last_tab_stop; k++) {
            std::memcpy(&metrics.tab_stops[k], data + GameFontData::tab_stops + 2 * k, sizeof(std::int16_t));
        }
    }
    return metrics;
}

} // namespace

void apply_text(TextString text, std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                const Engine::ColorARGB &color, const FontArgument &font, FontAlignment alignment, TextAnchor anchor,
                bool immediate) {
    const Engine::ResourceHandle font_tag = font_tag_of(font);
    ID3DXFont *override_font = get_override_font(font);
    const TextLayout::Point at = TextLayout::anchored(x, y, anchor, widescreen_width_480p);
    std::visit(
        [&](auto &string) {
            if(string.empty()) {
                return;
            }
            for(auto &piece : TextLayout::split_text(string, at, width, height, alignment, text_metrics(font))) {
                Text rectangle{std::move(piece.text),
                               piece.x,
                               piece.y,
                               static_cast<std::int16_t>(piece.x + piece.width),
                               static_cast<std::int16_t>(piece.y + piece.height),
                               color,
                               font_tag,
                               piece.alignment,
                               override_font};
                if(immediate) {
                    draw_text(rectangle);
                }
                else {
                    text_queue().push_back(std::move(rectangle));
                }
            }
        },
        text);
}

} // namespace Vornelt
