// The game's C++ side of its maps: the tag data region, the map list filled from the maps folder, the
// checks of a map file that the loading routine (map_code.S) asks for, and the transcript of each load.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../transcript.hpp"
#include "game.hpp"
#include "game_clock.hpp"
#include "maps.hpp"
#include "records.hpp"
#include "hud.hpp"
#include "renderer.hpp"
#include "sounds.hpp"
#include "textures.hpp"
#include "watchdog.hpp"
#include "widgets.hpp"

namespace {

struct GameMapList {
    const std::uint32_t *first_entry;
    std::uint32_t count;
};

constexpr std::size_t map_header_size = 0x800;

} // namespace

extern "C" {
// map_code.S
extern GameMapList game_map_list;
extern std::uint32_t game_map_list_entry_size;
extern HANDLE game_map_file;
extern HANDLE game_map_file_opening;
extern std::uint32_t game_map_tag_data_offset;
extern std::uint32_t game_map_tag_data_size;
extern const char *game_map_loading_name;
extern char game_map_name[32];
extern std::uint8_t game_map_header[map_header_size];
extern void *game_model_data;
std::uint32_t game_map_list_find(const char *name);
std::uint8_t game_read_map_data(void *buffer, std::uint32_t file_offset, std::uint32_t size);
#ifdef STANDIN_CLIENT
std::uint8_t game_start_multiplayer_game(const char *name);
std::uint8_t game_start_singleplayer_game(const char *name);
#else
std::uint8_t game_start_server_game(const char *name);
#endif

// Called from map_code.S.
const char *standin_format_map_path(char *buffer, std::uint32_t size, const char *format, const char *name);
void standin_map_read_wait();
void standin_map_load_begin();
void standin_map_file_missing();
std::uint8_t standin_map_accept_header(std::uint32_t header_state);
void standin_map_load_failed();
void standin_map_free_model_data();
void standin_map_load_done();
}

namespace {

enum class Edition { custom, retail, demo };

/// The running game's edition, told by its build text as the game itself does.
Edition running_edition() {
    std::string_view build = game_build_text;
    return build == "halod" ? Edition::demo : build == "halor" ? Edition::retail : Edition::custom;
}

std::uint32_t word_at(const std::uint8_t *data, std::size_t offset) {
    return Standin::get<std::uint32_t>(data, offset);
}

std::uint16_t half_at(const std::uint8_t *data, std::size_t offset) {
    return Standin::get<std::uint16_t>(data, offset);
}

constexpr std::uint32_t head_mark = 0x68656164, foot_mark = 0x666F6F74;           // "head", "foot"
constexpr std::uint32_t demo_head_mark = 0x45686564, demo_foot_mark = 0x47666F74; // "Ehed", "Gfot"
constexpr std::uint32_t demo_engine = 6;

/// What the game takes from a map file's header.
struct MapFileFacts {
    std::uint32_t tag_data_offset;
    std::uint32_t tag_data_size;
    std::uint16_t game_type;
    std::uint32_t crc;
};

/// The facts of a header in the layout of the running edition; nothing when its marks are wrong. The
/// demo marks its own maps "Ehed" and "Gfot"; every other header and layout has "head" and "foot".
std::optional<MapFileFacts> read_header(const std::uint8_t *header, Edition edition) {
    if(edition == Edition::demo) {
        bool own = word_at(header, 0x588) == demo_engine;
        if(word_at(header, 0x2C0) != (own ? demo_head_mark : head_mark) ||
           word_at(header, 0x5F0) != (own ? demo_foot_mark : foot_mark)) {
            return std::nullopt;
        }
        return MapFileFacts{word_at(header, 0x5EC), word_at(header, 0x2C4), half_at(header, 0x002),
                            word_at(header, 0x5B0)};
    }
    if(word_at(header, 0x000) != head_mark || word_at(header, 0x7FC) != foot_mark) {
        return std::nullopt;
    }
    return MapFileFacts{word_at(header, 0x010), word_at(header, 0x014), half_at(header, 0x060), word_at(header, 0x064)};
}

// How long each read of map file data takes, in milliseconds.
std::atomic<std::uint32_t> map_read_delay_ms{0};

// Whether the game's main thread is in its map load (the client's game start).
std::atomic<bool> waiting_for_map{false};

// Set once the game can no longer allocate the buffers of its sound and bitmap reads (the loading
// worker reads bitmaps while the main thread runs the scenario).
std::atomic<bool> out_of_map_data_memory{false};

// The header of the loaded map, kept while another map's header is read over it.
std::array<std::uint8_t, map_header_size> header_before_load;

// The map list's names and entries, and the game type of each listed map.
std::deque<std::string> listed_names;
std::vector<std::uint32_t> listed_entries;
std::vector<std::uint16_t> listed_game_types;

void close_opening_file() {
    if(game_map_file_opening != INVALID_HANDLE_VALUE) {
        CloseHandle(game_map_file_opening);
        game_map_file_opening = INVALID_HANDLE_VALUE;
    }
}

/// Refuses the map being loaded: the loaded map stays as it was.
std::uint8_t refuse(const std::string &reason) {
    Standin::transcript_printf("map %s refused: %s", game_map_loading_name, reason.c_str());
    std::memcpy(game_map_header, header_before_load.data(), map_header_size);
    close_opening_file();
    return 0;
}

std::string narrow(const std::wstring &text) {
    int size =
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

std::optional<std::array<std::uint8_t, map_header_size>> read_file_header(const std::wstring &path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if(file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::array<std::uint8_t, map_header_size> header;
    DWORD read = 0;
    bool whole = ReadFile(file, header.data(), map_header_size, &read, nullptr) && read == map_header_size;
    CloseHandle(file);
    return whole ? std::optional(header) : std::nullopt;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

} // namespace

extern "C" const char *standin_format_map_path(char *buffer, std::uint32_t size, const char *format, const char *name) {
    const char *file_name = std::strrchr(name, '\\');
    file_name = file_name != nullptr ? file_name + 1 : name;
    std::snprintf(buffer, size, format, file_name);
    return file_name;
}

extern "C" void standin_map_read_wait() {
    if(std::uint32_t delay = map_read_delay_ms.load(); delay != 0) {
        Standin::pass_game_time(std::chrono::milliseconds(delay));
    }
    Standin::note_progress();
}

extern "C" void standin_map_load_begin() {
    Standin::note_progress();
    Standin::transcript_printf("map load %s", game_map_loading_name);
    std::memcpy(header_before_load.data(), game_map_header, map_header_size);
}

extern "C" void standin_map_file_missing() {
    DWORD error = GetLastError();
    refuse("cannot open maps\\" + std::string(game_map_loading_name) + ".map (error " + std::to_string(error) + ")");
}

extern "C" std::uint8_t standin_map_accept_header(std::uint32_t header_state) {
    if(header_state == 0) {
        return refuse("the file is shorter than a map header");
    }
    Edition edition = running_edition();
    auto facts = read_header(game_map_header, edition);
    // The routine has checked the common layout's marks itself (header_state 2: right).
    if(!facts || (edition != Edition::demo && header_state != 2)) {
        return refuse("bad header marks");
    }
    if(facts->tag_data_size > Standin::tag_data_region_size) {
        return refuse(std::to_string(facts->tag_data_size) + " bytes of tag data do not fit the tag data region of " +
                      std::to_string(Standin::tag_data_region_size) + " bytes");
    }
    LARGE_INTEGER file_size{};
    if(!GetFileSizeEx(game_map_file_opening, &file_size) ||
       std::uint64_t{facts->tag_data_offset} + facts->tag_data_size > static_cast<std::uint64_t>(file_size.QuadPart)) {
        return refuse("its tag data lies beyond the end of the file");
    }
    // From here on this map's file is the loaded map's: its tag data replaces the bitmaps that the
    // textures of the cache were made for.
    Standin::game_empty_texture_cache();
    if(game_map_file != INVALID_HANDLE_VALUE) {
        CloseHandle(game_map_file);
    }
    game_map_file = game_map_file_opening;
    game_map_file_opening = INVALID_HANDLE_VALUE;
    game_map_tag_data_offset = facts->tag_data_offset;
    game_map_tag_data_size = facts->tag_data_size;
    return 1;
}

extern "C" void standin_map_free_model_data() {
    if(game_model_data != nullptr) {
        VirtualFree(game_model_data, 0, MEM_RELEASE);
        game_model_data = nullptr;
    }
}

extern "C" void standin_map_load_failed() {
    Standin::transcript_printf("map %s failed: its data could not be read", game_map_loading_name);
    // The tag data is half overwritten: no map is loaded now.
    std::memset(reinterpret_cast<void *>(Standin::tag_data_address), 0, 0x28);
    Standin::game_free_all_widgets();
    Standin::game_release_sound_samples();
    Standin::game_find_hud_globals();
    std::memset(game_map_header, 0, map_header_size);
    game_map_name[0] = '\0';
    if(game_map_file != INVALID_HANDLE_VALUE) {
        CloseHandle(game_map_file);
        game_map_file = INVALID_HANDLE_VALUE;
    }
    standin_map_free_model_data();
}

extern "C" void standin_map_load_done() {
    // What the game kept of the map before is gone with its tags; it takes the new map's HUD globals.
    Standin::game_free_all_widgets();
    Standin::game_release_sound_samples();
    Standin::game_find_hud_globals();
    std::uint32_t tag_count = word_at(reinterpret_cast<const std::uint8_t *>(Standin::tag_data_address), 0xC);
    Standin::transcript_printf("map %s loaded: %u tags", game_map_name, tag_count);
}

namespace Standin {

bool game_reserve_tag_data() {
    MEMORY_BASIC_INFORMATION region;
    if(VirtualQuery(reinterpret_cast<void *>(tag_data_address), &region, sizeof(region)) == sizeof(region) &&
       region.State == MEM_COMMIT && region.AllocationBase == reinterpret_cast<void *>(tag_data_address) &&
       region.RegionSize >= tag_data_region_size) {
        return true; // reserved already
    }
    return VirtualAlloc(reinterpret_cast<void *>(tag_data_address), tag_data_region_size, MEM_RESERVE | MEM_COMMIT,
                        PAGE_READWRITE) != nullptr;
}

// The game has its tag data region from its start, before a map is loaded (empty then: no tags), in
// every program that is this game: the stand-in itself and the game and plugin tests. Their own
// start asks for it again and stops when the address was taken.
[[maybe_unused]] const bool tag_data_region_at_start = game_reserve_tag_data();

void game_find_maps() {
    Edition edition = running_edition();
    struct Found {
        std::string name;
        MapFileFacts facts;
    };
    std::vector<Found> found;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(L"maps\\*.map", &entry);
    if(search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring file = entry.cFileName;
            // "*.map" also finds longer extensions through their short names.
            if((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || file.size() <= 4 ||
               lower(narrow(file.substr(file.size() - 4))) != ".map") {
                continue;
            }
            std::string name = narrow(file.substr(0, file.size() - 4));
            auto header = read_file_header(L"maps\\" + file);
            auto facts = header ? read_header(header->data(), edition) : std::nullopt;
            if(!facts) {
                transcript_printf("map list: skipped %s (not a map of this edition)", name.c_str());
                continue;
            }
            found.push_back({name, *facts});
        } while(FindNextFileW(search, &entry));
        FindClose(search);
    }
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) { return lower(a.name) < lower(b.name); });

    game_map_list_entry_size = edition == Edition::demo ? 8 : edition == Edition::retail ? 12 : 16;
    std::size_t words = game_map_list_entry_size / 4;
    listed_names.clear();
    listed_game_types.clear();
    listed_entries.assign(found.size() * words, 0);
    std::string names;
    for(std::size_t index = 0; index < found.size(); index++) {
        const std::string &name = listed_names.emplace_back(found[index].name);
        listed_game_types.push_back(found[index].facts.game_type);
        std::uint32_t *words_of_entry = listed_entries.data() + index * words;
        words_of_entry[0] = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(name.c_str()));
        if(edition == Edition::demo) {
            words_of_entry[1] = found[index].facts.game_type;
        }
        else {
            words_of_entry[1] = static_cast<std::uint32_t>(index);
            words_of_entry[2] = found[index].facts.game_type;
            if(edition == Edition::custom) {
                words_of_entry[3] = found[index].facts.crc;
            }
        }
        names += " " + name;
    }
    game_map_list = {listed_entries.data(), static_cast<std::uint32_t>(found.size())};
    transcript_printf("map list: %u maps:%s", static_cast<unsigned>(found.size()), names.c_str());
}

bool game_start_map(const char *name) {
    const WatchedWork load(std::string("map load ") + name);
#ifdef STANDIN_CLIENT
    std::uint32_t index = game_map_list_find(name);
    bool single_player = index < listed_game_types.size() && listed_game_types[index] == 0;
    transcript_printf("game start %s (%s)", name, single_player ? "single player" : "multiplayer");
    // The game shows its loading screen (its first stage, opaque) while the map loads.
    game_show_loading_screen(1, 0xFF);
    waiting_for_map = true;
    const bool loaded = (single_player ? game_start_singleplayer_game(name) : game_start_multiplayer_game(name)) != 0;
    waiting_for_map = false;
    game_show_loading_screen(0, 0xFF);
    return loaded;
#else
    transcript_printf("game start %s (dedicated server)", name);
    return game_start_server_game(name) != 0;
#endif
}

bool game_waiting_for_map() {
    return waiting_for_map;
}

void game_set_map_read_delay(std::uint32_t milliseconds) {
    map_read_delay_ms = milliseconds;
}

bool game_read_loaded_map(void *buffer, std::uint32_t file_offset, std::uint32_t size) {
    return game_read_map_data(buffer, file_offset, size) != 0;
}

void game_run_out_of_memory() {
    out_of_map_data_memory = true;
}

bool game_out_of_memory() {
    return out_of_map_data_memory;
}

const void *game_model_data_buffer() {
    return game_model_data;
}

} // namespace Standin
