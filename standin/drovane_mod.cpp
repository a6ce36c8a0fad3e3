/*
 * Binds an optional library to the game: install_drovane looks up its exports and starts it with a
 * table of game functions, and the later calls pass ticks, map loads and the game's end on to it.
 * The looked-up pointers are null until the library has loaded with its start function, so those
 * calls do nothing before that. An export other than drovane_start may be missing, as each pointer
 * is tested before use.
 */
#include "drovane_mod.hpp"

#include <windows.h>

#include <cstdarg>

#include "drovane/drovane_host.hpp"
#include "game/entries.hpp"
#include "game/game.hpp"
#include "transcript.hpp"

namespace Standin {

namespace {

DrovaneGameTick game_tick = nullptr;
DrovaneMapLoaded map_loaded = nullptr;
DrovaneStop stop = nullptr;
std::wstring game_directory_text;

void print_to_console(const GameColor *color, const char *format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    standin_console_vprint(color, format, arguments);
    va_end(arguments);
}

void console_print(const char *text, float alpha, float red, float green, float blue) {
    const GameColor color{alpha, red, green, blue};
    // The text goes in as an argument, so a percent sign in it is printed and not read as a
    // format.
    print_to_console(&color, "%s", text);
}

void execute_console_line(const char *line) {
    game_console_type(line);
    game_console_execute_input();
}

std::uint32_t tick_count() {
    return game_tick_count();
}

// Initialised by position, so the order must match DrovaneHost; the null directory is filled in
// before the start.
DrovaneHost host{console_print, execute_console_line, tick_count, nullptr, standin_enter_rotated};

template <typename Function>
Function entry(HMODULE library, const char *name) {
    return reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(library, name)));
}

} // namespace

bool install_drovane(const std::wstring &folder, const std::wstring &game_directory) {
    HMODULE library = LoadLibraryW((folder + L"drovane.dll").c_str());
    auto start = library != nullptr ? entry<DrovaneStart>(library, "drovane_start") : nullptr;
    if(start == nullptr) {
        transcript_printf("failed to load drovane.dll: error %lu", GetLastError());
        return false;
    }
    game_tick = entry<DrovaneGameTick>(library, "drovane_game_tick");
    map_loaded = entry<DrovaneMapLoaded>(library, "drovane_map_loaded");
    stop = entry<DrovaneStop>(library, "drovane_stop");
    transcript_line("drovane.dll loaded");
    game_directory_text = game_directory;
    // Points into the static copy, which outlives the caller's string.
    host.game_directory = game_directory_text.c_str();
    start(&host);
    return true;
}

void drovane_game_tick() {
    if(game_tick != nullptr) {
        game_tick();
    }
}

void drovane_map_loaded(const std::string &map_name) {
    if(map_loaded != nullptr) {
        map_loaded(map_name.c_str());
    }
}

void stop_drovane() {
    if(stop != nullptr) {
        stop();
    }
}

} // namespace Standin
