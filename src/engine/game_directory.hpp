// How the game directory is found.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <vornelt/ini.hpp>

namespace Vornelt::Engine {

/// The game directory from the sibling mod's "halo.path" (even when empty), else from the argument after the
/// first "-path" of `arguments` (the program's name first); empty when neither names one.
std::optional<std::filesystem::path> game_directory_from(const Config::Ini &drovane_ini,
                                                         const std::vector<std::wstring> &arguments);

/// The documents folder's "My Games\Halo CE"; empty when the documents folder cannot be found.
std::optional<std::filesystem::path> default_game_directory();

/// The process's command line split into arguments.
std::vector<std::wstring> command_line_arguments();

} // namespace Vornelt::Engine
