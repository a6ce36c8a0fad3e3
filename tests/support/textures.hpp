// Textures of known pixels for the tests that draw, and what a texture holds.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace VorneltTest {

/// A texture of `width` × `height` A8R8G8B8 pixels (given row by row) in the managed pool; null when the
/// device refuses it.
IDirect3DTexture9 *texture_of(IDirect3DDevice9 *device, UINT width, UINT height,
                              const std::vector<std::uint32_t> &pixels);

/// The pixels of a texture's level 0 as A8R8G8B8 values, row by row; empty when it cannot be read.
std::vector<std::uint32_t> texture_pixels(IDirect3DTexture9 *texture);

/// The object's reference count, for tests that check that nothing is left holding it.
ULONG reference_count(IUnknown *object);

/// Channel `shift` (0 blue, 8 green, 16 red, 24 alpha) of a pixel.
inline int channel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

} // namespace VorneltTest
