// What the in-process game tests share: the framework started in the test's own game, its log and
// the game's transcript, and the game driven as a player would.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <vornelt/event/event.hpp>
#include <vornelt/side.hpp>

#include "core/initialize.hpp"
#include "features/loading_screen.hpp"
#include "game/game.hpp"
#include "game/maps.hpp"
#include "game/watchdog.hpp"
#include "map_files.hpp"
#include "standin_runner.hpp"
#include "transcript.hpp"

namespace VorneltTest {

inline const std::filesystem::path game_directory = VORNELT_TEST_GAME_DIRECTORY;

/// Whether the framework started in the game client (rather than the dedicated server).
inline bool on_client() {
    return Vornelt::get_vornelt_side() == 0;
}

/// Whether the test's game is the client build (the other is the dedicated server).
#ifdef STANDIN_CLIENT
inline constexpr bool game_is_client = true;
#else
inline constexpr bool game_is_client = false;
#endif

/// The GoogleTest case that runs, for the report of a game that hangs.
inline std::string running_test_case() {
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    if(const testing::TestInfo *test = unit.current_test_info()) {
        return std::string(test->test_suite_name()) + "." + test->name();
    }
    if(const testing::TestSuite *suite = unit.current_test_suite()) {
        return std::string(suite->name()) + ", as its suite is set up";
    }
    return "none";
}

/// The framework's flags for that report.
inline std::string framework_flags() {
    return std::string("the framework's map load done flag ") + (Vornelt::Features::map_load_thread_done() ? "1" : "0");
}

/// A map load of the game that makes no progress for game_hang_limit ends the test's process, naming the
/// running case.
inline void watch_the_game_for_hangs() {
    Standin::watch_for_hangs(game_hang_limit, running_test_case, framework_flags);
}

/// Empties the game directory, sends the transcript to a file in it and starts the framework.
inline void start_framework_in_game() {
    std::filesystem::remove_all(game_directory);
    std::filesystem::create_directories(game_directory / "vornelt");
    Standin::open_transcript((game_directory / "transcript.txt").c_str());
    watch_the_game_for_hangs();
    Vornelt::initialize();
}

/// Starts the game as the stand-in's own start does, with the named maps in its maps folder and the game
/// directory (or a folder of its own) as its current directory: its tag data region and its map list,
/// then the framework, whose main settings file holds `settings` when it is not empty. `prepare` runs
/// once the maps are in place, before the game starts (to put plugins, the sibling mod's settings or
/// fonts in place, say). What the game directory holds already stays (what a test's build step put there).
inline void start_framework_in_prepared_game(const std::vector<std::string> &maps, std::string_view settings = {},
                                             const std::function<void()> &prepare = {},
                                             const std::filesystem::path &working_directory = game_directory) {
    std::filesystem::create_directories(game_directory / "vornelt");
    if(!settings.empty()) {
        write_framework_file(game_directory, "config/settings.json", std::string(settings));
    }
    std::filesystem::create_directories(working_directory);
    install_maps(working_directory, maps);
    if(prepare) {
        prepare();
    }
    if(!SetCurrentDirectoryW(working_directory.c_str()) || !Standin::game_reserve_tag_data()) {
        throw std::runtime_error("the game could not start");
    }
    Standin::open_transcript((game_directory / "transcript.txt").c_str());
    watch_the_game_for_hangs();
    Standin::game_find_maps();
    Vornelt::initialize();
}

/// The same in an emptied game directory.
inline void start_framework_in_game_with_maps(const std::vector<std::string> &maps, std::string_view settings = {},
                                              const std::function<void()> &prepare = {},
                                              const std::filesystem::path &working_directory = game_directory) {
    std::filesystem::remove_all(game_directory);
    start_framework_in_prepared_game(maps, settings, prepare, working_directory);
}

/// A listener of event type T for as long as it lives.
template <typename T>
class ScopedListener {
public:
    explicit ScopedListener(std::function<void(T &)> function,
                            Vornelt::Event::EventPriority priority = Vornelt::Event::EVENT_PRIORITY_DEFAULT)
        : handle(Vornelt::Event::EventHandler<T>::add_listener(std::move(function), priority)) {}
    ~ScopedListener() { Vornelt::Event::EventHandler<T>::remove_listener(handle); }
    ScopedListener(const ScopedListener &) = delete;
    ScopedListener &operator=(const ScopedListener &) = delete;

private:
    std::uint32_t handle;
};

/// The framework's log file, its line ends as "\n".
inline std::string game_log() {
    std::string log = read_text_file(game_directory / "vornelt" / "vornelt.log");
    std::erase(log, '\r');
    return log;
}

inline std::string game_transcript() {
    return read_text_file(game_directory / "transcript.txt");
}

/// The transcript's lines written since the previous call (the first call: every line so far).
inline std::vector<std::string> new_transcript_lines() {
    static std::size_t seen = 0;
    const std::string transcript = game_transcript();
    std::vector<std::string> lines = lines_of(transcript.substr(std::min(seen, transcript.size())));
    seen = transcript.size();
    return lines;
}

/// Writes `bytes` over the game's code at `site`.
inline void patch_game_code(void *site, const void *bytes, std::size_t count) {
    DWORD protection = 0;
    VirtualProtect(site, count, PAGE_EXECUTE_READWRITE, &protection);
    std::memcpy(site, bytes, count);
    VirtualProtect(site, count, protection, &protection);
    FlushInstructionCache(GetCurrentProcess(), site, count);
}

/// How often `what` occurs in `text`.
inline std::size_t occurrences(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    for(std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

/// Types a line into the game's console and presses Enter.
inline void enter_console_line(const char *line) {
    Standin::game_console_type(line);
    game_console_execute_input();
}

/// Types a text into the game's console and presses Tab.
inline void press_tab(const char *text) {
    Standin::game_console_type(text);
    game_console_complete_input();
}

} // namespace VorneltTest
