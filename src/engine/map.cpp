#include <vornelt/engine/map.hpp>

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>

#include <vornelt/engine/tag.hpp>
#include <vornelt/memory/signature.hpp>

#include "engine/loaded_map_header.hpp"
#include "engine/signature_access.hpp"
#include "engine/tag_data/tag_data_rules.hpp"
#include "engine/tag_data/tag_data_spaces.hpp"
#include "memory/readable_memory.hpp"

namespace Vornelt::Engine {

namespace {

/// Where the game keeps the loaded map's header (every edition keeps it in the same place, each in its
/// own layout); null when the game's header is not known.
std::byte *loaded_map_header() noexcept {
    static std::byte *header = stored_address(Memory::get_signature("map_header"));
    return header;
}

std::byte *loaded_map_header_or_throw() {
    std::byte *header = loaded_map_header();
    if(header == nullptr) {
        throw std::runtime_error("map_header signature not found");
    }
    return header;
}

/// The tag data size that the game's header of the loaded map gives, in the layout of the running
/// edition; the whole region while the header is not known.
std::uint32_t loaded_map_tag_data_size() noexcept {
    const std::byte *header = loaded_map_header();
    if(header == nullptr) {
        return tag_data_region_size;
    }
    bool demo = false;
    try {
        demo = get_engine_edition() == ENGINE_TYPE_DEMO;
    }
    catch(const std::exception &) {
        // An edition that cannot be told: the common layout.
    }
    return demo ? reinterpret_cast<const MapHeaderDemo *>(header)->tag_data_size
                : reinterpret_cast<const MapHeader *>(header)->tag_data_size;
}

} // namespace

void connect_loaded_map_header() noexcept {
    set_loaded_tag_data_size_source(loaded_map_tag_data_size);
}

MapHeader &get_map_header() {
    return *reinterpret_cast<MapHeader *>(loaded_map_header_or_throw());
}

MapHeaderDemo &get_demo_map_header() {
    return *reinterpret_cast<MapHeaderDemo *>(loaded_map_header_or_throw());
}

MapList *get_map_list() noexcept {
    static MapList *list = reinterpret_cast<MapList *>(stored_address(Memory::get_signature("map_index")));
    return list;
}

const char *get_map_name() {
    bool demo = false;
    try {
        demo = get_engine_edition() == ENGINE_TYPE_DEMO;
    }
    catch(const std::exception &) {
        // An edition that cannot be told: the common layout.
    }
    return demo ? get_demo_map_header().name : get_map_header().name;
}

bool map_is_protected() noexcept {
    const TagDataHeader &header = *get_tag_data_address();
    const auto *tag_array = reinterpret_cast<const std::byte *>(header.tag_array);
    const bool readable = Memory::memory_is_readable(tag_array, std::uint64_t{header.tag_count} * sizeof(Tag));
    try {
        return tag_data_breaks_a_rule(loaded_map_tag_data(), readable ? tag_array : nullptr);
    }
    catch(const std::bad_alloc &) {
        // Tag data that cannot be checked is not taken for a consistent map.
        return true;
    }
}

} // namespace Vornelt::Engine
