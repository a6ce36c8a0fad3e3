/*
 * Opens the framework's settings file and the optional gamepad profile, both below the game
 * directory's vornelt folder. get_config serves one Config to the whole process, and
 * get_gamepad_config takes the profile's name from it; the name must pass is_plain_profile_name
 * before it becomes part of a path. A profile that loads, or that is not valid JSON, is settled
 * for good, while other outcomes are tried again at the next call.
 */
#include "core/settings_files.hpp"

#include <mutex>
#include <stdexcept>
#include <system_error>

#include <vornelt/config.hpp>
#include <vornelt/engine/core.hpp>
#include <vornelt/log_safe_text.hpp>
#include <vornelt/logger.hpp>

#include "core/device_names.hpp"
#include "core/text_encoding.hpp"

namespace Vornelt::Config {

bool is_plain_profile_name(std::string_view name) noexcept {
    // The length 4 keeps the NUL in the set: a view made from the literal alone would end before
    // it.
    return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos &&
           name.find("..") == std::string_view::npos && !is_reserved_device_name(name);
}

std::filesystem::path get_vornelt_directory() {
    auto directory = Engine::get_path() / L"vornelt";
    std::filesystem::create_directories(directory);
    return directory;
}

Config &get_config() {
    static std::mutex mutex;
    static std::optional<std::filesystem::path> settings_directory;
    std::filesystem::path config_directory;
    {
        std::lock_guard lock(mutex);
        if(!settings_directory) {
            // If this throws, the optional stays empty and the next call looks again.
            settings_directory = get_vornelt_directory();
        }
        config_directory = *settings_directory / L"config";
    }
    std::error_code error;
    std::filesystem::create_directories(config_directory, error); // a failure shows when the file is made
    // Needs no lock: the language runs a local static's initialisation once, and repeats it at the
    // next call if it throws.
    static Config config = open_settings_file(config_directory / L"settings.json");
    return config;
}

std::optional<Config> get_gamepad_config() {
    static std::mutex mutex;
    static std::optional<Config> profile;
    static bool profile_refused = false;
    std::lock_guard lock(mutex);
    if(profile || profile_refused) {
        return profile;
    }
    std::filesystem::path path;
    try {
        auto name = get_config().get("gamepad");
        if(!name || !is_plain_profile_name(*name)) {
            return std::nullopt;
        }
        auto folder = get_vornelt_directory() / L"config" / L"gamepad";
        std::filesystem::create_directories(folder);
        path = folder / (TextEncoding::decode_lossy(*name, TextEncoding::utf8_code_page) + L".json");
        profile = Config(path, false);
    }
    catch(const std::runtime_error &) {
        // Filesystem errors derive from runtime_error and end here too. Neither flag nor profile
        // is set, so a later call retries.
        return std::nullopt;
    }
    catch(const nlohmann::json::exception &refusal) {
        // Read once, as a profile that loads is: the features that ask at every gamepad input go on without
        // one, and the user reads why once.
        profile_refused = true;
        logger.error.logger_stream_print_formatted("Gamepad profile {} is not valid JSON ({}); it is not used",
                                                   TextEncoding::log_safe_text(TextEncoding::utf8_from(path)),
                                                   refusal.what());
    }
    return profile;
}

} // namespace Vornelt::Config
