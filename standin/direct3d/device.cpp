/*
 * Opens windows, describes and creates Direct3D 9 devices for them, draws flat screen rectangles
 * and copies the back buffer into an RGB image. Failures that are checked surface as Error, which
 * carries the name of the failed call and its code. Window creation and resizing share one size
 * calculation, and both pump the thread's messages before they return. StandaloneDevice ties these
 * parts together: window first, then the Direct3D object, then the device, released in the reverse
 * order.
 */
#include "device.hpp"

#include <cstdio>

namespace Standin::Direct3D {

namespace {

constexpr wchar_t window_class_name[] = L"StandinGameWindow";
// Used both to create the window and to compute its outer size, so the two must stay the same.
// Without WS_THICKFRAME the user cannot drag the window to another size.
constexpr DWORD window_style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Only failure codes throw; success codes other than S_OK pass.
void check(HRESULT result, const char *what) {
    if(FAILED(result)) {
        throw Error(what, result);
    }
}

ATOM register_window_class() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    window_class.lpszClassName = window_class_name;
    return RegisterClassExW(&window_class);
}

/// The outer size of a window whose client area is width × height.
SIZE window_size_for(unsigned width, unsigned height) {
    RECT rect{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    // The rectangle grows outwards, so left and top become negative: with borders giving {-3, -22,
    // 643, 483}, the outer size is 646 × 505.
    AdjustWindowRect(&rect, window_style, FALSE);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

namespace {

std::string error_text(const char *what, long code) {
    char text[160];
    // For example, "GetDesc" with E_FAIL gives "GetDesc failed: 0x80004005". Text beyond the
    // buffer is cut off.
    std::snprintf(text, sizeof(text), "%s failed: 0x%08lX", what, static_cast<unsigned long>(code));
    return text;
}

} // namespace

Error::Error(const char *what, long code) : std::runtime_error(error_text(what, code)), code_(code) {}

HWND create_window(const wchar_t *title, unsigned width, unsigned height) {
    // The static makes registration happen once per process, at the first window; later windows
    // reuse the class.
    static const ATOM window_class = register_window_class();
    if(window_class == 0) {
        throw Error("RegisterClassExW", static_cast<long>(GetLastError()));
    }
    const SIZE size = window_size_for(width, height);
    HWND window = CreateWindowExW(0, window_class_name, title, window_style, 0, 0, size.cx, size.cy, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if(window == nullptr) {
        throw Error("CreateWindowExW", static_cast<long>(GetLastError()));
    }
    // Shows the window without taking the focus from the active one.
    ShowWindow(window, SW_SHOWNOACTIVATE);
    pump_messages();
    return window;
}

void resize_window(HWND window, unsigned width, unsigned height) {
    const SIZE size = window_size_for(width, height);
    // The flags make the null window and the position 0, 0 ignored: only the size changes. A
    // device's back buffer keeps its own size.
    SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump_messages();
}

void pump_messages() {
    MSG message;
    // The null window takes in every window of the calling thread; PeekMessageW returns at once
    // when the queue is empty, so this never waits.
    while(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

D3DPRESENT_PARAMETERS windowed_presentation(HWND window, unsigned width, unsigned height) {
    D3DPRESENT_PARAMETERS parameters{};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    // The copy swap effect allows only a single back buffer, so the count above must stay 1.
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.hDeviceWindow = window;
    parameters.Windowed = TRUE;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return parameters;
}

namespace {

ComPointer<IDirect3DSurface9> back_buffer(IDirect3DDevice9 *device) {
    IDirect3DSurface9 *surface = nullptr;
    check(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface), "GetBackBuffer");
    // GetBackBuffer adds a reference, which the pointer releases. One left over would make a later
    // Reset of the device fail.
    return ComPointer<IDirect3DSurface9>(surface);
}

} // namespace

SIZE back_buffer_size(IDirect3DDevice9 *device) {
    D3DSURFACE_DESC description;
    check(back_buffer(device)->GetDesc(&description), "GetDesc");
    return {static_cast<LONG>(description.Width), static_cast<LONG>(description.Height)};
}

Png::Image read_back_buffer(IDirect3DDevice9 *device) {
    const ComPointer<IDirect3DSurface9> buffer = back_buffer(device);
    D3DSURFACE_DESC description;
    check(buffer->GetDesc(&description), "GetDesc");
    if(description.Format != D3DFMT_X8R8G8B8 && description.Format != D3DFMT_A8R8G8B8) {
        // The format's number travels as the error's code.
        throw Error("reading a back buffer of this format", description.Format);
    }
    IDirect3DSurface9 *copy_surface = nullptr;
    check(device->CreateOffscreenPlainSurface(description.Width, description.Height, description.Format,
                                              D3DPOOL_SYSTEMMEM, &copy_surface, nullptr),
          "CreateOffscreenPlainSurface");
    const ComPointer<IDirect3DSurface9> copy(copy_surface);
    // The back buffer is not created lockable, so its pixels go through a system memory surface,
    // which must match it in size and format.
    check(device->GetRenderTargetData(buffer.get(), copy.get()), "GetRenderTargetData");

    D3DLOCKED_RECT locked;
    check(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), "LockRect");
    Png::Image image{description.Width, description.Height, {}};
    image.rgb.resize(std::size_t{image.width} * image.height * 3);
    for(std::uint32_t y = 0; y < image.height; y++) {
        // Rows are Pitch bytes apart, which may be more than width × 4; the image's rows are
        // packed at width × 3.
        const auto *row = static_cast<const std::uint8_t *>(locked.pBits) + std::ptrdiff_t{locked.Pitch} * y;
        std::uint8_t *out = image.rgb.data() + std::size_t{y} * image.width * 3;
        for(std::uint32_t x = 0; x < image.width; x++) {
            // Each pixel is B, G, R, X in memory.
            out[x * 3] = row[x * 4 + 2];
            out[x * 3 + 1] = row[x * 4 + 1];
            out[x * 3 + 2] = row[x * 4];
        }
    }
    copy->UnlockRect();
    return image;
}

// For example, quad_of(10, 20, 4, 2) spans 9.5 to 13.5 across and 19.5 to 21.5 down: pixel columns
// 10 to 13 and rows 20 to 21.
ScreenQuad quad_of(int left, int top, int width, int height) {
    // Pixel centres lie on whole coordinates: half a pixel up and left, the quad covers exactly the
    // rectangle's pixels.
    const float x0 = static_cast<float>(left) - 0.5F;
    const float y0 = static_cast<float>(top) - 0.5F;
    const float x1 = x0 + static_cast<float>(width);
    const float y1 = y0 + static_cast<float>(height);
    return {{{x0, y0, 0, 1, 0, 0}, {x1, y0, 0, 1, 1, 0}, {x1, y1, 0, 1, 1, 1}, {x0, y1, 0, 1, 0, 1}}};
}

// The states set here stay set afterwards, and no scene is begun, so the caller must already be
// between BeginScene and EndScene.
void draw_flat_quad(IDirect3DDevice9 *device, const ScreenQuad &quad, D3DCOLOR color, bool blend) {
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->SetTexture(0, nullptr);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    // Both colour and alpha come from this factor through stage 0, so the vertices need no colour;
    // disabling stage 1 ends the chain.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, color);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // The fan makes triangles of corners 0, 1, 2 and 0, 2, 3. This call also leaves stream 0
    // unbound.
    device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad.corners, sizeof(ScreenVertex));
}

StandaloneDevice::StandaloneDevice(unsigned width, unsigned height) {
    window_ = create_window(L"Direct3D 9", width, height);
    try {
        direct3d_.reset(Direct3DCreate9(D3D_SDK_VERSION));
        if(!direct3d_) {
            // Direct3DCreate9 reports failure only as null, so there is no code to pass on.
            throw Error("Direct3DCreate9", 0);
        }
        D3DPRESENT_PARAMETERS parameters = windowed_presentation(window_, width, height);
        IDirect3DDevice9 *device = nullptr;
        check(direct3d_->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window_,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED |
                                          D3DCREATE_FPU_PRESERVE,
                                      &parameters, &device),
              "CreateDevice");
        device_.reset(device);
    }
    catch(...) {
        // A constructor that throws never gets its destructor run, so the window must be destroyed
        // here, after the Direct3D object is released.
        direct3d_.reset();
        DestroyWindow(window_);
        throw;
    }
}

StandaloneDevice::~StandaloneDevice() {
    // Members would otherwise be released only after this body, when the window is already gone.
    device_.reset();
    direct3d_.reset();
    DestroyWindow(window_);
}

} // namespace Standin::Direct3D
