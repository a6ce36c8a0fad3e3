// The fonts of on-screen text. Every text function takes a font argument: a font tag of the loaded
// map, or one of the game's six generic fonts. A font may be replaced by a Direct3D font made with
// D3DX (a font override): a generic font through the sibling mod's settings ("font_override." keys of
// drovane.ini, read once "font_override.enabled" is true), a font tag through `override_custom_font`.
// The override fonts belong to the game's device: they are made at the first end of a scene and let
// go at a device reset. Client only; everything here runs on the game's main thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "../api.hpp"
#include "../engine/types.hpp"

struct ID3DXFont;

namespace Vornelt {

/// The game's built-in fonts.
enum GenericFont : std::int32_t {
    GENERIC_FONT_CONSOLE = 0,
    GENERIC_FONT_SYSTEM = 1,
    GENERIC_FONT_SMALL = 2,
    GENERIC_FONT_LARGE = 3,
    GENERIC_FONT_SMALLER = 4,
    GENERIC_FONT_TICKER = 5,
};

/// A font tag (alternative 0) or a generic font (alternative 1).
using FontArgument = std::variant<Engine::ResourceHandle, GenericFont>;

/// A plugin's replacement of one font tag. Sizes and offsets are screen pixels, scaled from the
/// 480-line canvas when the override was added.
struct CustomFontOverride {
    std::string family;
    Engine::ResourceHandle font_tag;
    ID3DXFont *font; ///< null until the fonts are made for the device
    std::int32_t weight;
    std::int32_t size;
    std::int32_t shadow_offset_x;
    std::int32_t shadow_offset_y;
    std::int32_t offset_x;
    std::int32_t offset_y;
};

/// The handle of a generic font as the game stores it (in the tag array or in the loaded map's tag
/// data), so that the caller reads the current one. smaller is the tag "ui\gamespy" and ticker the tag
/// "ui\ticker" when the map has them; otherwise smaller falls back to small and ticker to console.
/// console and system come from the globals tag's interface bitmaps, small and large from its HUD
/// globals. When the map lacks what a font needs, the handle is none.
VORNELT_API Engine::ResourceHandle &get_generic_font(GenericFont font) noexcept;

/// The generic font of an exact, case-sensitive name ("console", "system", "small", "smaller",
/// "large", "ticker"); console for any other text.
VORNELT_API GenericFont generic_font_from_string(const char *name) noexcept;

/// The line height of a font in canvas units: its override font's ascent and descent scaled back to
/// the canvas, else its font tag's ascending and descending heights; 0 for a font tag that the map
/// lacks.
VORNELT_API std::int16_t get_font_pixel_height(const FontArgument &font) noexcept;

/// Replaces a font tag by the system font `family` of `size` canvas units and `weight`, drawn moved by
/// `offset` and with a drop shadow at `shadow_offset` (canvas units, scaled by half the canvas scale).
/// Throws std::runtime_error "invalid font tag" for a handle that names no tag, "font already overrode"
/// for a tag that has an override, and "invalid font size" for a size that gives a height of 0 pixels.
VORNELT_API void override_custom_font(Engine::ResourceHandle font_tag, std::string family, std::int32_t size,
                                      std::int32_t weight, std::pair<std::int32_t, std::int32_t> offset,
                                      std::pair<std::int32_t, std::int32_t> shadow_offset);

/// Lets go of every custom override and its font.
VORNELT_API void clear_custom_font_overrides() noexcept;

} // namespace Vornelt
