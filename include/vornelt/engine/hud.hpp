// The game client's HUD: the loaded map's HUD globals, and the sprites of bitmap tags, measured and
// drawn with the game's HUD bitmap drawing.
#pragma once

#include <cstddef>

#include "../api.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

namespace TagDefinitions {
/// A bitmap tag's root structure: its sequences at 0x54 (64 bytes each, their sprites at 0x34, 32 bytes
/// each) and its bitmap data at 0x60 (48 bytes each).
struct Bitmap;
/// The root structure of a "hudg" tag.
struct HudGlobals;
} // namespace TagDefinitions

/// The loaded map's HUD globals (null while the game has none). Throws std::runtime_error "Could not
/// find signature for hud icon messages tag handle" where the game has no HUD (the dedicated server).
/// The address is the game's, as the map gave it, and is not checked: before reading the structure, its
/// blocks or the tags it names, the caller checks that each lies whole in the loaded map's tag data (the
/// region from `get_tag_data_address()`, `tag_data_region_size` bytes, as far as the map's tag data goes),
/// since a map may put them anywhere.
VORNELT_API TagDefinitions::HudGlobals *get_hud_globals();

/// The size in pixels of a sprite of a sequence of a bitmap. Throws std::runtime_error "Invalid bitmap"
/// for null, "Invalid sequence index", "Invalid sprite index" and "Invalid bitmap index in sprite".
VORNELT_API Resolution get_bitmap_sprite_resolution(TagDefinitions::Bitmap *bitmap, std::size_t sequence_index,
                                                    std::size_t sprite_index);

/// Draws a sprite of a sequence of a bitmap at a position in a colour with the game's HUD bitmap
/// drawing, after the checks (and errors) of `get_bitmap_sprite_resolution`. Nothing is drawn where the
/// game has no HUD (the dedicated server).
VORNELT_API void draw_hud_message_sprite(TagDefinitions::Bitmap *bitmap, std::size_t sequence_index,
                                         std::size_t sprite_index, Point2DInt position, ColorARGBInt color);

} // namespace Vornelt::Engine
