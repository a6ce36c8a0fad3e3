// Windows and Direct3D 9 devices as the stand-in game client uses them (Wine's d3d9 over Xvfb), and
// a window with a device of its own for tests that draw outside a stand-in game.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "image/png.hpp"

namespace Standin::Direct3D {

/// Releases a COM object.
struct Releaser {
    void operator()(IUnknown *object) const noexcept { object->Release(); }
};

template <typename T>
using ComPointer = std::unique_ptr<T, Releaser>;

/// A failed call of Direct3D or Windows: "{what} failed: 0x{code}".
class Error : public std::runtime_error {
public:
    Error(const char *what, long code);

    long code() const noexcept { return code_; }

private:
    long code_;
};

/// A shown window titled `title` whose client area is width × height.
HWND create_window(const wchar_t *title, unsigned width, unsigned height);

/// Makes the window's client area width × height.
void resize_window(HWND window, unsigned width, unsigned height);

/// Handles the thread's pending window messages.
void pump_messages();

/// Windowed presentation into `window` with one X8R8G8B8 back buffer of width × height that keeps
/// its contents after Present (so that it can be read back), presented at once.
D3DPRESENT_PARAMETERS windowed_presentation(HWND window, unsigned width, unsigned height);

/// The back buffer's size.
SIZE back_buffer_size(IDirect3DDevice9 *device);

/// The back buffer's pixels, as the last drawing left them.
Png::Image read_back_buffer(IDirect3DDevice9 *device);

/// The game's screen quad: four vertices (top left, top right, bottom right, bottom left) of the
/// format XYZRHW | TEX1, 24 bytes each.
struct ScreenVertex {
    float x, y, z, rhw, u, v;
};
struct ScreenQuad {
    ScreenVertex corners[4];
};
static_assert(sizeof(ScreenQuad) == 96);

/// The quad that covers the pixels of the rectangle exactly.
ScreenQuad quad_of(int left, int top, int width, int height);

/// Fills `quad` in `color` (0xAARRGGBB), setting every state that this takes; with `blend` the colour's
/// alpha blends it over what lies below.
void draw_flat_quad(IDirect3DDevice9 *device, const ScreenQuad &quad, D3DCOLOR color, bool blend = false);

/// A window with a HAL device of its own (multithreaded, hardware vertex processing, the floating
/// point unit left alone), for tests that draw outside a stand-in game. Throws Error when Direct3D
/// is not available.
class StandaloneDevice {
public:
    explicit StandaloneDevice(unsigned width = 640, unsigned height = 480);
    ~StandaloneDevice();

    StandaloneDevice(const StandaloneDevice &) = delete;
    StandaloneDevice &operator=(const StandaloneDevice &) = delete;

    IDirect3DDevice9 *device() const noexcept { return device_.get(); }
    HWND window() const noexcept { return window_; }

private:
    HWND window_ = nullptr;
    ComPointer<IDirect3D9> direct3d_;
    ComPointer<IDirect3DDevice9> device_;
};

} // namespace Standin::Direct3D
