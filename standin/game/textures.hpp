// The game client's texture cache: every texture that its bitmap loading made, in an entry of a game
// table with the id of the entry and the bitmap data it was made for. A bitmap's texture cache id
// (0x24 of its bitmap data) is its entry's handle; a map load empties the cache.
#pragma once

#include <cstdint>

struct IDirect3DTexture9;

namespace Standin {

struct GameTable;

/// An entry of the texture cache: its id (0 while it holds nothing), the bitmap data and the texture.
struct TextureCacheEntry {
    std::uint16_t id;
    std::uint16_t unused;
    const std::uint8_t *bitmap;
    IDirect3DTexture9 *texture;
};
static_assert(sizeof(TextureCacheEntry) == 12);

inline constexpr std::uint32_t texture_cache_capacity = 1024;

/// Keeps a texture made for a bitmap in the cache: the handle of its entry, or nothing (0xFFFFFFFF) when
/// the cache is full.
std::uint32_t game_cache_texture(GameTable &cache, const std::uint8_t *bitmap, IDirect3DTexture9 *texture);

/// The texture that the cache holds for a bitmap: that of the entry that the bitmap's cache id names,
/// when the entry was made for that bitmap; null otherwise.
IDirect3DTexture9 *game_cached_texture(const std::uint8_t *bitmap);

/// Releases every texture of the cache and empties it: the bitmaps they were made for are gone with the
/// map that the game loads next.
void game_empty_texture_cache();

} // namespace Standin
