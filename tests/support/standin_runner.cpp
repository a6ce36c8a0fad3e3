#include "standin_runner.hpp"

#include "child_process.hpp"
#include "map_files.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace VorneltTest {

namespace {

// Binary mode keeps "\n" as one byte, where Windows text mode would write CR LF. The parent folder
// must exist already.
void write_text_file(const std::filesystem::path &path, const std::string &text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

} // namespace

const char *side_name(Side side) {
    return side == Side::client ? "client" : "server";
}

std::string StandinRun::log() const {
    return read_text_file(game_directory / "vornelt" / "vornelt.log");
}

std::vector<std::string> StandinRun::transcript_lines_with(const std::string &text) const {
    std::vector<std::string> lines;
    std::istringstream stream(transcript);
    for(std::string line; std::getline(stream, line);) {
        if(line.find(text) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

std::filesystem::path binary_directory() {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // The returned length leaves out the terminator, so this cuts the unused zeros that would
    // otherwise stay in the path.
    path.resize(length);
    return std::filesystem::path(path).parent_path();
}

std::filesystem::path fresh_test_directory(const std::string &suffix) {
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside-a-test";
    // Parameterized tests have slashes in their names, which would become nested folders:
    // "Sides/Run.Starts/0" turns into "Sides_Run.Starts_0".
    for(char &c : name) {
        if(c == '/' || c == '\\' || c == ':' || c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') {
            c = '_';
        }
    }
    auto directory = binary_directory().parent_path() / "test-runs" / (name + suffix);
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    return directory;
}

void write_framework_file(const std::filesystem::path &game_directory, const std::filesystem::path &relative,
                          const std::string &text) {
    const auto path = game_directory / "vornelt" / relative;
    std::filesystem::create_directories(path.parent_path());
    write_text_file(path, text);
}

std::string read_text_file(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for(std::string line; std::getline(stream, line);) {
        if(!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> log_file_lines(const std::filesystem::path &path) {
    std::vector<std::string> lines;
    for(auto &line : lines_of(read_text_file(path))) {
        // For "D T INFO x" the second space is at 3, and "INFO x" is kept. A line without a space
        // gives npos, which the + 1 wraps to 0, so the second search fails too and the line stays
        // whole.
        auto level = line.find(' ', line.find(' ') + 1); // after the date and the time
        lines.push_back(level == std::string::npos ? line : line.substr(level + 1));
    }
    return lines;
}

StandinRun run_standin(const StandinOptions &options) {
    StandinRun run;
    run.game_directory = options.game_directory.empty() ? fresh_test_directory() : options.game_directory;
    // A folder from fresh_test_directory is empty already; one that the caller names is emptied
    // here unless its contents are to be reused.
    if(!options.keep_game_directory && !options.game_directory.empty()) {
        std::filesystem::remove_all(run.game_directory);
    }
    std::filesystem::create_directories(run.game_directory);
    install_maps(run.game_directory, options.maps);

    auto script = run.game_directory / "scenario.txt";
    auto transcript = run.game_directory / "transcript.txt";
    write_text_file(script, options.script);
    // In a reused folder the last run's transcript would otherwise pass for this run's if the game
    // ended before writing one.
    std::filesystem::remove(transcript);

    auto executable = binary_directory() / (options.side == Side::client ? "standin-client.exe" : "standin-server.exe");
    std::vector<std::wstring> arguments = {
        L"-path",        run.game_directory.wstring(), L"--script",   script.wstring(),
        L"--transcript", transcript.wstring(),         L"--watchdog", std::to_wstring(game_hang_limit.count())};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());

    auto output = run.game_directory / "output.txt";
    // wait() comes before the reads below, since the game is still writing these files while it
    // runs.
    run.exit_code = ChildProcess(executable, arguments, run.game_directory, output).wait();
    run.transcript = read_text_file(transcript);
    run.standard_output = read_text_file(output);
    return run;
}

} // namespace VorneltTest
