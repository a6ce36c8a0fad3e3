// The game client's renderer: its window, the screen resolution, bitmaps in video memory, the render
// targets, and the game's renderers of the user interface, the HUD and the post-carnage report. All but
// the resolution belong to the client: on the dedicated server they raise their errors.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <cstdint>

#include "../api.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

namespace TagDefinitions {
/// One element of a bitmap tag's bitmap data (48 bytes): width at 0x04, height at 0x06, at 0x24 a word
/// that is 0xFFFFFFFF while the bitmap is not in video memory, at 0x28 its Direct3D texture.
struct BitmapData;
} // namespace TagDefinitions

/// The game's window record.
struct WindowGlobals {
    std::uint32_t unused;
    HWND window;
};
static_assert(sizeof(WindowGlobals) == 8);

/// One of the game's nine render target records.
struct RenderTarget {
    std::byte unread[20];
};
static_assert(sizeof(RenderTarget) == 20);

inline constexpr std::uint32_t render_target_count = 9;

/// The game's window record. Throws std::runtime_error "window_globals signature not found" where the
/// game has none (the dedicated server).
VORNELT_API WindowGlobals *get_window_globals();

/// The game's screen resolution (all zero where the game's record cannot be found).
VORNELT_API Resolution &get_resolution() noexcept;

/// Has the game load a bitmap into video memory. Throws std::runtime_error "Could not find signature
/// for bitmap load function" where the game has no loader, and "Invalid bitmap data" for null.
VORNELT_API void load_bitmap(TagDefinitions::BitmapData *bitmap, bool flag_1, bool flag_2);

/// Binds a bitmap's texture to a stage of the device, loading the bitmap first when it is not in video
/// memory (with `load_bitmap`'s errors). The texture bound is the one that the game's texture cache made
/// for the bitmap: a bitmap whose cache id names none (as a map file may preset it, with any texture
/// word) is not in video memory and is loaded first; when the game makes no texture, none is bound.
/// Throws std::runtime_error "Invalid device" or "Invalid bitmap data" for a null one, and "Could not
/// find signature for texture cache" where the game has no texture cache.
VORNELT_API void set_bitmap_texture(IDirect3DDevice9 *device, std::uint32_t stage, TagDefinitions::BitmapData *bitmap);

/// The render target record of an index. Throws std::runtime_error "Could not find signature for render
/// targets" and, for an index above 8, "Index out of bounds".
VORNELT_API RenderTarget *get_render_target(std::uint32_t index);

/// Calls the game's renderer of the user interface with a value that selects what it draws. Throws
/// std::runtime_error "Could not find signature for UI render function".
VORNELT_API void render_ui(std::uint32_t value);

/// Calls the game's HUD renderer. Throws std::runtime_error "Could not find signature for HUD render
/// function".
VORNELT_API void render_hud();

/// Calls the game's renderer of the post-carnage report. Throws std::runtime_error "Could not find
/// signature for post carnage report render function".
VORNELT_API void render_post_carnage_report();

} // namespace Vornelt::Engine

extern "C" {
/// The game's bitmap loader and user interface renderer, set by the first successful `load_bitmap` and
/// `render_ui`.
VORNELT_API extern void *load_bitmap_function_address;
VORNELT_API extern void *render_ui_function_address;
}
