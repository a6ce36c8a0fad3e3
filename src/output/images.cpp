#include <vornelt/output/images.hpp>

#include <cstdint>
#include <cstring>
#include <string>

#include <vornelt/logger.hpp>

namespace Vornelt {

namespace {

/// GDI+ for the length of one call: version 1, no debug callback, its background thread and external
/// codecs allowed.
class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input(nullptr, FALSE, FALSE);
        started_ = Gdiplus::GdiplusStartup(&token_, &input, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession() {
        if(started_) {
            Gdiplus::GdiplusShutdown(token_);
        }
    }
    GdiplusSession(const GdiplusSession &) = delete;
    GdiplusSession &operator=(const GdiplusSession &) = delete;

    bool started() const { return started_; }

private:
    ULONG_PTR token_ = 0;
    bool started_ = false;
};

/// Why making a texture failed, for the resource loader's message.
enum class TextureFailure { none, creation, copy };

/// A new texture of the bitmap's size with its pixels: GDI+'s 32-bit ARGB lies in memory as
/// D3DFMT_A8R8G8B8 does, so each row is copied as it is, from the bitmap's stride to the texture's pitch.
/// Nothing is left behind when a step fails.
HRESULT texture_from_bitmap(Gdiplus::Bitmap &bitmap, IDirect3DDevice9 *device, DWORD usage, IDirect3DTexture9 **out,
                            TextureFailure &failure) {
    UINT width = bitmap.GetWidth();
    UINT height = bitmap.GetHeight();
    IDirect3DTexture9 *texture = nullptr;
    HRESULT result =
        device->CreateTexture(width, height, 1, usage, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    if(FAILED(result)) {
        failure = TextureFailure::creation;
        return result;
    }
    D3DLOCKED_RECT level{};
    result = texture->LockRect(0, &level, nullptr, 0);
    if(FAILED(result)) {
        texture->Release();
        failure = TextureFailure::copy;
        return result;
    }
    Gdiplus::Rect whole(0, 0, static_cast<INT>(width), static_cast<INT>(height));
    Gdiplus::BitmapData pixels{};
    if(bitmap.LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &pixels) != Gdiplus::Ok) {
        texture->UnlockRect(0);
        texture->Release();
        failure = TextureFailure::copy;
        return E_FAIL;
    }
    for(UINT row = 0; row < height; row++) {
        std::memcpy(static_cast<std::byte *>(level.pBits) + static_cast<std::ptrdiff_t>(row) * level.Pitch,
                    static_cast<const std::byte *>(pixels.Scan0) + static_cast<std::ptrdiff_t>(row) * pixels.Stride,
                    static_cast<std::size_t>(width) * 4);
    }
    bitmap.UnlockBits(&pixels);
    texture->UnlockRect(0);
    *out = texture;
    return S_OK;
}

/// A resource id as the messages name it: its number, or its name.
std::string id_text(const wchar_t *id) {
    if(IS_INTRESOURCE(id)) {
        return std::to_string(reinterpret_cast<std::uintptr_t>(id));
    }
    std::string name;
    for(const wchar_t *c = id; *c != L'\0'; c++) {
        name += *c < 0x80 ? static_cast<char>(*c) : '?';
    }
    return name;
}

} // namespace

std::unique_ptr<Gdiplus::Bitmap> load_image_from_resource(HMODULE module, const wchar_t *id, const wchar_t *type) {
    HRSRC resource = FindResourceW(module, id, type);
    if(resource == nullptr) {
        return nullptr;
    }
    DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = size != 0 ? LoadResource(module, resource) : nullptr;
    const void *bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if(bytes == nullptr) {
        return nullptr;
    }
    // GDI+ reads images from streams; the stream owns the block and frees it when it is released.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if(block == nullptr) {
        return nullptr;
    }
    void *copy = GlobalLock(block);
    if(copy == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(copy, bytes, size);
    GlobalUnlock(block);
    IStream *stream = nullptr;
    if(FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
        GlobalFree(block);
        return nullptr;
    }
    std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(stream, FALSE));
    stream->Release(); // the bitmap holds a reference of its own
    return bitmap;
}

HRESULT load_texture_from_resource(const wchar_t *id, HMODULE module, IDirect3DDevice9 *device,
                                   IDirect3DTexture9 **texture) {
    *texture = nullptr;
    GdiplusSession gdiplus;
    std::unique_ptr<Gdiplus::Bitmap> bitmap =
        gdiplus.started() ? load_image_from_resource(module, id, L"PNG") : nullptr;
    if(bitmap == nullptr) {
        logger.error.logger_stream_print_formatted("Failed to load image {} from resource!", id_text(id));
        return E_FAIL;
    }
    TextureFailure failure = TextureFailure::none;
    HRESULT result = texture_from_bitmap(*bitmap, device, 0, texture, failure);
    if(failure == TextureFailure::creation) {
        logger.error.logger_stream_print_formatted("Failed to create texture for image {} from resource!", id_text(id));
    }
    else if(failure == TextureFailure::copy) {
        logger.error.logger_stream_print_formatted("Failed to copy image {} from resource into its texture!",
                                                   id_text(id));
    }
    return result;
}

HRESULT load_texture_from_file(const wchar_t *path, IDirect3DDevice9 *device, IDirect3DTexture9 **texture) {
    *texture = nullptr;
    GdiplusSession gdiplus;
    if(!gdiplus.started()) {
        return E_FAIL;
    }
    // Dynamic usage in the managed pool is refused by Direct3D 9, so the texture has no usage flags, as
    // a texture from a resource.
    Gdiplus::Bitmap bitmap(path, FALSE);
    TextureFailure failure = TextureFailure::none;
    return texture_from_bitmap(bitmap, device, 0, texture, failure);
}

} // namespace Vornelt
