// D3DX's font creation, through which the framework makes its override fonts (see fonts.hpp).
#pragma once

#include <d3d9.h>

#include "../api.hpp"

struct ID3DXFont;

/// D3DX's font creation, as the framework calls it.
using D3DXCreateFontFunction = HRESULT(WINAPI *)(IDirect3DDevice9 *device, INT height, UINT width, UINT weight,
                                                 UINT mip_levels, BOOL italic, DWORD character_set,
                                                 DWORD output_precision, DWORD quality, DWORD pitch_and_family,
                                                 LPCSTR face_name, ID3DXFont **font);

extern "C" {
/// D3DXCreateFontA of d3dx9_43.dll, null until the font set-up has found it. The framework's own export
/// D3DXCreateFontA@48, through which every override font is made and which plugins may import instead
/// of loading D3DX themselves, calls through it; a plugin may put its own function here.
VORNELT_API extern D3DXCreateFontFunction D3DXCreateFontFN;
}
