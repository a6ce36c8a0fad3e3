/*
 * Creates single-level managed textures from pixel vectors, reads level 0 back, and queries COM
 * reference counts. It works on any device passed in and reports failure by a null texture or an
 * empty vector.
 */
#include "textures.hpp"

#include <cstring>

namespace VorneltTest {

IDirect3DTexture9 *texture_of(IDirect3DDevice9 *device, UINT width, UINT height,
                              const std::vector<std::uint32_t> &pixels) {
    IDirect3DTexture9 *texture = nullptr;
    if(FAILED(device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) {
        return nullptr;
    }
    D3DLOCKED_RECT locked{};
    if(FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        // The texture already exists here, so it is released before null is returned.
        texture->Release();
        return nullptr;
    }
    for(UINT row = 0; row < height; row++) {
        std::memcpy(static_cast<char *>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                    pixels.data() + static_cast<std::size_t>(row) * width, width * 4);
    }
    texture->UnlockRect(0);
    return texture;
}

std::vector<std::uint32_t> texture_pixels(IDirect3DTexture9 *texture) {
    D3DSURFACE_DESC level{};
    D3DLOCKED_RECT locked{};
    // The lock is tried only once the description is known, so a failure of either leaves nothing
    // to unlock.
    if(FAILED(texture->GetLevelDesc(0, &level)) || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
        return {};
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(level.Width) * level.Height);
    for(UINT row = 0; row < level.Height; row++) {
        std::memcpy(pixels.data() + static_cast<std::size_t>(row) * level.Width,
                    static_cast<const char *>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                    level.Width * 4);
    }
    texture->UnlockRect(0);
    return pixels;
}

// A count of 2 goes to 3 and back, and Release returns 2. The object must not be null.
ULONG reference_count(IUnknown *object) {
    object->AddRef();
    return object->Release();
}

} // namespace VorneltTest
