// The client's loading screen: a full-screen picture drawn through the framework's own pixel shader
// (a radial blur of the picture, tinted blue, with a bright band sweeping across it) while the game
// shows its loading screen, and while the game's map loading runs on a worker thread behind it.
//
// With the loading screen on (the setting "loading_screen.enable" absent or true), the game's map
// loading function is replaced: the map load event, the map file load and data read events and
// everything the game does while it loads a map run on that worker thread, while the game's main
// thread keeps the window responding and draws the screen. See the README for what this means for the
// listeners of a plugin.
#pragma once

#include <chrono>
#include <cstdint>

#include "../api.hpp"

namespace Vornelt::Features {

/// The game's loading-screen state word: 0 while the game shows no loading screen, any other value a
/// stage of it. Null until the loading screen is set up.
VORNELT_API extern std::uint32_t *game_loading_screen_flag;

/// The length of the loading screen's demo (`test_loading_screen`): 6400 ms.
VORNELT_API std::chrono::milliseconds loading_screen_background_actual_duration();

} // namespace Vornelt::Features

extern "C" {
/// Continues the game's own map loading function (its displaced instructions, then the game): called
/// with the map's name in EAX, it returns the game's result in EAX (AL = 1 when the map loaded).
VORNELT_API extern void *load_map_function_address;

/// The game's result of the last map load behind the loading screen.
VORNELT_API extern std::uint32_t load_map_function_result;

/// Where the device creation continues in the game after its call of IDirect3D9::CreateDevice.
VORNELT_API extern void *set_video_mode_return;

/// The game's map loading, replaced: runs the game's own loading on a worker thread, raising the map
/// load event around it there, and draws the loading screen until the worker is done; the user
/// interface's map ("levels\ui\ui") and a load before the framework knows the game's device are only
/// waited for. Returns the game's result once the worker's thread has ended; a thread that ended before
/// it was done is a failed load (0, and an error in the log). Runs on the game's main thread.
VORNELT_API std::uint32_t load_map_override(const char *map_name) noexcept;

/// Tells the main thread that the worker has finished the game's loading (atomically).
VORNELT_API void set_map_load_thread_done_flag() noexcept;
}
