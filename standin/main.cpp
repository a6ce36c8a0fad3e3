// The stand-in game: a miniature of the game process that the framework is loaded into.
//
//   standin-client.exe [-path DIR] [--script FILE] [--transcript FILE] [--edition TEXT]
//                      [--break-signature NAME]... [--premod SITE]... [--zelk-loader] [--drovane]
//                      [--manual-clock] [--watchdog SECONDS]
//
// It reserves the game's tag data region, records message boxes, sets itself up (its folder, the
// build text of its edition, "halom" unless --edition gives another, and the list of the maps in its
// maps folder), breaks the signature rows it is asked to break, lets other mods patch it (their jumps
// at the sites of --premod, the server extension's console loader with --zelk-loader), loads
// vornelt.dll from its own folder (the way the game loads it), then the sibling mod Drovane when it is
// installed (--drovane), sets up the client's window and Direct3D 9 device, and then plays the
// scenario script. With --manual-clock the game's clock moves only with the game's own time (the
// scenario's ticks and frames, slow map reads; game/game_clock.hpp). With --watchdog a scenario step or
// map load that makes no progress for SECONDS ends it with exit code 5, after a report of where it hung
// (game/watchdog.hpp). A crash ends it at once with the exception's code, after the line "crash: ..."
// (crash/crash_report.hpp) in its transcript and its standard error. A scenario played to its end ends
// the game in order (its device released, its threads ended) after the transcript's last line "game ends
// with code N".
#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "crash/crash_report.hpp"
#include "drovane_mod.hpp"
#include "game/entries.hpp"
#include "game/game.hpp"
#include "game/game_clock.hpp"
#include "game/maps.hpp"
#include "game/mods.hpp"
#include "game/renderer.hpp"
#include "game/watchdog.hpp"
#include "message_box_recorder.hpp"
#include "scenario.hpp"
#include "signature_breaker.hpp"
#include "transcript.hpp"

namespace {

enum ExitCode : int {
    exit_bad_usage = 2,
    exit_framework_not_loaded = 3,
    exit_no_tag_data_region = 4,
};

struct Options {
    std::optional<std::wstring> script;
    std::optional<std::wstring> transcript;
    std::optional<std::string> edition;
    std::vector<std::string> broken_signatures;
    std::vector<std::string> premods;
    bool zelk_loader = false;
    bool drovane = false;
    bool manual_clock = false;
    std::optional<std::chrono::seconds> watchdog;
    std::wstring game_directory; ///< "-path", else the working directory
};

/// A command-line text in the given code page.
std::string narrow(const std::wstring &text, UINT code_page) {
    int size =
        WideCharToMultiByte(code_page, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if(size > 0) {
        WideCharToMultiByte(code_page, 0, text.c_str(), static_cast<int>(text.size()), result.data(), size, nullptr,
                            nullptr);
    }
    return result;
}

std::optional<Options> parse_options() {
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if(arguments == nullptr) {
        return std::nullopt;
    }
    Options options;
    bool ok = true;
    for(int i = 1; i < count && ok; i++) {
        std::wstring argument = arguments[i];
        bool has_value = i + 1 < count;
        if(argument == L"--script" && has_value) {
            options.script = arguments[++i];
        }
        else if(argument == L"--transcript" && has_value) {
            options.transcript = arguments[++i];
        }
        else if(argument == L"--edition" && has_value) {
            options.edition = narrow(arguments[++i], CP_ACP);
            if(options.edition->size() >= Standin::game_build_text_size) {
                std::fwprintf(stderr, L"the edition text is longer than %u characters\n",
                              static_cast<unsigned>(Standin::game_build_text_size - 1));
                ok = false;
            }
        }
        else if(argument == L"--break-signature" && has_value) {
            options.broken_signatures.push_back(narrow(arguments[++i], CP_UTF8));
        }
        else if(argument == L"--premod" && has_value) {
            options.premods.push_back(narrow(arguments[++i], CP_UTF8));
        }
        else if(argument == L"--zelk-loader") {
            options.zelk_loader = true;
        }
        else if(argument == L"--drovane") {
            options.drovane = true;
        }
        else if(argument == L"--manual-clock") {
            options.manual_clock = true;
        }
        else if(argument == L"--watchdog" && has_value) {
            wchar_t *end = nullptr;
            const unsigned long seconds = std::wcstoul(arguments[++i], &end, 10);
            if(end == nullptr || *end != L'\0' || seconds == 0 || seconds > 86400) {
                std::fwprintf(stderr, L"--watchdog takes a number of seconds from 1 to 86400\n");
                ok = false;
            }
            options.watchdog = std::chrono::seconds(seconds);
        }
        else if(argument == L"-path" && has_value) {
            options.game_directory = arguments[++i]; // the framework reads it itself
        }
        else {
            std::fwprintf(stderr, L"unknown or incomplete option: %ls\n", argument.c_str());
            ok = false;
        }
    }
    LocalFree(arguments);
    return ok ? std::optional(options) : std::nullopt;
}

std::wstring own_folder() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = 0;
    while((length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()))) == path.size()) {
        path.resize(path.size() * 2);
    }
    path.resize(length);
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

std::optional<std::string> read_file(const std::wstring &path) {
    std::ifstream file(path.c_str(), std::ios::binary);
    if(!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
}

/// A crash of the game (or of anything loaded into it) ends the process at once, with the exception's
/// code, after a line that says where it happened in its standard error and its transcript.
void report_crash(const std::string &description) {
    const std::string line = "crash: " + description;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    Standin::transcript_line(line);
}

} // namespace

int main() {
    Standin::end_crashes_with_a_report(report_crash);
    auto options = parse_options();
    if(!options) {
        return exit_bad_usage;
    }
    if(!Standin::open_transcript(options->transcript ? options->transcript->c_str() : nullptr)) {
        return exit_bad_usage;
    }

    if(!Standin::game_reserve_tag_data()) {
        Standin::transcript_printf("tag data region unavailable: error %lu", GetLastError());
        return exit_no_tag_data_region;
    }
    if(!Standin::install_message_box_recorder()) {
        Standin::transcript_line("message box recorder not installed");
    }

    std::vector<Standin::ScenarioLine> script;
    if(options->script) {
        auto text = read_file(*options->script);
        if(!text) {
            Standin::transcript_line("script error: cannot read the script");
            return exit_bad_usage;
        }
        script = Standin::parse_scenario(*text);
    }

    if(options->watchdog) {
        Standin::watch_for_hangs(*options->watchdog);
    }
    if(options->manual_clock) {
        try {
            Standin::set_manual_clock(true);
        }
        catch(const std::exception &error) {
            Standin::transcript_printf("the game's clock cannot be moved by hand: %s", error.what());
            return exit_bad_usage;
        }
    }
    if(options->edition) {
        std::memcpy(game_build_text, options->edition->c_str(), options->edition->size() + 1);
    }
    game_set_up();
    Standin::game_find_maps();
    for(const auto &name : options->broken_signatures) {
        if(!Standin::break_signature(name)) {
            return exit_bad_usage;
        }
    }
    for(const auto &site : options->premods) {
        if(!Standin::apply_premod(site)) {
            return exit_bad_usage;
        }
    }
    if(options->zelk_loader) {
        Standin::install_zelk_loader();
    }

    // The framework starts as its library is loaded, entered as the game enters it.
    std::wstring framework = own_folder() + L"vornelt.dll";
    std::uint32_t framework_loading = 0;
    if(Standin::enter_rotated(framework_loading, reinterpret_cast<const void *>(&LoadLibraryW),
                              reinterpret_cast<std::uintptr_t>(framework.c_str())) == 0) {
        Standin::transcript_printf("failed to load vornelt.dll: error %lu", GetLastError());
        return exit_framework_not_loaded;
    }
    Standin::transcript_line("vornelt.dll loaded");
    if(options->drovane &&
       !Standin::install_drovane(own_folder(),
                                 options->game_directory.empty() ? std::wstring(L".") : options->game_directory)) {
        return exit_framework_not_loaded;
    }
#ifdef STANDIN_CLIENT
    // As the game does, the client sets up its window and device once the framework is in place, so
    // that the framework's hooks of the device's creation apply.
    Standin::start_renderer();
#endif

    int code = Standin::run_scenario(script);
    // An orderly end: the sibling mod, the device and the game's own threads are done before the process
    // ends. Under Wine the process's libraries are torn down after its threads have been ended, and the
    // server kills a process that takes longer than half a second over that: what is left to do then must
    // be little, however busy the machine.
    Standin::stop_drovane();
    Standin::stop_renderer();
    Standin::end_the_watch();
    Standin::transcript_line(Standin::entries_by_alignment_line());
    Standin::transcript_printf("game ends with code %d", code);
    Standin::close_transcript();
    return code;
}
