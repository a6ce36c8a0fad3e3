// Runs the map folders and map entries in a process of its own, since the folders are read once per
// process: writes what they give to result.txt (UTF-8) in the working directory, one line each.
//
//   map_paths_probe -path GAME_DIRECTORY NAME...
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <vornelt/features/map_paths.hpp>

#include "core/text_encoding.hpp"

namespace {

using namespace Vornelt;

std::string text_of(const std::filesystem::path &path) {
    return TextEncoding::utf8_from(path);
}

std::string outcome(const std::function<std::string()> &action) {
    try {
        return action();
    }
    catch(const std::exception &error) {
        return std::string("error: ") + error.what();
    }
}

} // namespace

int main(int argc, char **argv) {
    std::ofstream result("result.txt", std::ios::binary);
    result << "map path: " << outcome([] { return text_of(Features::get_map_path()); }) << "\n";
    result << "map path again: " << outcome([] { return text_of(Features::get_map_path()); }) << "\n";
    result << "download path: " << outcome([] { return text_of(Features::get_download_map_path()); }) << "\n";
    result << "tmp 0: " << text_of(Features::path_for_tmp(0)) << "\n";
    result << "tmp 7: " << text_of(Features::path_for_tmp(7)) << "\n";
    for(int index = 3; index < argc; index++) {
        const char *name = argv[index];
        result << "entry " << name << ": " << outcome([name] {
            const auto entry = Features::get_map_entry(name);
            return entry ? entry->name + (entry->multiplayer ? " multiplayer " : " built-in ") +
                               text_of(entry->get_file_path())
                         : std::string("none");
        }) << "\n";
        result << "local " << name << ": " << outcome([name] { return text_of(Features::path_for_map_local(name)); })
               << "\n";
    }
    std::error_code error;
    result << "folders: " << std::filesystem::exists(Features::get_map_path(), error) << " "
           << std::filesystem::exists(Features::get_download_map_path(), error) << "\n";
    return 0;
}
