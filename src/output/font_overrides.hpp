// The framework's side of the fonts: resolving a font argument, the override fonts of the generic
// fonts and of custom font tags, their life with the game's device, and the font set-up.
#pragma once

#include <cstdint>

#include <vornelt/event/d3d9.hpp>
#include <vornelt/output/fonts.hpp>

namespace Vornelt {

/// The font tag of a font argument: the handle itself, or the current handle of the generic font.
Engine::ResourceHandle font_tag_of(const FontArgument &font) noexcept;

/// The D3DX font that replaces a font, or null: a generic font's override (only with the font
/// override on), or the font of the first custom override of a font tag.
ID3DXFont *get_override_font(const FontArgument &font) noexcept;

/// Where an override font draws, in screen pixels: its text offset and its shadow offset.
struct OverrideFontOffsets {
    std::int32_t offset_x = 0;
    std::int32_t offset_y = 0;
    std::int32_t shadow_offset_x = 0;
    std::int32_t shadow_offset_y = 0;
};

/// The offsets of the generic slot that holds `font`, else of the custom override that holds it; all
/// zero when neither does.
OverrideFontOffsets override_font_offsets(const ID3DXFont *font) noexcept;

/// Makes every override font for `device`, once per device.
void create_override_fonts(IDirect3DDevice9 *device);

/// Listeners of the Direct3D events: at the time before, the end of a scene makes the fonts and a
/// reset lets them go (and empties the text queue first).
void on_end_scene_create_fonts(const Event::D3D9EndSceneEvent &event);
void release_override_fonts(const Event::D3D9DeviceResetEvent &event);

/// The font set-up step of the text hook's set-up: with "font_override.enabled" true in the sibling
/// mod's settings, turns the generic overrides on, finds D3DX, registers the private fonts of the
/// folder "fonts" and adds the two device listeners.
void set_up_fonts();

} // namespace Vornelt
