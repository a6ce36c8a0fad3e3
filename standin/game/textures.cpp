// The game client's texture cache (textures.hpp): its entries, which client_code.S points the cache's
// header at.
#include "textures.hpp"

#include "game_table.hpp"
#include "records.hpp"

#ifdef STANDIN_CLIENT

#include <d3d9.h>

extern "C" {
extern Standin::GameTable game_texture_cache;
Standin::TextureCacheEntry game_texture_cache_entries[Standin::texture_cache_capacity];
}

namespace Standin {

namespace {

constexpr std::size_t bitmap_texture_cache_id = 0x24;
// The first id that the cache hands out; every entry made takes the next.
constexpr std::uint16_t first_texture_id = 0xE741;
// Emptying the cache does not reset this, so a handle from before does not match a new entry in
// the same slot until the 6335 ids from 0xE741 to 0xFFFF have gone round.
std::uint16_t next_texture_id = first_texture_id;

} // namespace

// Takes the first free slot below the bound, or grows the bound by one. No reference is added
// here, yet game_empty_texture_cache releases the texture, so the caller hands its reference over;
// when the cache is full, the caller keeps it.
std::uint32_t game_cache_texture(GameTable &cache, const std::uint8_t *bitmap, IDirect3DTexture9 *texture) {
    auto *entries = static_cast<TextureCacheEntry *>(cache.first_element);
    std::uint32_t index = 0;
    while(index < cache.element_bound && entries[index].id != 0) {
        index++;
    }
    if(index == texture_cache_capacity) {
        return 0xFFFFFFFF;
    }
    if(index == cache.element_bound) {
        cache.element_bound++;
    }
    TextureCacheEntry &entry = entries[index];
    entry = {next_texture_id, 0, bitmap, texture};
    // Wraps to the first id instead of 0, because an id of 0 marks a free entry.
    next_texture_id = next_texture_id == 0xFFFF ? first_texture_id : static_cast<std::uint16_t>(next_texture_id + 1);
    // The id goes in the high half and the slot in the low: in a new cache the first entry gives
    // 0xE7410000, the second 0xE7420001.
    return std::uint32_t{entry.id} << 16 | index;
}

IDirect3DTexture9 *game_cached_texture(const std::uint8_t *bitmap) {
    const auto handle = get<std::uint32_t>(bitmap, bitmap_texture_cache_id);
    const std::uint32_t index = handle & 0xFFFF;
    // This also turns away 0xFFFFFFFF, the answer of a full cache: its low half, 0xFFFF, lies
    // above the 1024 entries.
    if(index >= game_texture_cache.element_bound) {
        return nullptr;
    }
    const TextureCacheEntry &entry = static_cast<const TextureCacheEntry *>(game_texture_cache.first_element)[index];
    return entry.id != 0 && entry.id == handle >> 16 && entry.bitmap == bitmap ? entry.texture : nullptr;
}

void game_empty_texture_cache() {
    auto *entries = static_cast<TextureCacheEntry *>(game_texture_cache.first_element);
    for(std::uint32_t index = 0; index < game_texture_cache.element_bound; index++) {
        if(entries[index].texture != nullptr) {
            entries[index].texture->Release();
        }
        entries[index] = {};
    }
    game_texture_cache.element_bound = 0;
}

} // namespace Standin

#else // the dedicated server draws nothing

namespace Standin {

std::uint32_t game_cache_texture(GameTable &, const std::uint8_t *, IDirect3DTexture9 *) {
    return 0xFFFFFFFF;
}

IDirect3DTexture9 *game_cached_texture(const std::uint8_t *) {
    return nullptr;
}

void game_empty_texture_cache() {}

} // namespace Standin

#endif
