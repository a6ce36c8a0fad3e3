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
#include <vector>

#include <fmt/format.h>

#include <vornelt/config.hpp>
#include <vornelt/engine/rasterizer.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/features/map_textures_preloading.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>

#include "core/text_encoding.hpp"
#include "engine/tag_data/tag_data_access.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"
#include "features/features.hpp"

namespace Vornelt::Features {

Event::EventListenerHandle<Event::TickEvent> map_textures_preloading_listener{};

namespace {

using Clock = std::chrono::steady_clock;

// Maps larger than this are preloaded.
constexpr std::uintmax_t large_map_size = 402653184;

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
/// data and their bitmap data blocks come from map files: a bitmap whose root or bitmap data do not lie
/// in the loaded map's tag data is skipped with a warning, and an entry that does not lie in the tag
/// array ends the walk.
std::vector<Engine::TagDefinitions::BitmapData *> map_bitmaps() {
    const Engine::TagDataSpaces tag_data = Engine::loaded_tag_data();
    std::vector<Engine::TagDefinitions::BitmapData *> bitmaps;
    for(std::uint32_t index = 0; const Engine::Tag *tag = Engine::get_tag(index); index++) {
        if(tag->indexed != 0 || tag->primary_class != Engine::TAG_CLASS_BITMAP) {
            continue;
        }
        const auto bitmap =
            Engine::tag_root_of<Engine::TagDefinitions::Bitmap>(tag_data, tag, Engine::TAG_CLASS_BITMAP);
        const auto elements = bitmap ? Engine::block_elements(tag_data, bitmap->bitmap_data) : std::nullopt;
        if(!elements) {
            if(bitmap || bitmap.refusal() == Engine::MapDataRefusal::outside_tag_data) {
                logger.warning.logger_stream_print_formatted(
                    "Not preloading the textures of bitmap {}: its {} lie outside the tag data",
                    TextEncoding::log_safe_text(Engine::tag_path(tag_data, *tag).value_or(fmt::format("#{}", index))),
                    bitmap ? "bitmap data" : "data");
            }
            continue;
        }
        for(Engine::TagDefinitions::BitmapData &element : *elements) {
            bitmaps.push_back(&element);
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
    map_textures_preloading_listener = {Event::EventHandler<Event::TickEvent>::add_listener_const(
                                            read_map_textures_preloading_settings, Event::EVENT_PRIORITY_DEFAULT),
                                        false};
}

} // namespace Vornelt::Features
