/*
 * Finds the map files that the build wrote, copies them into a game directory and cuts the tag
 * data out of one. Names go through map_file, which looks in the maps folder beside the binary
 * directory, while read_tag_data takes a full path. Failures surface as exceptions.
 */
#include "map_files.hpp"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "standin_runner.hpp"

namespace VorneltTest {

std::filesystem::path map_directory() {
    return binary_directory().parent_path() / "maps";
}

std::filesystem::path map_file(const std::string &name) {
    return map_directory() / (name + ".map");
}

void install_maps(const std::filesystem::path &game_directory, const std::vector<std::string> &names) {
    if(!names.empty()) {
        std::filesystem::create_directories(game_directory / "maps");
    }
    for(const auto &name : names) {
        std::filesystem::copy_file(map_file(name), game_directory / "maps" / (name + ".map"),
                                   std::filesystem::copy_options::overwrite_existing);
    }
}

std::vector<std::byte> read_tag_data(const std::filesystem::path &map) {
    std::ifstream file(map, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::uint32_t offset = 0, size = 0;
    // A file that cannot be opened gives no bytes and is refused here too, before the header is
    // read.
    if(bytes.size() < 0x800) {
        throw std::runtime_error("not a map file: " + map.string());
    }
    std::memcpy(&offset, bytes.data() + 0x10, sizeof(offset));
    std::memcpy(&size, bytes.data() + 0x14, sizeof(size));
    // The sum is made in 64 bits: in 32, offset 0xFFFFFFFF with size 2 would wrap to 1 and pass.
    if(std::uint64_t{offset} + size > bytes.size()) {
        throw std::runtime_error("the tag data lies outside the file: " + map.string());
    }
    std::vector<std::byte> tag_data(size);
    std::memcpy(tag_data.data(), bytes.data() + offset, size);
    return tag_data;
}

} // namespace VorneltTest
