#include "core/drovane_preferences.hpp"

#include <algorithm>
#include <fstream>

#include <vornelt/engine/core.hpp>

#include "core/command_line.hpp"
#include "core/text_encoding.hpp"

namespace Vornelt::Config {

namespace {

std::filesystem::path from_utf8(const std::string &text) {
    return TextEncoding::path_from(text, TextEncoding::utf8_code_page);
}

} // namespace

DrovanePreferences::DrovanePreferences(const char *path) : path(path) {
    load();
}

DrovanePreferences::DrovanePreferences(const std::filesystem::path &path) : path(TextEncoding::utf8_from(path)) {
    load();
}

void DrovanePreferences::load() {
    // Read in binary and drop the CR of each CR LF here: the C runtime's text mode would also end the
    // file at the first Ctrl-Z.
    std::ifstream file(from_utf8(path), std::ios::binary);
    for(std::string line; std::getline(file, line);) {
        if(!file.eof() && !line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        auto arguments = split_arguments(line);
        if(arguments.empty()) {
            continue;
        }
        std::string command = std::move(arguments.front());
        arguments.erase(arguments.begin());
        settings.emplace_back(std::move(command), std::move(arguments));
    }
}

const std::vector<std::string> *DrovanePreferences::get_settings_for_command(const char *command) const {
    auto found = std::find_if(settings.begin(), settings.end(),
                              [command](const auto &setting) { return setting.first == command; });
    return found == settings.end() ? nullptr : &found->second;
}

void DrovanePreferences::set_settings_for_command(const char *command, const std::vector<std::string> &arguments) {
    auto found = std::find_if(settings.begin(), settings.end(),
                              [command](const auto &setting) { return setting.first == command; });
    if(found != settings.end()) {
        if(found->second == arguments) {
            return;
        }
        settings.erase(found);
    }
    settings.emplace_back(command, arguments);
}

DrovanePreferences &get_drovane_preferences() {
    // A failure to find the game directory leaves no object behind, so the next call tries again.
    static DrovanePreferences preferences(Engine::get_path() / L"drovane" / L"preferences.txt");
    return preferences;
}

} // namespace Vornelt::Config
