// A real Direct3D 9 device for tests that draw: Wine's d3d9 over the test display, in a window of the
// test's own, with a back buffer of a given size whose pixels the test reads back. (The stand-in client
// will own the game's device; until then, drawing tests make theirs here.)
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <vector>

namespace VorneltTest {

class TestDevice {
public:
    /// A HAL device with a width × height A8R8G8B8 back buffer; check valid() before use.
    TestDevice(UINT width, UINT height);
    ~TestDevice();
    TestDevice(const TestDevice &) = delete;
    TestDevice &operator=(const TestDevice &) = delete;

    bool valid() const { return device_ != nullptr; }
    IDirect3DDevice9 *get() const { return device_; }
    IDirect3DDevice9 *operator->() const { return device_; }
    UINT width() const { return width_; }
    UINT height() const { return height_; }

    /// Fills the back buffer with one colour (A8R8G8B8).
    void clear(D3DCOLOR color);

    /// The back buffer's pixels as A8R8G8B8 values, row by row.
    std::vector<std::uint32_t> read_back();

    /// The reference count of the device, for tests that check that nothing is left holding it.
    ULONG references();

    /// A texture of the given A8R8G8B8 pixels (row by row), in the managed pool.
    IDirect3DTexture9 *texture(UINT width, UINT height, const std::vector<std::uint32_t> &pixels);

private:
    UINT width_;
    UINT height_;
    HWND window_ = nullptr;
    IDirect3D9 *direct3d_ = nullptr;
    IDirect3DDevice9 *device_ = nullptr;
};

/// The pixels of a texture's level 0 as A8R8G8B8 values, row by row.
std::vector<std::uint32_t> texture_pixels(IDirect3DTexture9 *texture);

/// Channel `shift` (0 blue, 8 green, 16 red, 24 alpha) of an A8R8G8B8 pixel.
inline int channel(std::uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFF);
}

} // namespace VorneltTest
