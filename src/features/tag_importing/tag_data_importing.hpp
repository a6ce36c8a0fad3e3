// Tag importing tied into the game's loading of a map: the listeners of the map events and the two
// hooks of the game's map loading (set up by `set_up_tag_data_importing`).
#pragma once

#include <cstdint>

#include <vornelt/api.hpp>
#include <vornelt/event/map_file.hpp>
#include <vornelt/event/map_load.hpp>

namespace Vornelt::Features {

/// Map load "before": forgets the secondary maps asked for earlier.
void prepare_to_load_map(const Event::MapLoadEvent &event) noexcept;

/// Keeps the path of the map file that the game opens.
void on_map_file_load(const Event::MapFileLoadEvent &event) noexcept;

/// Serves the game's reads past the loaded map's end from the secondary map files, and brings the
/// secondary maps' model data in when the game reads the loaded map's.
void on_read_map_file_data(Event::MapFileDataReadEvent &event) noexcept;

/// The game has read the loaded map's tag data: copies it, imports the secondary maps' tags and
/// points the game at the virtual tag array. A failure changes nothing of the game's tag data.
void on_tag_data_read_done() noexcept;

/// `imported_tag_data_info`: prints what was imported from secondary maps.
bool imported_tag_data_info_command(int argument_count, const char **arguments);

} // namespace Vornelt::Features

/// Enlarges the game's model data buffer (whose size the game is about to allocate) by the model data
/// of the secondary maps.
VORNELT_C_API void on_model_data_buffer_alloc(std::uint32_t *size) noexcept;

/// Hook stub (tag_data_importing_asm.S), called from a cave that saved the flags and every register:
/// passes the address of the size word at the game's stack pointer + 4.
VORNELT_C_API void on_model_data_buffer_alloc_asm();
