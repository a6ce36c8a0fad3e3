// The map caches of map files found by name or path: their names in the ANSI code page and the files'
// existence. The reading and checking of a map file, and the imports from it, are map_cache.cpp's.
#include <cstring>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include <vornelt/features/map_paths.hpp>

#include "core/text_encoding.hpp"
#include "features/map_cache.hpp"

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

} // namespace

std::unique_ptr<MapCache> MapCache::of_loaded_map(const std::filesystem::path &file_path,
                                                  const std::byte *game_tag_data) {
    std::unique_ptr<MapCache> cache(new MapCache);
    cache->file_path = file_path;
    cache->name = narrow_stem(file_path);
    existing_map_file(file_path);
    cache->read_header();
    const std::uint32_t size = cache->header.tag_data_size;
    if(size > Engine::tag_data_region_size) {
        throw std::runtime_error(fmt::format("The loaded map's {} bytes of tag data do not fit the tag data region",
                                             size));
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
