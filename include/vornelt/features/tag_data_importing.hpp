// Importing tags from other map files into the map that the game is loading.
#pragma once

#include <string>

#include "../api.hpp"
#include "../engine/types.hpp"

namespace Vornelt::Features {

/// Arranges that the tag `tag_path` of class `tag_class`, with what it depends on, is imported from the
/// map named `map_name` into the map being loaded. Its failures are logged on the error stream as
/// "Failed to import tag {} from map {}: {}"; it throws nothing.
VORNELT_API void import_tag_from_map(const std::string &map_name, const std::string &tag_path,
                                     Engine::TagClassInt tag_class) noexcept;

} // namespace Vornelt::Features
