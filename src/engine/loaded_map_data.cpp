/*
 * Passes reads of the loaded map's file data to one replaceable function shared by all threads.
 */
#include "engine/loaded_map_data.hpp"

#include <atomic>

namespace Vornelt::Engine {

namespace {

std::atomic<LoadedMapDataReader> loaded_map_data_reader{nullptr};

} // namespace

void set_loaded_map_data_reader(LoadedMapDataReader reader) noexcept {
    loaded_map_data_reader = reader;
}

std::optional<std::vector<std::byte>> read_loaded_map_data(std::uint32_t file_offset, std::uint32_t size) noexcept {
    // Loaded once, so the pointer tested is the pointer called even if another thread replaces it.
    const LoadedMapDataReader reader = loaded_map_data_reader;
    return reader != nullptr ? reader(file_offset, size) : std::nullopt;
}

} // namespace Vornelt::Engine
