/*
 * Sets up a hidden window and a windowed Direct3D 9 device on it, and moves 32-bit pixels between
 * plain vectors and Direct3D memory. The constructor gets the window, the Direct3D object and the
 * device in that order, and a failure shows only as a null device_, so the drawing and reading
 * methods need a successful construction first. Pixels go in through managed textures and come
 * back either from render target 0 or from a texture's level 0, copied row by row.
 */
#include "test_device.hpp"

#include <cstring>

namespace VorneltTest {

TestDevice::TestDevice(UINT width, UINT height) : width_(width), height_(height) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"VorneltTestDevice";
    RegisterClassW(&window_class); // fails harmlessly when a device before this one registered it
    window_ = CreateWindowW(L"VorneltTestDevice", L"Vornelt test", WS_OVERLAPPEDWINDOW, 0, 0,
                            static_cast<int>(width), static_cast<int>(height), nullptr, nullptr,
                            window_class.hInstance, nullptr);
    direct3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    // Stopping here leaves device_ null; the destructor still frees whichever of the two was made.
    if(window_ == nullptr || direct3d_ == nullptr) {
        return;
    }
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_A8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.hDeviceWindow = window_;
    parameters.Windowed = TRUE;
    if(FAILED(direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &parameters,
                                      &device_))) {
        device_ = nullptr;
    }
}

// Teardown reverses construction, and the window goes last because the device presents to it. Each
// check covers a constructor that stopped partway.
TestDevice::~TestDevice() {
    if(device_ != nullptr) {
        device_->Release();
    }
    if(direct3d_ != nullptr) {
        direct3d_->Release();
    }
    if(window_ != nullptr) {
        DestroyWindow(window_);
    }
}

void TestDevice::clear(D3DCOLOR color) {
    // Only the colour target is cleared, so the depth 1.0 and stencil 0 have no effect; the device
    // has no automatic depth buffer.
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0);
}

// The back buffer is not created lockable, so its pixels pass through a system memory surface of
// the same size and format. The result is empty if a step fails.
std::vector<std::uint32_t> TestDevice::read_back() {
    std::vector<std::uint32_t> pixels;
    IDirect3DSurface9 *target = nullptr;
    IDirect3DSurface9 *copy = nullptr;
    if(SUCCEEDED(device_->GetRenderTarget(0, &target)) &&
       SUCCEEDED(device_->CreateOffscreenPlainSurface(width_, height_, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                      nullptr)) &&
       SUCCEEDED(device_->GetRenderTargetData(target, copy))) {
        D3DLOCKED_RECT locked{};
        if(SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            pixels.resize(static_cast<std::size_t>(width_) * height_);
            for(UINT row = 0; row < height_; row++) {
                // Rows in the surface start Pitch bytes apart, which may exceed width × 4. With
                // width 3 and a pitch of 16, row 2 is read from byte 32 and stored from pixel 6.
                std::memcpy(pixels.data() + static_cast<std::size_t>(row) * width_,
                            static_cast<const char *>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                            width_ * 4);
            }
            copy->UnlockRect();
        }
    }
    // GetRenderTarget adds a reference, and a later step can fail after it, so both surfaces are
    // released on every path.
    if(copy != nullptr) {
        copy->Release();
    }
    if(target != nullptr) {
        target->Release();
    }
    return pixels;
}

ULONG TestDevice::references() {
    // Release returns the count after its decrement, so the pair yields the unchanged count, this
    // object's own reference included.
    device_->AddRef();
    return device_->Release();
}

// The caller owns the returned reference, and pixels must hold at least width × height values.
IDirect3DTexture9 *TestDevice::texture(UINT width, UINT height, const std::vector<std::uint32_t> &pixels) {
    IDirect3DTexture9 *texture = nullptr;
    if(FAILED(device_->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) {
        return nullptr;
    }
    D3DLOCKED_RECT locked{};
    texture->LockRect(0, &locked, nullptr, 0);
    for(UINT row = 0; row < height; row++) {
        std::memcpy(static_cast<char *>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                    pixels.data() + static_cast<std::size_t>(row) * width, width * 4);
    }
    texture->UnlockRect(0);
    return texture;
}

std::vector<std::uint32_t> texture_pixels(IDirect3DTexture9 *texture) {
    D3DSURFACE_DESC level{};
    texture->GetLevelDesc(0, &level);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(level.Width) * level.Height);
    D3DLOCKED_RECT locked{};
    if(FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
        return {};
    }
    for(UINT row = 0; row < level.Height; row++) {
        std::memcpy(pixels.data() + static_cast<std::size_t>(row) * level.Width,
                    static_cast<const char *>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch,
                    level.Width * 4);
    }
    texture->UnlockRect(0);
    return pixels;
}

} // namespace VorneltTest
