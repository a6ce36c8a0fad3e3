#include <vornelt/engine/hud.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/signature_access.hpp"
#include "engine/tag_data/tag_data_access.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"
#include "engine/user_interface_asm.hpp"

namespace Vornelt::Engine {

namespace {

struct SpriteOfBitmap {
    const TagDefinitions::BitmapGroupSprite *sprite;
    const TagDefinitions::BitmapData *bitmap_data;
};

/// The element of an index of a block of a bitmap: `past_count` when the index is not below the count,
/// `outside` when the elements do not lie in the tag data.
template <typename T>
const T &bitmap_element(const TagDataSpaces &tag_data, const TagReflexive<T> &block, std::size_t index,
                        const char *past_count, const char *outside) {
    const Reached<T> element = block_element(tag_data, block, index);
    if(!element) {
        throw std::runtime_error(element.refusal() == MapDataRefusal::past_count ? past_count : outside);
    }
    return *element;
}

SpriteOfBitmap find_sprite(const TagDefinitions::Bitmap *bitmap, std::size_t sequence_index, std::size_t sprite_index) {
    if(bitmap == nullptr) {
        throw std::runtime_error("Invalid bitmap");
    }
    // The bitmap's blocks come from the map.
    const TagDataSpaces tag_data = loaded_tag_data();
    if(!tag_data.contains(reinterpret_cast<std::uintptr_t>(bitmap), sizeof(*bitmap))) {
        throw std::runtime_error("The bitmap lies outside the tag data");
    }
    const auto &sequence = bitmap_element(tag_data, bitmap->bitmap_group_sequence, sequence_index,
                                          "Invalid sequence index", "The bitmap's sequences lie outside the tag data");
    const auto &sprite = bitmap_element(tag_data, sequence.sprites, sprite_index, "Invalid sprite index",
                                        "The sequence's sprites lie outside the tag data");
    const auto &bitmap_data =
        bitmap_element(tag_data, bitmap->bitmap_data, sprite.bitmap_index, "Invalid bitmap index in sprite",
                       "The bitmap's bitmap data lie outside the tag data");
    return {&sprite, &bitmap_data};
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
    // map-data-door(cast): the game's own pointer to the HUD globals it loaded, which callers read through the door
    return reinterpret_cast<TagDefinitions::HudGlobals *>(read_address(address));
}

Resolution get_bitmap_sprite_resolution(TagDefinitions::Bitmap *bitmap, std::size_t sequence_index,
                                        std::size_t sprite_index) {
    const SpriteOfBitmap found = find_sprite(bitmap, sequence_index, sprite_index);
    Resolution resolution;
    resolution.width = pixels(found.sprite->left, found.sprite->right, found.bitmap_data->width);
    resolution.height = pixels(found.sprite->top, found.sprite->bottom, found.bitmap_data->height);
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
