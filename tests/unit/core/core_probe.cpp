// A small program that runs one core service in a process of its own, for paths that end the process.
//
//   core_probe --transcript FILE ini-file PATH            reads an ini file
//   core_probe --transcript FILE ini-long|ini-float|ini-size PATH KEY
//   core_probe --transcript FILE game-directory [ARGS...]  writes the game directory to result.txt (UTF-8)
//   core_probe --transcript FILE console-host              writes "console" or "windows" to result.txt
//   core_probe --transcript FILE gamepad-config [ARGS...]  writes "profile", "none" or the error to result.txt
//
// core_probe_gui is the same program built for the Windows GUI subsystem, as the game client is.
//
// Message boxes go into the transcript. The exit code is 0 when the service returned.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include <vornelt/config.hpp>
#include <vornelt/engine/core.hpp>
#include <vornelt/ini.hpp>

#include "core/console_host.hpp"
#include "core/text_encoding.hpp"
#include "message_box_recorder.hpp"
#include "transcript.hpp"

namespace {

constexpr int exit_usage = 2;

int read_ini(const std::string &mode, const char *path, const char *key) {
    Vornelt::Config::Ini ini(path);
    if(mode == "ini-long") {
        ini.get_value_long(key);
    }
    else if(mode == "ini-float") {
        ini.get_value_float(key);
    }
    else if(mode == "ini-size") {
        ini.get_value_size(key);
    }
    return 0;
}

int write_game_directory() {
    std::ofstream result("result.txt", std::ios::binary);
    try {
        bool complete = true;
        result << Vornelt::TextEncoding::encode(Vornelt::Engine::get_path().wstring(),
                                                Vornelt::TextEncoding::utf8_code_page, '?', complete);
    }
    catch(const std::exception &error) {
        result << "error: " << error.what();
    }
    return 0;
}

int write_gamepad_config() {
    std::ofstream result("result.txt", std::ios::binary);
    try {
        result << (Vornelt::Config::get_gamepad_config() ? "profile" : "none");
    }
    catch(const std::exception &error) {
        result << "error: " << error.what();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if(argc < 4 || std::string(argv[1]) != "--transcript") {
        return exit_usage;
    }
    std::wstring transcript = Vornelt::TextEncoding::path_from(argv[2], Vornelt::TextEncoding::ansi_code_page);
    if(!Standin::open_transcript(transcript.c_str()) || !Standin::install_message_box_recorder()) {
        return exit_usage;
    }
    std::string mode = argv[3];
    if(mode == "game-directory") {
        return write_game_directory();
    }
    if(mode == "gamepad-config") {
        return write_gamepad_config();
    }
    if(mode == "console-host") {
        std::ofstream("result.txt", std::ios::binary) << (Vornelt::is_console_host() ? "console" : "windows");
        return 0;
    }
    if(mode.starts_with("ini-") && argc >= 5) {
        return read_ini(mode, argv[4], argc >= 6 ? argv[5] : "");
    }
    return exit_usage;
}
