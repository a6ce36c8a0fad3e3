// The sibling mod's preferences file: the console lines it saves for its own commands, one a line.
// Read once into memory; never written.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Vornelt::Config {

class DrovanePreferences {
public:
    /// Reads the file at `path` (UTF-8, not null). A missing or unreadable file holds no commands.
    explicit DrovanePreferences(const char *path);
    explicit DrovanePreferences(const std::filesystem::path &path);

    /// Reads the file again and appends its commands to those already held.
    void load();

    /// The arguments of the first line that names `command` (compared exactly); null when no line does.
    /// Valid until the settings change.
    const std::vector<std::string> *get_settings_for_command(const char *command) const;

    /// Gives `command` new arguments in memory: a changed command moves to the end; the file is not written.
    void set_settings_for_command(const char *command, const std::vector<std::string> &arguments);

private:
    std::string path; ///< UTF-8
    std::vector<std::pair<std::string, std::vector<std::string>>> settings;
};

/// The preferences of the sibling mod in the game directory ("drovane/preferences.txt"), read on the
/// first call. Throws std::runtime_error when the game directory cannot be determined.
DrovanePreferences &get_drovane_preferences();

} // namespace Vornelt::Config
