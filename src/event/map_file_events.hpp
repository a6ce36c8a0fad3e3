// The map file events' raising functions and hook stubs: the game opening a map file, and each read
// of map data from it.
#pragma once

#include <windows.h>

#include <cstdint>

#include <vornelt/api.hpp>

/// Raises the map file load event ("before" only) with copies of the path and the name; returns 0.
/// Raises nothing when either is missing.
VORNELT_C_API int dispatch_map_file_load_event_before(const char *map_path, const char *map_name) noexcept;

/// Raises the map file data read event "before" with the byte count read through `size`, then
/// writes the count that the listeners leave back through it and returns it.
VORNELT_C_API std::uint32_t dispatch_map_file_data_read_event_before(HANDLE file_handle, void *output_buffer,
                                                                     std::uint32_t *size,
                                                                     OVERLAPPED *overlapped) noexcept;

/// Raises the map file data read event "after" with the byte count that the game's read used.
VORNELT_C_API void dispatch_map_file_data_read_event_after(HANDLE file_handle, void *output_buffer, std::uint32_t size,
                                                           OVERLAPPED *overlapped) noexcept;

/// Hook stubs (hand-written), called from caves that save the flags and every register: the map file
/// load stubs of each build (which keep the path and name in different stack slots), and the "before"
/// and "after" calls around the game's map data reads.
VORNELT_C_API void map_file_load_client_hook_asm();
VORNELT_C_API void map_file_load_server_hook_asm();
VORNELT_C_API void map_file_data_read_event_before();
VORNELT_C_API void map_file_data_read_event_after();

namespace Vornelt::Event {

/// `debug_map_file_load_event [enable]` and `debug_map_file_data_read_event [enable]`.
bool debug_map_file_load_event(int argument_count, const char **arguments);
bool debug_map_file_data_read_event(int argument_count, const char **arguments);

} // namespace Vornelt::Event
