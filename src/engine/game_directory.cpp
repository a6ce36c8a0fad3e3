/*
 * Finds the game directory and keeps it for the life of the process. get_path asks the ini's
 * halo.path first, then the -path argument, then falls back to a folder under the user's
 * documents, and throws when that cannot be found either. The answer is cached, so later changes
 * to those sources have no effect.
 */
#include "engine/game_directory.hpp"

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <mutex>
#include <stdexcept>

#include <vornelt/engine/core.hpp>
#include <vornelt/logger.hpp>

#include "core/text_encoding.hpp"

namespace Vornelt::Engine {

std::optional<std::filesystem::path> game_directory_from(const Config::Ini &drovane_ini,
                                                         const std::vector<std::wstring> &arguments) {
    // The reader holds its values in the ANSI code page.
    if(auto halo_path = drovane_ini.get_value_string("halo.path")) {
        return TextEncoding::path_from(*halo_path, TextEncoding::ansi_code_page);
    }
    // Starts past the program's name and stops before the last argument, so a value always
    // follows: for {"game.exe", "-path"} the test 1 + 1 < 2 fails and nothing is read.
    for(std::size_t i = 1; i + 1 < arguments.size(); i++) {
        if(arguments[i] == L"-path") {
            return std::filesystem::path(arguments[i + 1]);
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> default_game_directory() {
    wchar_t documents[MAX_PATH] = {};
    if(FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))) {
        return std::nullopt;
    }
    return std::filesystem::path(documents) / L"My Games" / L"Halo CE";
}

std::vector<std::wstring> command_line_arguments() {
    std::vector<std::wstring> arguments;
    int count = 0;
    wchar_t **split = CommandLineToArgvW(GetCommandLineW(), &count);
    if(split == nullptr) {
        return arguments;
    }
    for(int i = 0; i < count; i++) {
        arguments.emplace_back(split[i]);
    }
    // The array and its strings are one block owned by the caller, freed only after the strings
    // are copied.
    LocalFree(split);
    return arguments;
}

std::filesystem::path get_path() {
    static std::mutex mutex;
    static std::optional<std::filesystem::path> game_directory;
    std::lock_guard lock(mutex);
    // A throw below leaves this empty, so the next call searches again.
    if(!game_directory) {
        auto found = game_directory_from(Config::get_drovane_ini(), command_line_arguments());
        if(!found) {
            found = default_game_directory();
            if(!found) {
                logger.debug.logger_stream_print_line("Could not get documents folder path");
                throw std::runtime_error("Could not get documents folder path");
            }
        }
        game_directory = std::move(found);
    }
    return *game_directory;
}

} // namespace Vornelt::Engine
