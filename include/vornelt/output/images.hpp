// Images decoded with GDI+ into new Direct3D 9 textures: from a PNG resource of a module (the loading
// screen's picture is resource 102 of vornelt.dll) or from any image file that GDI+ reads.
//
// A texture made here has one level in D3DFMT_A8R8G8B8, lives in the managed pool and is as large as the
// image; the caller owns it. Run these on the thread that owns the device.
#pragma once

#include <windows.h>

#include <objidl.h>

#include <d3d9.h>
#include <gdiplus.h>

#include <memory>

#include "../api.hpp"

namespace Vornelt {

/// Decodes the resource of `type` and `id` of `module` into a GDI+ bitmap; none when the resource is
/// missing or cannot be put into a stream. A bitmap whose decoding failed is returned all the same and
/// reports a size of 0 × 0. GDI+ must be started by the caller, and the bitmap deleted before it stops.
VORNELT_API std::unique_ptr<Gdiplus::Bitmap> load_image_from_resource(HMODULE module, const wchar_t *id,
                                                                      const wchar_t *type);

/// A texture of the "PNG" resource `id` of `module`, in `texture`. E_FAIL, with the error line "Failed to
/// load image {id} from resource!", for a resource that cannot be had; the texture creation's error,
/// with "Failed to create texture for image {id} from resource!", for an image that cannot have a
/// texture (a picture that could not be decoded has a size of 0 × 0). No texture is left behind on a
/// failure, and `texture` is then null.
VORNELT_API HRESULT load_texture_from_resource(const wchar_t *id, HMODULE module, IDirect3DDevice9 *device,
                                               IDirect3DTexture9 **texture);

/// A texture of the image file at `path`, in `texture`. A failing result (the texture creation's for a
/// file that cannot be read or decoded), without a message, and a null `texture` on a failure.
VORNELT_API HRESULT load_texture_from_file(const wchar_t *path, IDirect3DDevice9 *device, IDirect3DTexture9 **texture);

} // namespace Vornelt
