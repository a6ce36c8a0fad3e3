// Preloading of map textures: the game loads a bitmap into video memory when it is first drawn, which
// makes large maps stutter in play. With "preload_map_textures.enable" true, every bitmap of a map file
// larger than 384 MiB is loaded right after the map has loaded, while the loading screen is still up.
//
// The map listeners run on the thread that loads the map: behind the loading screen, its worker.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <mutex>
#include <system_error>
#include <vector>

#include <vornelt/config.hpp>
#include <vornelt/engine/rasterizer.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/features/map_textures_preloading.hpp>
#include <vornelt/logger.hpp>

#include "core/text_encoding.hpp"
#include "features/features.hpp"
#include "features/map_cache.hpp"
#include "features/tag_data_importing_state.hpp"

namespace Vornelt::Features {

Event::EventListenerHandle<Event::TickEvent> map_textures_preloading_listener{};

namespace {

using Clock = std::chrono::steady_clock;

// Maps larger than this are preloaded.
constexpr std::uintmax_t large_map_size = 402653184;

constexpr std::size_t bitmap_data_count_offset = 0x60;
constexpr std::size_t bitmap_data_address_offset = 0x64;
constexpr std::size_t bitmap_data_size = 48;

bool map_textures_preload_pending = false;

/// The setting "preload_map_textures.min_map_size", read when the feature is on and kept, but not applied:
/// a map is preloaded when it is larger than the fixed size above, whatever the setting says.
std::optional<std::uint32_t> map_textures_preload_min_map_size;

void check_map_size_for_preloading(const Event::MapFileLoadEvent &event) {
    if(event.args.map_name == "ui") {
        map_textures_preload_pending = false;
        return;
    }
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::file_size(TextEncoding::path_from(event.args.map_path, TextEncoding::ansi_code_page), error);
    map_textures_preload_pending = !error && size > large_map_size;
}

/// The bitmap data elements of the bitmap tags that the map holds, in tag order. The tag array, the tags'
/// data and their bitmap data blocks come from map files: what lies outside the tag data that the game
/// and the tag importing know (the tag data region, the virtual tag array and data, the map caches) is
/// skipped rather than followed.
std::vector<Engine::TagDefinitions::BitmapData *> map_bitmaps() {
    std::lock_guard lock(state_mutex());
    const TagDataImportingState &state = importing_state();
    const auto known = [&state](std::uint64_t address, std::uint64_t size) {
        return address <= UINTPTR_MAX &&
               in_known_data(state, reinterpret_cast<const void *>(static_cast<std::uintptr_t>(address)), size);
    };
    const auto word_at = [&known](std::uint64_t address) -> std::optional<std::uint32_t> {
        if(!known(address, sizeof(std::uint32_t))) {
            return std::nullopt;
        }
        std::uint32_t word;
        std::memcpy(&word, reinterpret_cast<const void *>(static_cast<std::uintptr_t>(address)), sizeof(word));
        return word;
    };
    // The game's tag array lies in its tag data, or is the tag importing's virtual one.
    const auto known_entry = [&state, &known](const Engine::Tag *tag) {
        const VirtualTagData *virtual_tag_data = state.virtual_tag_data.get();
        if(virtual_tag_data != nullptr && !virtual_tag_data->tags.empty()) {
            const Engine::Tag *first = virtual_tag_data->tags.data();
            if(tag >= first && tag < first + virtual_tag_data->tags.size()) {
                return true;
            }
        }
        return known(reinterpret_cast<std::uintptr_t>(tag), sizeof(Engine::Tag));
    };
    std::vector<Engine::TagDefinitions::BitmapData *> bitmaps;
    const Engine::TagDataHeader *header = Engine::get_tag_data_address();
    // The count is read again after each tag, as the game may change it.
    for(std::uint32_t index = 0; index < header->tag_count; index++) {
        const Engine::Tag *tag = header->tag_array + index;
        if(!known_entry(tag)) {
            break;
        }
        if(tag->indexed != 0 || tag->primary_class != Engine::TAG_CLASS_BITMAP) {
            continue;
        }
        const auto data = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(tag->data));
        const auto count = word_at(data + bitmap_data_count_offset);
        const auto elements = word_at(data + bitmap_data_address_offset);
        if(!count || !elements || *count == 0 || !known(*elements, std::uint64_t{*count} * bitmap_data_size)) {
            continue;
        }
        for(std::uint32_t element = 0; element < *count; element++) {
            bitmaps.push_back(reinterpret_cast<Engine::TagDefinitions::BitmapData *>(
                static_cast<std::uintptr_t>(*elements + element * bitmap_data_size)));
        }
    }
    return bitmaps;
}

void preload_map_textures(const Event::MapLoadEvent &event) {
    if(event.time != Event::EVENT_TIME_AFTER || !map_textures_preload_pending) {
        return;
    }
    logger.info.logger_stream_print_line("Preloading map textures...");
    const Clock::time_point start = Clock::now();
    // The game's loader may read map data, which the tag importing serves under its own lock: the
    // bitmaps are loaded once that is free again.
    const std::vector<Engine::TagDefinitions::BitmapData *> bitmaps = map_bitmaps();
    for(Engine::TagDefinitions::BitmapData *bitmap : bitmaps) {
        Engine::load_bitmap(bitmap, true, true);
    }
    const auto loaded = static_cast<std::uint32_t>(bitmaps.size());
    const std::int64_t milliseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count() / 1000000;
    logger.debug.logger_stream_print_formatted("Loaded {} textures in {} ms", loaded, milliseconds);
}

/// A setting of the main settings file; nothing for a value of the wrong type, which is logged.
template <typename T>
std::optional<T> read_setting(const char *key) {
    try {
        return Config::get_config().get<T>(key);
    }
    catch(const std::exception &error) {
        logger.error.logger_stream_print_formatted("Could not read the setting {}: {}", key, error.what());
        return std::nullopt;
    }
}

void read_map_textures_preloading_settings(const Event::TickEvent &) {
    if(read_setting<bool>("preload_map_textures.enable") == std::optional<bool>(true)) {
        map_textures_preload_min_map_size = read_setting<std::uint32_t>("preload_map_textures.min_map_size");
        Event::EventHandler<Event::MapLoadEvent>::add_listener_const(preload_map_textures,
                                                                     Event::EVENT_PRIORITY_LOWEST);
        Event::EventHandler<Event::MapFileLoadEvent>::add_listener_const(check_map_size_for_preloading,
                                                                         Event::EVENT_PRIORITY_LOWEST);
    }
    map_textures_preloading_listener.remove();
}

} // namespace

void set_up_map_textures_preloading() {
    map_textures_preloading_listener = {
        Event::EventHandler<Event::TickEvent>::add_listener_const(read_map_textures_preloading_settings,
                                                                  Event::EVENT_PRIORITY_DEFAULT),
        false};
}

} // namespace Vornelt::Features
