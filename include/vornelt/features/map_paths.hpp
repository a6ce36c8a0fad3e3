// Where the game's map files lie: the maps folder and the downloaded maps folder (each may be set in
// the sibling mod's drovane.ini as "halo.map_path" and "halo.download_map_path"), the file of a named
// map, and the numbered temporary map files. The folders are read once and never change, so these may
// be called from the game's main thread and from the map loading worker alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "../api.hpp"

namespace Vornelt::Features {

/// A map whose file was found.
struct MapEntry {
    /// The map's name in lower case, at most 31 characters.
    std::string name;
    /// False for the game's campaign levels and its user interface map, true for every other map.
    bool multiplayer = true;

    /// The map's file in the maps folder when a file is there, else in the downloaded maps folder.
    VORNELT_API std::filesystem::path get_file_path() const;
};

/// The maps folder: "halo.map_path" as written (created when missing), else "maps" in the working
/// directory. Throws the file system's error when the folder of the setting cannot be created.
VORNELT_API std::filesystem::path get_map_path();

/// The downloaded maps folder: "halo.download_map_path" (created when missing), else the game
/// directory's "drovane\maps".
VORNELT_API std::filesystem::path get_download_map_path();

/// The temporary map file number `n`: the game directory's "drovane\tmp\tmp_<n>.map".
VORNELT_API std::filesystem::path path_for_tmp(std::uint32_t n);

/// The entry of the map named `name` (its first 31 characters, in any case), or nothing when neither
/// folder holds its file. A name must be a plain file name: with a path separator, a ':' or a ".." it
/// names no map.
VORNELT_API std::optional<MapEntry> get_map_entry(const char *name);

/// The file of the map named `name`. Throws std::runtime_error "Map not found" when there is none.
VORNELT_API std::filesystem::path path_for_map_local(const char *name);

/// Whether two texts are the same but for the case of the letters A to Z.
VORNELT_API bool same_string_case_insensitive(const char *a, const char *b) noexcept;

} // namespace Vornelt::Features
