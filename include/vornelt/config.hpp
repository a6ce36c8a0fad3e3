// The framework's JSON settings files, addressed by dotted keys ("loading_screen.enable" names the member
// enable of the object loading_screen).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api.hpp"

namespace Vornelt::Config {

/// One JSON settings file held in memory. set and remove change only the memory; save writes the file.
class Config {
public:
    /// Opens the file at `path`, creating it (holding "{}") when it is missing and `create` is set. Throws
    /// std::runtime_error "Config file does not exist!" (missing, create not set), "Failed to create config
    /// file!", "Failed to load config file!", the file system's error when a folder cannot be created, or the
    /// JSON library's exception (a nlohmann::json::exception) when the library refuses the file: a parse error
    /// when it is not JSON or nests arrays and objects deeper than 512 levels, out_of_range 406 for a number
    /// beyond the range of a double. Text after the file's first JSON value is not read.
    VORNELT_API Config(std::filesystem::path path, bool create);
    VORNELT_API ~Config();
    VORNELT_API Config(const Config &other);
    VORNELT_API Config(Config &&other) noexcept;
    VORNELT_API Config &operator=(const Config &other);
    VORNELT_API Config &operator=(Config &&other) noexcept;

    /// Creates the file, holding "{}", and its folders when no file exists at the path.
    VORNELT_API void create_file();
    /// Reads the file into memory.
    VORNELT_API void load();
    /// Writes the whole document (indent 4, members in name order, CR LF line ends). The text is made first and
    /// replaces the file in one step, so a failure leaves the old file as it was; throws std::runtime_error
    /// "Failed to save config file!", or the JSON library's error for a string that is not UTF-8.
    VORNELT_API void save();

    /// The parts of a dotted key: "a.b" gives a and b, "a..b" gives a, an empty part and b.
    VORNELT_API static std::vector<std::string> split_key(std::string key);

    /// Whether the key reaches a value, null included.
    VORNELT_API bool exists(std::string key) const;
    /// The value at the key when it is a JSON string.
    VORNELT_API std::optional<std::string> get(std::string key) const;
    /// Stores a JSON string at the key, creating missing levels as objects. Throws the JSON library's type
    /// error 305 when a level on the way is a string, number, boolean or array.
    VORNELT_API void set(std::string key, std::string value);
    /// Erases the member that the key names; throws std::runtime_error "Key does not exist!" when it misses.
    VORNELT_API void remove(std::string key);

    /// The value at the key converted to T, when it is a null, string, boolean, number or binary value; empty
    /// for objects, arrays and missing keys. Throws the JSON library's type error 302 when it cannot convert.
    template <typename T>
    std::optional<T> get(std::string key) const {
        const nlohmann::json *value = find_value(std::move(key));
        if(value == nullptr || !value->is_primitive()) {
            return std::nullopt;
        }
        return value->get<T>();
    }

    /// Stores the JSON value made from `value` at the key, like the string form.
    template <typename T>
    void set(std::string key, T value) {
        make_value(std::move(key)) = nlohmann::json(std::move(value));
    }

    const std::filesystem::path &path() const noexcept { return path_; }

private:
    /// The value that the read walk reaches; null when a step misses.
    VORNELT_API const nlohmann::json *find_value(std::string key) const;
    /// The value that the write walk reaches, creating missing levels.
    VORNELT_API nlohmann::json &make_value(std::string key);

    std::filesystem::path path_;
    nlohmann::json document_;

    friend Config open_settings_file(const std::filesystem::path &path);
};

/// Opens a settings file of the framework or of a plugin, creating it when missing. A file that is empty, not
/// JSON (whatever the JSON library refuses, see the Config constructor), or JSON that cannot hold settings (not an
/// object, or a "commands" member that is not an object) is logged, moved aside as "<name>.bad" (or "<name>.bad.N" when
/// that exists) and replaced by an empty one. Throws what the Config constructor throws otherwise.
VORNELT_API Config open_settings_file(const std::filesystem::path &path);

/// The settings directory: "vornelt" in the game directory, created with its parents on every call. Throws
/// std::runtime_error when the game directory cannot be determined or the folder cannot be created.
VORNELT_API std::filesystem::path get_vornelt_directory();

/// The main settings file "config/settings.json" in the settings directory, opened once per process (see
/// open_settings_file). Its errors pass to the caller, and the next call tries again.
VORNELT_API Config &get_config();

/// A copy of the gamepad profile that the main key "gamepad" names ("config/gamepad/<name>.json"). Empty when no
/// profile is named, the name is not a plain file name, or the file cannot be opened; read once, then kept. A
/// profile that the JSON library refuses is logged, once, and is as no profile until the next start.
VORNELT_API std::optional<Config> get_gamepad_config();

} // namespace Vornelt::Config
