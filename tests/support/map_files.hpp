// The map files that the build writes from tests/maps/*.json (and the random maps of the writer's
// generator), and their installation into a game directory's maps folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace VorneltTest {

/// The folder that the build writes the maps into.
std::filesystem::path map_directory();

/// The written map file of a name.
std::filesystem::path map_file(const std::string &name);

/// Copies the named maps into `game_directory`/maps (created when missing).
void install_maps(const std::filesystem::path &game_directory, const std::vector<std::string> &names);

/// The tag data of a map file in the common layout: the bytes that its header locates. Throws
/// std::runtime_error when the file cannot be read or does not hold them.
std::vector<std::byte> read_tag_data(const std::filesystem::path &map);

} // namespace VorneltTest
