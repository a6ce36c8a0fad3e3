// The game client's renderer as the stand-in's main loop and tests drive it: its window and
// Direct3D 9 device, the resolution, screenshots, and what is on the screen. The dedicated server
// has none of it: there each call does nothing but say so in the transcript.
#pragma once

#include <d3d9.h>

#include <cstddef>
#include <filesystem>

#include "image/png.hpp"

namespace Standin {

/// Creates the game's window (its handle in the game's window globals) and, through the game's own
/// device set-up, its Direct3D 9 device with a back buffer of the default size. Records the result
/// in the transcript; false when there is no device.
bool start_renderer();

/// As the game's renderer does when the game quits: waits until the device has done its work, then
/// releases the game's references to the device and to Direct3D, so that Direct3D's own work under Wine
/// (its command thread, its contexts) is done while the process still runs rather than as it ends.
void stop_renderer() noexcept;

/// The game's device, null before start_renderer, after stop_renderer and on the dedicated server.
IDirect3DDevice9 *game_device();

/// Handles the window's messages, as the game's main loop does between frames.
void pump_window_messages();

/// Resizes the window and resets the device through the game's reset, with its presentation
/// parameters asking for a back buffer of width × height; the game then takes the size of the back
/// buffer that Reset made as its resolution. Records that size, or the failure, in the transcript.
void change_resolution(unsigned width, unsigned height);

/// The back buffer as the last frame left it; throws Direct3D::Error.
Png::Image read_screen();

/// Writes the back buffer into a PNG file; false (and the reason in the transcript) when it cannot.
bool write_screenshot(const std::filesystem::path &path);

/// Writes a screenshot into the PNG file when `milliseconds` have passed: the game takes it when it next
/// handles its window's messages (as the game's frames do, and whoever keeps the window responding
/// while a map loads). False (and the reason in the transcript) when the timer cannot be set.
bool schedule_screenshot(unsigned milliseconds, const std::filesystem::path &path);

/// Sets the game's loading screen: its state word (0 hidden, any other value a stage of the screen) and
/// the alpha of its background's colour. The game's frames draw it while the state is not 0; the game
/// itself shows it (stage 1, opaque) while it loads a map and hides it afterwards.
void game_show_loading_screen(std::uint32_t state, std::uint8_t alpha);

/// How often the game's loading screen was drawn since the game started.
std::uint32_t game_loading_screen_frame_count();

/// Opens the game's main menu: its widgets become the root widget's tree.
void open_main_menu();

/// Shows the post-carnage report from the next frame on.
void show_post_carnage_report();

/// The widgets of the main menu: 0 the panel (the root), 1 and 2 its buttons.
const void *main_menu_widget(std::size_t index);

/// The bitmap data (a bitmap tag's 48-byte bitmap element) of the HUD element `index`.
const void *hud_element_bitmap_data(std::size_t index);

} // namespace Standin
