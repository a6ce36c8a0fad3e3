// What the loading screen and the map loading worker share: the screen's state, which only the game's
// main thread touches (the worker's override runs there too), and the worker's installation.
#pragma once

#include <d3d9.h>

#include <vornelt/memory/signature.hpp>

namespace Vornelt::Features {

/// The game's device as the loading screen last took it from an end-scene event; null before the first
/// one and after a device reset.
IDirect3DDevice9 *loading_screen_device() noexcept;

bool loading_screen_showing() noexcept;

/// Shows the screen, fully opaque, from its next frame on.
void start_loading_screen() noexcept;

/// Hides the screen and ends its demo; its next showing starts its time at 0.
void stop_loading_screen() noexcept;

/// Releases the picture and the shader and forgets the device, as a device reset requires; the next
/// end-scene event takes the device again and recreates both.
void release_loading_screen_resources() noexcept;

/// Has the game create its Direct3D device with D3DCREATE_MULTITHREADED, so that the worker may use it
/// while the main thread draws: overrides the game's call of IDirect3D9::CreateDevice, 12 bytes past
/// the target of the jump at `set_video_mode` (the signature "d3d9_set_video_mode").
void install_device_creation_override(const Memory::Signature &set_video_mode);

/// Replaces the game's map loading function (the signature "load_map_function") with the override that
/// loads behind the loading screen; `render_function` is the game's loading-screen render function,
/// which the override calls to draw each frame.
void install_map_loading_override(const Memory::Signature &load_map_function, void (*render_function)());

/// Whether the calling thread is a map loading worker, on which the game's loading and the map load
/// event's listeners run while the main thread draws the loading screen.
bool on_map_loading_worker() noexcept;

/// Whether the worker of the current (or last) map load behind the override has finished the game's
/// loading: its done flag, cleared as each load starts.
bool map_load_thread_done() noexcept;

} // namespace Vornelt::Features
