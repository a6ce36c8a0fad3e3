// Plays scenarios in the stand-in game with the real vornelt.dll, in a child process, and hands
// back what happened: the exit code, the game's transcript and the framework's files.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace VorneltTest {

enum class Side { client, server };

/// Both builds, for tests that run on each side.
inline constexpr Side both_sides[] = {Side::client, Side::server};

/// How long a game of a test may go without progress in a map load or a scenario step before the watch
/// over games that hang ends it with its report (Standin::watch_for_hangs): a hung game is a quick red.
inline constexpr std::chrono::seconds game_hang_limit{120};

const char *side_name(Side side);

struct StandinRun {
    int exit_code = -1;
    std::string transcript;
    std::string standard_output;          ///< what the game wrote to its standard output and error
    std::filesystem::path game_directory; ///< the folder handed to the game as "-path"

    /// The framework's log file of this run, `vornelt/vornelt.log` in the game directory.
    std::string log() const;

    /// Lines of the transcript that contain `text`.
    std::vector<std::string> transcript_lines_with(const std::string &text) const;
    bool transcript_has(const std::string &text) const { return !transcript_lines_with(text).empty(); }
};

struct StandinOptions {
    Side side = Side::client;
    std::string script;                   ///< the scenario, one command a line
    std::vector<std::wstring> arguments;  ///< further command-line arguments for the game
    std::vector<std::string> maps;        ///< maps written by the build, installed into the maps folder
    std::filesystem::path game_directory; ///< empty: a fresh folder for the running test
    bool keep_game_directory = false;     ///< reuse the folder's contents (a second run)
};

/// The folder of the test executables, the stand-in and vornelt.dll.
std::filesystem::path binary_directory();

/// A fresh, empty folder for the running test (named after it), below the build's test-runs folder.
std::filesystem::path fresh_test_directory(const std::string &suffix = {});

/// Runs the stand-in game, watched for hangs (`--watchdog`, game_hang_limit); its working directory is the
/// game directory.
StandinRun run_standin(const StandinOptions &options);

/// Writes `text` into the file `relative` of the framework's folder `vornelt` in a game directory (such
/// as "plugins/probe.lua" or "config/settings.json"), creating the folders on the way.
void write_framework_file(const std::filesystem::path &game_directory, const std::filesystem::path &relative,
                          const std::string &text);

/// Reads a whole file; empty when it does not exist.
std::string read_text_file(const std::filesystem::path &path);

/// The lines of a text, without their line ends (LF or CR LF).
std::vector<std::string> lines_of(const std::string &text);

/// The lines of a logger's file without their time stamps ("INFO [Vornelt] ..."); empty when there is
/// no file.
std::vector<std::string> log_file_lines(const std::filesystem::path &path);

} // namespace VorneltTest
