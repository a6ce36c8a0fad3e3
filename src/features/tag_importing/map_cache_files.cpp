// The map caches of map files found by name or path, and the loaded map's: their names in the ANSI code
// page, the files' existence and the loaded map's header in the running edition's layout. The reading and
// checking of a map file, and the imports from it, are map_cache.cpp's.
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include <vornelt/features/map_paths.hpp>

#include "core/text_encoding.hpp"
#include "features/tag_importing/map_cache.hpp"
#include "features/tag_importing/map_file_reading.hpp"

namespace Vornelt::Features {

namespace {

std::string narrow_stem(const std::filesystem::path &path) {
    bool complete = true;
    return TextEncoding::encode(path.stem().wstring(), TextEncoding::ansi_code_page, '?', complete);
}

const std::filesystem::path &existing_map_file(const std::filesystem::path &map_file) {
    std::error_code error;
    if(!std::filesystem::exists(map_file, error)) {
        throw std::runtime_error("Map file does not exist");
    }
    return map_file;
}

/// The fields of a header in the demo edition's layout, in the common layout.
Engine::MapHeader in_common_layout(const Engine::MapHeader &file_header) {
    Engine::MapHeaderDemo demo;
    std::memcpy(&demo, &file_header, sizeof(demo));
    Engine::MapHeader header{};
    header.head = demo.head;
    header.engine_type = demo.engine_type;
    header.file_size = demo.file_size;
    header.tag_data_offset = demo.tag_data_offset;
    header.tag_data_size = demo.tag_data_size;
    std::memcpy(header.name, demo.name, sizeof(header.name));
    std::memcpy(header.build, demo.build, sizeof(header.build));
    header.game_type = demo.game_type;
    header.crc32 = demo.crc32;
    header.foot = demo.foot;
    return header;
}

} // namespace

std::unique_ptr<MapCache> MapCache::of_loaded_map(const std::filesystem::path &file_path,
                                                  const std::byte *game_tag_data, Engine::EngineEdition edition) {
    std::unique_ptr<MapCache> cache(new MapCache);
    cache->file_path = file_path;
    cache->name = narrow_stem(file_path);
    existing_map_file(file_path);
    cache->read_header();
    if(edition == Engine::ENGINE_TYPE_DEMO) {
        cache->header = in_common_layout(cache->header);
    }
    const std::optional<std::uint64_t> file_size = file_size_of(file_path);
    if(!file_size) {
        throw std::runtime_error("Map file could not be read");
    }
    cache->file_size = *file_size;
    const std::uint32_t size = cache->header.tag_data_size;
    if(size > Engine::tag_data_region_size) {
        throw std::runtime_error(
            fmt::format("The loaded map's {} bytes of tag data do not fit the tag data region", size));
    }
    auto data = std::make_unique_for_overwrite<std::byte[]>(size);
    std::memcpy(data.get(), game_tag_data, size);
    cache->adopt_tag_data(std::move(data));
    return cache;
}

SecondaryMapCache::SecondaryMapCache(const std::string &map_name)
    : SecondaryMapCache(map_name, path_for_map_local(map_name.c_str())) {}

SecondaryMapCache::SecondaryMapCache(const std::filesystem::path &map_file)
    : SecondaryMapCache(narrow_stem(map_file), existing_map_file(map_file)) {}

} // namespace Vornelt::Features
