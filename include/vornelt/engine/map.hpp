// The loaded map: its header (the custom edition's layout and the demo's), its name, the game's list of
// the maps it knows, and the consistency check of the loaded tag data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../api.hpp"
#include "core.hpp"

namespace Vornelt::Engine {

/// The engine that a map file is built for.
enum CacheFileEngine : std::uint32_t {
    CACHE_FILE_XBOX = 5,
    CACHE_FILE_DEMO = 6,
    CACHE_FILE_RETAIL = 7,
    CACHE_FILE_CUSTOM_EDITION = 0x261,
    CACHE_FILE_GANTREL = 0x1A86,
    CACHE_FILE_DEMO_COMPRESSED = 0x861A0006,
    CACHE_FILE_RETAIL_COMPRESSED = 0x861A0007,
    CACHE_FILE_CUSTOM_EDITION_COMPRESSED = 0x861A0261,
};

enum MapGameType : std::uint16_t {
    MAP_SINGLE_PLAYER = 0,
    MAP_MULTIPLAYER = 1,
    MAP_USER_INTERFACE = 2,
};

/// The 2048-byte header of a map file, as every edition but the demo lays it out.
struct MapHeader {
    static constexpr std::uint32_t head_mark = 0x68656164; // "head"
    static constexpr std::uint32_t foot_mark = 0x666F6F74; // "foot"

    std::uint32_t head;
    CacheFileEngine engine_type;
    std::uint32_t file_size;
    std::byte unused_0c[4];
    std::uint32_t tag_data_offset;
    std::uint32_t tag_data_size;
    std::byte unused_18[8];
    char name[32];
    char build[32];
    MapGameType game_type;
    std::byte unused_62[2];
    std::uint32_t crc32;
    std::byte unused_68[0x794];
    std::uint32_t foot;

    /// Both marks are right.
    VORNELT_API bool is_valid() const noexcept;
};
static_assert(sizeof(MapHeader) == 0x800);

/// The 2048-byte header of a map file of the demo edition.
struct MapHeaderDemo {
    static constexpr std::uint32_t demo_head_mark = 0x45686564; // "Ehed"
    static constexpr std::uint32_t demo_foot_mark = 0x47666F74; // "Gfot"

    std::byte unused_000[2];
    MapGameType game_type;
    std::byte unused_004[0x2BC];
    std::uint32_t head;
    std::uint32_t tag_data_size;
    char build[32];
    std::byte unused_2e8[0x2A0];
    CacheFileEngine engine_type;
    char name[32];
    std::byte unused_5ac[4];
    std::uint32_t crc32;
    std::byte unused_5b4[0x34];
    std::uint32_t file_size;
    std::uint32_t tag_data_offset;
    std::uint32_t foot;
    std::byte unused_5f4[0x20C];

    /// The demo engine's own marks ("Ehed" and "Gfot") for a map of that engine, else "head" and "foot".
    VORNELT_API bool is_valid() const noexcept;
};
static_assert(sizeof(MapHeaderDemo) == 0x800);

/// The game's list of the maps it knows: the address of its first entry and the entry count. An entry
/// begins with the address of the map's name; entries lie `map_list_entry_size` bytes apart.
struct MapList {
    std::byte *first_entry;
    std::uint32_t count;
};

constexpr std::size_t map_list_entry_size(EngineEdition edition) noexcept {
    return edition == ENGINE_TYPE_DEMO ? 8 : edition == ENGINE_TYPE_RETAIL ? 12 : 16;
}

/// The loaded map's header, where the game keeps it. Throws std::runtime_error when the game's header is
/// not known (before start-up has found the game).
VORNELT_API MapHeader &get_map_header();

/// The loaded map's header in the demo edition's layout: the demo keeps it where the other editions keep
/// theirs. Throws like `get_map_header`.
VORNELT_API MapHeaderDemo &get_demo_map_header();

/// The game's map list, or null when the game's list is not known.
VORNELT_API MapList *get_map_list() noexcept;

/// The loaded map's name from the header of the running edition's layout (the custom edition's when the
/// edition cannot be told).
VORNELT_API const char *get_map_name();

/// True when the loaded tag data breaks a rule of a consistent map: no scenario tag; a tag path outside
/// the tag data region, unterminated in it, or empty; a structure BSP tag that the scenario does not
/// list; a tag with a root structure whose class is unknown or abstract; two tags of one class and path.
/// An address that leads outside the region counts as a broken rule; nothing outside it is read.
VORNELT_API bool map_is_protected() noexcept;

} // namespace Vornelt::Engine
