#include <vornelt/engine/rasterizer.hpp>

#include <cstdint>
#include <stdexcept>

#include <vornelt/engine/game_state.hpp>

#include "engine/signature_access.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"

void *load_bitmap_function_address = nullptr;
void *render_ui_function_address = nullptr;

extern "C" {
// rasterizer_asm.S
void load_bitmap_asm(const void *bitmap_data, std::uint32_t flag_1, std::uint32_t flag_2);
std::uint32_t render_ui_asm(std::uint32_t value);
void call_game_routine_preserving(const void *routine);
}

namespace Vornelt::Engine {

namespace {

// A bitmap's texture cache id while it is not in video memory.
constexpr std::uint32_t not_in_video_memory = 0xFFFFFFFF;

/// An entry of the game's texture cache: its id, the bitmap data that its texture was made for, and the
/// texture.
struct TextureCacheEntry {
    std::uint16_t id;
    std::uint8_t unread_02[2];
    const TagDefinitions::BitmapData *bitmap;
    IDirect3DBaseTexture9 *texture;
};
static_assert(sizeof(TextureCacheEntry) == 12);

/// The texture that the game's texture cache made for a bitmap: the one of the entry that the bitmap's
/// cache id names, when that entry was made for this bitmap; null when there is none. Throws
/// std::runtime_error "Could not find signature for texture cache" where the game has no cache.
IDirect3DBaseTexture9 *texture_made_for(const TagDefinitions::BitmapData &bitmap) {
    // The bitmap loader hands the cache to the function that makes a texture: after the 16 bytes of its
    // row, it pushes the two flags and the bitmap (FF 74 24 0C, FF 74 24 0C, 57), then the cache (FF 35
    // and the cache pointer's address).
    constexpr std::size_t cache_operand_distance = 16 + 4 + 4 + 1 + 2;
    static PointedValue cache_address("load_bitmap_function", cache_operand_distance);
    const auto *cache = reinterpret_cast<const GameTable<TextureCacheEntry> *>(cache_address.get());
    if(cache == nullptr) {
        throw std::runtime_error("Could not find signature for texture cache");
    }
    const ResourceHandle id{bitmap.texture_cache_id};
    if(id.index() >= cache->element_bound) {
        return nullptr;
    }
    const TextureCacheEntry &entry = cache->first_element[id.index()];
    return entry.id == id.id() && entry.bitmap == &bitmap ? entry.texture : nullptr;
}

} // namespace

WindowGlobals *get_window_globals() {
    static std::byte *const location = required_location("window_globals", "window_globals signature not found");
    return reinterpret_cast<WindowGlobals *>(read_address(location));
}

Resolution &get_resolution() noexcept {
    static Resolution none{};
    static auto *resolution = reinterpret_cast<Resolution *>(stored_address(Memory::get_signature("resolution")));
    return resolution != nullptr ? *resolution : none;
}

void load_bitmap(TagDefinitions::BitmapData *bitmap, bool flag_1, bool flag_2) {
    static std::byte *const loader =
        required_location("load_bitmap_function", "Could not find signature for bitmap load function");
    if(bitmap == nullptr) {
        throw std::runtime_error("Invalid bitmap data");
    }
    load_bitmap_function_address = loader;
    load_bitmap_asm(bitmap, flag_1, flag_2);
}

void set_bitmap_texture(IDirect3DDevice9 *device, std::uint32_t stage, TagDefinitions::BitmapData *bitmap) {
    if(device == nullptr) {
        throw std::runtime_error("Invalid device");
    }
    if(bitmap == nullptr) {
        throw std::runtime_error("Invalid bitmap data");
    }
    // The cache id and the texture come from the map file with the rest of the bitmap data: the game's
    // cache, not the bitmap, tells which texture the game made for it. A bitmap whose cache id names
    // none is not in video memory, whatever its words say, and is loaded like any other.
    if(bitmap->texture_cache_id != not_in_video_memory && texture_made_for(*bitmap) == nullptr) {
        bitmap->texture_cache_id = not_in_video_memory;
    }
    if(bitmap->texture_cache_id == not_in_video_memory) {
        load_bitmap(bitmap, true, true);
    }
    device->SetTexture(stage, texture_made_for(*bitmap));
}

RenderTarget *get_render_target(std::uint32_t index) {
    static std::byte *const location =
        required_location("d3d9_render_targets", "Could not find signature for render targets");
    if(index >= render_target_count) {
        throw std::runtime_error("Index out of bounds");
    }
    return reinterpret_cast<RenderTarget *>(read_address(location)) + index;
}

void render_ui(std::uint32_t value) {
    static std::byte *const location =
        required_location("render_ui_function", "Could not find signature for UI render function");
    render_ui_function_address = location;
    render_ui_asm(value);
}

void render_hud() {
    static std::byte *const location =
        required_location("render_hud_function", "Could not find signature for HUD render function");
    call_game_routine_preserving(location);
}

void render_post_carnage_report() {
    static std::byte *const location = required_location(
        "render_post_carnage_report_function", "Could not find signature for post carnage report render function");
    call_game_routine_preserving(location);
}

} // namespace Vornelt::Engine
