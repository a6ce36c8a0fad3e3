// The game client's HUD globals, and the records of its HUD bitmap drawing, its bitmap loading (with a
// texture of the bitmap's size on the game's device) and its renderers called from outside a frame.
#include "hud.hpp"

#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "../transcript.hpp"
#include "maps.hpp"
#include "records.hpp"
#include "tags.hpp"

#ifdef STANDIN_CLIENT

#include <d3d9.h>

#include "game_table.hpp"
#include "renderer.hpp"
#include "textures.hpp"

extern "C" {
extern const std::uint8_t *game_loaded_hud_globals;
}

namespace Standin {

namespace {

// A bitmap data element: its width and height, where its pixels lie in the map file, and its texture.
constexpr std::size_t bitmap_width = 0x04;
constexpr std::size_t bitmap_height = 0x06;
constexpr std::size_t bitmap_pixel_data_offset = 0x18;
constexpr std::size_t bitmap_pixel_data_size = 0x1C;
constexpr std::size_t bitmap_texture_cache_id = 0x24;
constexpr std::size_t bitmap_texture = 0x28;
constexpr std::size_t hud_globals_size = 1104;

float float_of(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

/// Reads the bitmap's pixels (32-bit ARGB, row after row) from the map file into the texture's first
/// level: a text for the transcript.
std::string read_pixel_data(const std::uint8_t *bitmap, IDirect3DTexture9 *texture, unsigned width, unsigned height) {
    const std::uint32_t size = get<std::uint32_t>(bitmap, bitmap_pixel_data_size);
    if(size == 0) {
        return "";
    }
    if(game_out_of_memory()) {
        transcript_line("bitmap pixel data: no memory for its buffer");
        return game_read_loaded_map(nullptr, get<std::uint32_t>(bitmap, bitmap_pixel_data_offset), size)
                   ? ""
                   : ", its pixel data could not be read";
    }
    std::vector<std::uint8_t> pixels(size);
    if(!game_read_loaded_map(pixels.data(), get<std::uint32_t>(bitmap, bitmap_pixel_data_offset), size)) {
        return ", its pixel data could not be read";
    }
    D3DLOCKED_RECT locked;
    if(texture != nullptr && SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        const std::size_t row = std::size_t{width} * 4;
        for(unsigned y = 0; y < height && (y + 1) * row <= pixels.size(); y++) {
            std::memcpy(static_cast<std::uint8_t *>(locked.pBits) + std::ptrdiff_t{locked.Pitch} * y,
                        pixels.data() + y * row, row);
        }
        texture->UnlockRect(0);
    }
    return ", " + std::to_string(size) + " bytes of pixel data";
}

} // namespace

void game_find_hud_globals() {
    game_loaded_hud_globals =
        game_tag_data(game_first_tag_handle(tag_class("hudg")), tag_class("hudg"), hud_globals_size);
}

} // namespace Standin

// Called from the game's HUD and renderer code (client_code.S).
extern "C" {

/// A HUD bitmap drawn: the sprite's bounds (left, right, top, bottom), its bitmap, the position, the
/// colour and the other words the game was given.
void standin_hud_draw_bitmap(const float *bounds, const std::uint8_t *bitmap, const std::int16_t *position,
                             std::uint32_t first, std::uint32_t third, std::uint32_t fourth, std::uint32_t color,
                             std::uint32_t ecx) noexcept {
    using namespace Standin;
    if(bounds == nullptr || bitmap == nullptr || position == nullptr) {
        transcript_line("hud bitmap not drawn: no sprite, bitmap or position");
        return;
    }
    transcript_printf("hud bitmap drawn: bitmap %ux%u, sprite %.4f %.4f %.4f %.4f, at %d, %d, colour 0x%08X "
                      "(words %u %.2f %u, ecx %u)",
                      get<std::uint16_t>(bitmap, bitmap_width), get<std::uint16_t>(bitmap, bitmap_height), bounds[0],
                      bounds[1], bounds[2], bounds[3], position[0], position[1], color, first, float_of(third), fourth,
                      ecx);
}

/// A bitmap put into video memory: a texture of its size on the game's device, holding the pixels that
/// the bitmap has in the map file, kept in the texture cache, whose entry's handle becomes the bitmap's
/// texture cache id.
void standin_load_bitmap(Standin::GameTable *cache, std::uint8_t *bitmap, std::uint32_t flag_1,
                         std::uint32_t flag_2) noexcept {
    using namespace Standin;
    try {
        const unsigned width = get<std::uint16_t>(bitmap, bitmap_width);
        const unsigned height = get<std::uint16_t>(bitmap, bitmap_height);
        IDirect3DTexture9 *texture = nullptr;
        if(IDirect3DDevice9 *device = game_device(); device != nullptr && width != 0 && height != 0) {
            if(FAILED(
                   device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) {
                texture = nullptr;
            }
        }
        const char *made = texture != nullptr ? "texture made" : "no texture (no device)";
        if(texture != nullptr) {
            const std::uint32_t cache_id = game_cache_texture(*cache, bitmap, texture);
            if(cache_id == 0xFFFFFFFF) {
                texture->Release();
                texture = nullptr;
                made = "no texture (the texture cache is full)";
            }
            put(bitmap, bitmap_texture_cache_id, cache_id);
        }
        std::memcpy(bitmap + bitmap_texture, &texture, sizeof(texture));
        const std::string pixels = read_pixel_data(bitmap, texture, width, height);
        transcript_printf("bitmap loaded: %ux%u, flags %u %u, %s%s", width, height, flag_1, flag_2, made,
                          pixels.c_str());
    }
    catch(const std::exception &error) {
        transcript_printf("bitmap not loaded: %s", error.what());
    }
}

void standin_bitmap_already_loaded(const std::uint8_t *bitmap) noexcept {
    using namespace Standin;
    transcript_printf("bitmap already in video memory: %ux%u", get<std::uint16_t>(bitmap, bitmap_width),
                      get<std::uint16_t>(bitmap, bitmap_height));
}

/// A renderer of the frame's stages called from outside the frame: 0 the user interface (with its
/// value), 1 the HUD, 2 the post-carnage report.
void standin_record_renderer_call(std::uint32_t kind, std::uint32_t value) noexcept {
    using namespace Standin;
    switch(kind) {
    case 0:
        transcript_printf("renderer called: user interface, value %u", value);
        break;
    case 1:
        transcript_line("renderer called: hud");
        break;
    default:
        transcript_line("renderer called: post-carnage report");
        break;
    }
}

} // extern "C"

#else // the dedicated server has no HUD

namespace Standin {

void game_find_hud_globals() {}

} // namespace Standin

#endif
