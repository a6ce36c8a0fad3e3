#include <vornelt/engine/hud.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/signature_access.hpp"
#include "engine/tag_block.hpp"
#include "engine/user_interface_asm.hpp"

namespace Vornelt::Engine {

namespace {

// The bitmap tag: sequences at 0x54, bitmap data at 0x60. A sequence: its sprites at 0x34. A sprite:
// its bitmap's index at 0, then left, right, top and bottom (fractions of the bitmap) from 0x08. A
// bitmap data element: width at 0x04, height at 0x06.
constexpr std::size_t bitmap_sequences = 0x54;
constexpr std::size_t bitmap_bitmap_data = 0x60;
constexpr std::size_t sequence_size = 64;
constexpr std::size_t sequence_sprites = 0x34;
constexpr std::size_t sprite_size = 32;
constexpr std::size_t sprite_bitmap_index = 0x00;
constexpr std::size_t sprite_left = 0x08;
constexpr std::size_t sprite_right = 0x0C;
constexpr std::size_t sprite_top = 0x10;
constexpr std::size_t sprite_bottom = 0x14;
constexpr std::size_t bitmap_data_size = 48;
constexpr std::size_t bitmap_data_width = 0x04;
constexpr std::size_t bitmap_data_height = 0x06;

struct SpriteOfBitmap {
    const std::byte *sprite;
    const std::byte *bitmap_data;
};

SpriteOfBitmap find_sprite(const TagDefinitions::Bitmap *bitmap, std::size_t sequence_index,
                           std::size_t sprite_index) {
    if(bitmap == nullptr) {
        throw std::runtime_error("Invalid bitmap");
    }
    const std::byte *sequence = read_tag_block(bitmap, bitmap_sequences).element(sequence_index, sequence_size);
    if(sequence == nullptr) {
        throw std::runtime_error("Invalid sequence index");
    }
    const std::byte *sprite = read_tag_block(sequence, sequence_sprites).element(sprite_index, sprite_size);
    if(sprite == nullptr) {
        throw std::runtime_error("Invalid sprite index");
    }
    const std::byte *bitmap_data = read_tag_block(bitmap, bitmap_bitmap_data)
                                       .element(read_member<std::uint16_t>(sprite, sprite_bitmap_index),
                                                bitmap_data_size);
    if(bitmap_data == nullptr) {
        throw std::runtime_error("Invalid bitmap index in sprite");
    }
    return {sprite, bitmap_data};
}

/// A sprite's extent (a difference of fractions) times the bitmap's size, cut toward zero; an extent
/// that is no number, or a size outside 16 bits, ends at the nearest end of the range.
std::uint16_t pixels(float from, float to, std::uint16_t size) noexcept {
    const double extent = std::trunc((static_cast<double>(to) - static_cast<double>(from)) * size);
    if(!(extent > 0)) {
        return 0;
    }
    return extent >= std::numeric_limits<std::uint16_t>::max() ? std::numeric_limits<std::uint16_t>::max()
                                                                : static_cast<std::uint16_t>(extent);
}

} // namespace

TagDefinitions::HudGlobals *get_hud_globals() {
    static std::byte *address = stored_address(Memory::get_signature("hud_icon_messages_tag_handle"));
    if(address == nullptr) {
        throw std::runtime_error("Could not find signature for hud icon messages tag handle");
    }
    return reinterpret_cast<TagDefinitions::HudGlobals *>(read_address(address));
}

Resolution get_bitmap_sprite_resolution(TagDefinitions::Bitmap *bitmap, std::size_t sequence_index,
                                        std::size_t sprite_index) {
    const SpriteOfBitmap found = find_sprite(bitmap, sequence_index, sprite_index);
    Resolution resolution;
    resolution.width = pixels(read_member<float>(found.sprite, sprite_left), read_member<float>(found.sprite, sprite_right),
                              read_member<std::uint16_t>(found.bitmap_data, bitmap_data_width));
    resolution.height = pixels(read_member<float>(found.sprite, sprite_top),
                               read_member<float>(found.sprite, sprite_bottom),
                               read_member<std::uint16_t>(found.bitmap_data, bitmap_data_height));
    return resolution;
}

void draw_hud_message_sprite(TagDefinitions::Bitmap *bitmap, std::size_t sequence_index, std::size_t sprite_index,
                             Point2DInt position, ColorARGBInt color) {
    const SpriteOfBitmap found = find_sprite(bitmap, sequence_index, sprite_index);
    std::uint32_t color_word;
    std::memcpy(&color_word, &color, sizeof(color_word));
    hud_draw_bitmap_sprite(&position, color_word, found.bitmap_data, found.sprite);
}

} // namespace Vornelt::Engine
