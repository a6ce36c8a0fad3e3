// The Direct3D 9 events' raising functions and hook stubs: the game client's calls of its device's
// BeginScene, EndScene and Reset.
#pragma once

#include <d3d9.h>

#include <vornelt/api.hpp>

/// Hook stubs (hand-written), the hooks' "before" and "after" calls, entered from caves that save
/// nothing: each saves the flags and all registers itself. A "before" stub takes the device (and,
/// for Reset, the presentation parameters) from the game's stack at the call; its "after" stub, run
/// once the method has returned and removed them, hands on what its own "before" took.
VORNELT_C_API void d3d9_begin_scene_before_event();
VORNELT_C_API void d3d9_begin_scene_after_event();
VORNELT_C_API void d3d9_end_scene_before_event();
VORNELT_C_API void d3d9_end_scene_after_event();
VORNELT_C_API void d3d9_device_reset_before_event();
VORNELT_C_API void d3d9_device_reset_after_event();

/// Raise each event with the time "before" or "after".
VORNELT_C_API void dispatch_d3d9_begin_scene_before_event(IDirect3DDevice9 *device) noexcept;
VORNELT_C_API void dispatch_d3d9_begin_scene_after_event(IDirect3DDevice9 *device) noexcept;
VORNELT_C_API void dispatch_d3d9_end_scene_before_event(IDirect3DDevice9 *device) noexcept;
VORNELT_C_API void dispatch_d3d9_end_scene_after_event(IDirect3DDevice9 *device) noexcept;
VORNELT_C_API void dispatch_d3d9_device_reset_before_event(D3DPRESENT_PARAMETERS *present_parameters,
                                                           IDirect3DDevice9 *device) noexcept;
VORNELT_C_API void dispatch_d3d9_device_reset_after_event(D3DPRESENT_PARAMETERS *present_parameters,
                                                          IDirect3DDevice9 *device) noexcept;

/// What the stubs call: each "before" keeps what it took for the "after" of the same call.
extern "C" {
void d3d9_begin_scene_call_before(IDirect3DDevice9 *device) noexcept;
void d3d9_begin_scene_call_after() noexcept;
void d3d9_end_scene_call_before(IDirect3DDevice9 *device) noexcept;
void d3d9_end_scene_call_after() noexcept;
void d3d9_device_reset_call_before(D3DPRESENT_PARAMETERS *present_parameters, IDirect3DDevice9 *device) noexcept;
void d3d9_device_reset_call_after() noexcept;
}
