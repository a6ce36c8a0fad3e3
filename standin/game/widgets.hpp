// The game's widgets as C++ sees them: the widget instances that the game builds from the loaded map's
// "DeLa" widget definitions (in a fixed pool of widget memory), the current root widget, and the widget
// tree as the transcript shows it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Standin {

inline constexpr std::size_t widget_memory_slots = 64;

/// The current root widget, or null.
void *game_root_widget();

/// The game opens the widget of the "DeLa" tag of a path as its new screen (the old one is freed):
/// false when the map has no such definition.
bool game_open_widget(const char *path);

/// Writes the tree of the root widget into the transcript, one line a widget: its definition's path,
/// its type and bounds, which child its parent focuses, its bitmap index.
void game_print_widgets();

/// Widgets in use in the game's widget memory.
std::size_t game_widgets_in_use();

/// Frees every widget; the map that defined them is gone.
void game_free_all_widgets();

} // namespace Standin
