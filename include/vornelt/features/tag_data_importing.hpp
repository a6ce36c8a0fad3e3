// Importing tags from other map files ("secondary maps") into the map that the game loads, and working
// with the tags of the loaded map: copies of a tag under a new path, the restoring of a tag's data from
// the map it came from, and the rewriting of every reference to one tag into another.
//
// An import request takes effect at the map load under way: ask from a listener of the map load event
// (at a priority below the highest) or of the map file load event, before the game reads the map's tag
// data. The requested map file is read and checked at once; its tags join the loaded map's tag array
// when the game has read the loaded map's tag data, and the game's reads of their model, sound and
// bitmap data are then served from the secondary map's file. A request made at any other time is
// dropped at the next map load. The other operations work on the loaded map at once.
//
// Everything here may be called from the game's main thread and from the map loading worker.
//
//     void on_map_load(Vornelt::Event::MapLoadEvent &event) {
//         if(event.time == Vornelt::Event::EVENT_TIME_BEFORE) {
//             Vornelt::Features::import_tag_from_map(std::string("bloodgulch"), "weapons\\pistol\\pistol",
//                                                    Vornelt::Engine::TAG_CLASS_WEAPON);
//         }
//     }
#pragma once

#include <filesystem>
#include <string>

#include "../api.hpp"
#include "../engine/tag.hpp"

namespace Vornelt::Features {

/// Asks for every tag of a map file. Throws std::runtime_error when the file cannot be imported from
/// (missing, compressed, not a map of this game, or with tag data that does not hold together).
VORNELT_API void import_tags_from_map(const std::filesystem::path &map_file);

/// Asks for one tag (class TAG_CLASS_NONE: of any class) of a map file, with what it depends on. Its
/// failures are logged on the error stream as "Failed to import tag {} from map {}: {}".
VORNELT_API void import_tag_from_map(const std::filesystem::path &map_file, const std::string &tag_path,
                                     Engine::TagClassInt tag_class) noexcept;

/// The same for the map of a name in the maps folders (a plain file name without ".map"). Pass the name as
/// a std::string: a string literal would fit the map file overload as well.
VORNELT_API void import_tag_from_map(const std::string &map_name, const std::string &tag_path,
                                     Engine::TagClassInt tag_class) noexcept;

/// Appends a copy of a tag of the loaded map under its path, a backslash and `name`, with its own copy of
/// the tag's data as its map had it, and returns the copy's handle. A copy of a copy is a copy of its
/// origin; a copy of a sound is the owner of its permutations. The tag array does not move: every entry
/// already looked up stays the one that the game reads. Throws std::runtime_error when there is no such
/// tag, it cannot be copied, or the tag array has no room (65,535 tags) or no memory for another entry.
VORNELT_API Engine::ResourceHandle clone_tag(Engine::ResourceHandle tag, std::string name);

/// Restores a tag's data, in place, as its map had it (an imported tag: as the import left it; a copy:
/// as its origin's); references to the tag stay valid. Throws std::runtime_error when there is no such
/// tag or its data cannot be restored.
VORNELT_API void reload_tag_data(Engine::ResourceHandle tag);

/// The copy that `clone_tag` made of a tag under `name`, or null.
VORNELT_API Engine::Tag *get_tag_copy(Engine::ResourceHandle tag, const std::string &name);

/// The tag of a path and class that was imported from the map of a name, or null.
VORNELT_API Engine::Tag *get_imported_tag(const std::string &map_name, const std::string &tag_path,
                                          Engine::TagClassInt tag_class);

/// Makes every tag of the loaded map but `from` itself refer to `to` wherever it referred to `from`.
VORNELT_API void replace_tag_references(Engine::ResourceHandle from, Engine::ResourceHandle to);

} // namespace Vornelt::Features
