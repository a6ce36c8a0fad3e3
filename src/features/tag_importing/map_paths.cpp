/*
 * Turns a map's name into the path of its file, looking in the maps folder first and the download
 * folder second. A lookup by name goes through get_map_entry, which refuses names that are not
 * plain, lowercases the rest and asks get_file_path where the file would lie. Both folders are
 * settled on first use and kept for the process, so a later change of the settings has no effect.
 */
#include <vornelt/features/map_paths.hpp>

#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include <vornelt/engine/core.hpp>
#include <vornelt/ini.hpp>

#include "core/text_encoding.hpp"

namespace Vornelt::Features {

namespace {

namespace fs = std::filesystem;

constexpr std::array<const char *, 11> built_in_maps = {"a10", "a30", "a50", "b30", "b40", "c10",
                                                        "c20", "c40", "d20", "d40", "ui"};

/// A folder of maps, read once from its drovane.ini setting or its default. A folder that the setting
/// names is created then; when that fails, the first caller gets the error and later ones the path.
class KeptFolder {
public:
    template <typename Default>
    KeptFolder(const char *key, Default default_folder) {
        // A reader of its own, kept for the process; an empty one when there is no drovane.ini.
        static const Config::Ini ini = Config::get_drovane_ini();
        const char *setting = ini.get_value(key);
        if(setting == nullptr) {
            path_ = default_folder();
            return;
        }
        path_ = TextEncoding::path_from(setting, TextEncoding::ansi_code_page);
        try {
            fs::create_directory(path_);
        }
        catch(const fs::filesystem_error &error) {
            // Kept rather than thrown, because an exception leaving the constructor would leave
            // the function's static unbuilt, and the next call would try the folder again.
            creation_error_ = error;
        }
    }

    fs::path get() {
        // The exchange lets exactly one caller throw, even when several threads ask at once.
        if(creation_error_ && !creation_error_reported_.exchange(true)) {
            throw *creation_error_;
        }
        return path_;
    }

private:
    fs::path path_;
    std::optional<fs::filesystem_error> creation_error_;
    std::atomic<bool> creation_error_reported_ = false;
};

bool entry_exists(const fs::path &path) noexcept {
    std::error_code error;
    return fs::exists(path, error);
}

/// A name that could step out of the maps folders (or name a device) names no map.
bool is_plain_file_name(std::string_view name) noexcept {
    return !name.empty() && name.find_first_of("/\\:") == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

fs::path map_file_in(const fs::path &folder, const std::string &name) {
    // The extension is appended to the text, so a dot in the name survives: "a.b" becomes
    // "a.b.map".
    return folder / TextEncoding::path_from(name + ".map", TextEncoding::ansi_code_page);
}

} // namespace

fs::path get_map_path() {
    static KeptFolder folder("halo.map_path", [] { return fs::path(L"maps"); });
    return folder.get();
}

fs::path get_download_map_path() {
    static KeptFolder folder("halo.download_map_path", [] { return Engine::get_path() / L"drovane" / L"maps"; });
    return folder.get();
}

fs::path path_for_tmp(std::uint32_t n) {
    return Engine::get_path() / L"drovane" / L"tmp" / (L"tmp_" + std::to_wstring(n) + L".map");
}

fs::path MapEntry::get_file_path() const {
    fs::path candidate = map_file_in(get_map_path(), name);
    if(entry_exists(candidate)) {
        return candidate;
    }
    // Returned without a check that the file exists, so callers who need one must test for it, as
    // get_map_entry does.
    return map_file_in(get_download_map_path(), name);
}

std::optional<MapEntry> get_map_entry(const char *name) {
    if(name == nullptr || !is_plain_file_name(name)) {
        return std::nullopt;
    }
    char lower[32] = {};
    // At most 31 characters are copied into the zeroed array, so its last byte stays zero and ends
    // the text.
    std::strncpy(lower, name, sizeof(lower) - 1);
    for(char &c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    MapEntry entry{lower, true};
    // The first call for a folder can throw its creation error from here.
    if(!entry_exists(entry.get_file_path())) {
        return std::nullopt;
    }
    for(const char *built_in : built_in_maps) {
        if(same_string_case_insensitive(name, built_in)) {
            entry.multiplayer = false;
        }
    }
    return entry;
}

fs::path path_for_map_local(const char *name) {
    const std::optional<MapEntry> entry = get_map_entry(name);
    if(!entry) {
        throw std::runtime_error("Map not found");
    }
    return entry->get_file_path();
}

bool same_string_case_insensitive(const char *a, const char *b) noexcept {
    // Also makes two null pointers equal; otherwise both must point to zero-terminated texts.
    if(a == b) {
        return true;
    }
    for(;; a++, b++) {
        // The unsigned cast matters because tolower is undefined for negative values other than
        // EOF. A shorter text stops the loop here: "a1" against "a10" compares zero with '0' and
        // gives false.
        if(std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
        if(*a == '\0') {
            return true;
        }
    }
}

} // namespace Vornelt::Features
