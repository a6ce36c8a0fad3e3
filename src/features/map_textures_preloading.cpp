// Preloading of map textures: the game loads a bitmap into video memory when it is first drawn, which
// makes large maps stutter in play. With "preload_map_textures.enable" true, every bitmap of a map file
// larger than 384 MiB is loaded right after the map has loaded, while the loading screen is still up.
//
// The map listeners run on the thread that loads the map: behind the loading screen, its worker.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

#include <vornelt/config.hpp>
#include <vornelt/engine/rasterizer.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/features/map_textures_preloading.hpp>
#include <vornelt/logger.hpp>

#include "core/text_encoding.hpp"
#include "engine/tag_data_view.hpp"
#include "features/features.hpp"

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

/// Read when the feature is on and kept; the threshold is the fixed size above (what the key should
/// set, and in which unit, is open).
std::optional<std::uint32_t> map_textures_preload_min_map_size;

/// The game's tag data region, through which the tag array and the bitmaps are read: a map whose tag
/// data points elsewhere has those tags skipped rather than followed.
Engine::TagDataView tag_data_region() {
    return Engine::TagDataView(reinterpret_cast<const std::byte *>(Engine::get_tag_data_address()),
                               static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(Engine::get_tag_data_address())),
                               Engine::tag_data_region_size);
}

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

/// Loads every bitmap of the bitmap tags that the map itself holds; the number of bitmaps loaded.
std::uint32_t load_map_bitmaps() {
    const Engine::TagDataView region = tag_data_region();
    const auto *header = Engine::get_tag_data_address();
    std::uint32_t loaded = 0;
    // The count is read again after each tag, as the game may change it.
    for(std::uint32_t index = 0; index < header->tag_count; index++) {
        const auto tag_address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(header->tag_array)) +
                                 std::uint64_t{index} * sizeof(Engine::Tag);
        const std::byte *entry = region.bytes(tag_address, sizeof(Engine::Tag));
        if(entry == nullptr) {
            break;
        }
        const auto *tag = reinterpret_cast<const Engine::Tag *>(entry);
        if(tag->indexed != 0 || tag->primary_class != Engine::TAG_CLASS_BITMAP) {
            continue;
        }
        const auto data = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(tag->data));
        const auto count = region.read<std::uint32_t>(data + bitmap_data_count_offset);
        const auto elements = region.read<std::uint32_t>(data + bitmap_data_address_offset);
        if(!count || !elements || *count == 0 ||
           region.bytes(*elements, std::uint64_t{*count} * bitmap_data_size) == nullptr) {
            continue;
        }
        for(std::uint32_t element = 0; element < *count; element++) {
            Engine::load_bitmap(reinterpret_cast<Engine::TagDefinitions::BitmapData *>(
                                    static_cast<std::uintptr_t>(*elements + element * bitmap_data_size)),
                                true, true);
        }
        loaded += *count;
    }
    return loaded;
}

void preload_map_textures(const Event::MapLoadEvent &event) {
    if(event.time != Event::EVENT_TIME_AFTER || !map_textures_preload_pending) {
        return;
    }
    logger.info.logger_stream_print_line("Preloading map textures...");
    const Clock::time_point start = Clock::now();
    const std::uint32_t loaded = load_map_bitmaps();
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
