// The logger: what each output receives, byte for byte, and the rules that decide which outputs run.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <vornelt/logger.hpp>
#include <vornelt/plugins/dll_plugin.hpp>

#include "core/side.hpp"
#include "engine/console_sink.hpp"
#include "fake_dll_plugin.hpp"
#include "plugins/plugin_list.hpp"
#include "standin_runner.hpp"
#include "stdout_capture.hpp"

using namespace Vornelt;
using namespace VorneltTest;
using LogLevel = Logger::LogLevel;

namespace {

// One line as the game console received it, copied so that it can be checked after the call.
struct ConsoleLine {
    std::string text;
    Engine::ColorARGB color;
};

// Guards the list while loggers on several threads record into it. The tests read it without the
// lock, which holds only because they join their threads first.
std::mutex console_mutex;
std::vector<ConsoleLine> console_lines;

// Takes the place of the game console sink. It is noexcept, so an exception in here would end the
// process.
void record_console_line(const std::string &text, const Engine::ColorARGB &color) noexcept {
    std::lock_guard lock(console_mutex);
    console_lines.push_back({text, color});
}

// Each test sees the game console through the recorder, on the client, and puts things back afterwards.
class LoggerTest : public testing::Test {
protected:
    // The previous sink is kept for TearDown. The capture starts last because its file lies in
    // directory_, which has to be created first.
    void SetUp() override {
        previous_sink_ = Engine::set_console_sink(record_console_line);
        console_lines.clear();
        set_vornelt_side(side_client);
        directory_ = fresh_test_directory();
        capture_ = std::make_unique<StdoutCapture>(directory_ / "stdout.txt");
    }
    // The capture is finished before printf, so that a failed test's output is shown and not
    // captured again. A test may have called console_output already, so finish must bear a second
    // call. The side is put back because it is global and one test changes it.
    void TearDown() override {
        std::string output = capture_->finish();
        if(HasFailure()) {
            std::printf("standard output of the test:\n%s\n", output.c_str());
        }
        capture_.reset();
        Engine::set_console_sink(previous_sink_);
        set_vornelt_side(side_client);
    }

    // Finishes the capture, so a test calls it after its last log line.
    std::string console_output() { return capture_->finish(); }

    std::filesystem::path directory_;
    std::unique_ptr<StdoutCapture> capture_;

private:
    Engine::ConsoleSink previous_sink_ = nullptr;
};

// Console and file lines carry the time; tests compare the rest exactly.
std::string without_times(std::string text) {
    // The pattern with the date has to run first. The other way round, "2026-01-02 03:04:05" would
    // become "2026-01-02 TIME", and the date would be left in the text.
    static const std::regex date_time(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
    static const std::regex time(R"(\d\d:\d\d:\d\d)");
    text = std::regex_replace(text, date_time, "DATE TIME");
    return std::regex_replace(text, time, "TIME");
}

// Maps a level to the logger's member stream; fatal is reached through the default branch.
Logger::LoggerStream &stream_of(Logger &log, LogLevel level) {
    switch(level) {
    case LogLevel::debug:
        return log.debug;
    case LogLevel::info:
        return log.info;
    case LogLevel::warning:
        return log.warning;
    case LogLevel::error:
        return log.error;
    default:
        return log.fatal;
    }
}

// What one level looks like on each output: coloured text on the console, the plain name in the
// file, and only a colour in the game.
struct LevelCase {
    LogLevel level;
    const char *console_level; // the level's name as the console shows it
    const char *file_level;
    Engine::ColorARGB ingame_color;
};

// The first test logs in the order of this table, so row i also describes the i-th line recorded
// in the game console.
const LevelCase level_cases[] = {
    {LogLevel::debug, "\x1b[38;2;211;211;211mDEBUG\x1b[0m", "DEBUG", {0.65F, 1.0F, 1.0F, 1.0F}},
    {LogLevel::info, "\x1b[38;2;032;178;170mINFO\x1b[0m", "INFO", {1.0F, 1.0F, 1.0F, 1.0F}},
    {LogLevel::warning, "\x1b[38;2;255;255;000mWARN\x1b[0m", "WARN", {1.0F, 1.0F, 1.0F, 0.125F}},
    {LogLevel::error, "\x1b[38;2;255;000;000mERROR\x1b[0m", "ERROR", {1.0F, 1.0F, 0.25F, 0.25F}},
    {LogLevel::fatal, "\x1b[1m\x1b[38;2;255;000;000mFATAL\x1b[0m", "FATAL", {1.0F, 1.0F, 0.35F, 0.35F}},
};

// Compares the four floats exactly, without a tolerance, so expected colours must be written with
// the very values the logger uses.
MATCHER_P(IsColor, expected, "") {
    return arg.alpha == expected.alpha && arg.red == expected.red && arg.green == expected.green &&
           arg.blue == expected.blue;
}

} // namespace

// The same message takes three forms: the console line starts with a carriage return and has
// colours, the file line is plain and ends in CR LF, and the game line has neither time nor level.
TEST_F(LoggerTest, EachLevelWritesItsLineToEveryOutput) {
    Logger log("Tester");
    log.set_file_impl(get_vornelt_module(), directory_ / "tester.log", false);
    for(const auto &level : level_cases) {
        // std::hex turns 255 into ff. Every level has a stream of its own, so the setting does not
        // reach the next level's 42, which stays decimal.
        stream_of(log, level.level) << "count " << 42 << ' ' << std::hex << 255 << Logger::endl;
    }

    std::string expected_console, expected_file;
    for(const auto &level : level_cases) {
        expected_console += std::string("\r\x1b[38;2;173;216;230mTIME\x1b[0m ") + level.console_level +
                            " [\x1b[38;2;255;255;255mTester\x1b[0m] \x1b[38;2;255;255;255mcount 42 ff\x1b[0m\n";
        expected_file += std::string("DATE TIME ") + level.file_level + " [Tester] count 42 ff\r\n";
    }
    EXPECT_EQ(without_times(console_output()), expected_console);
    EXPECT_EQ(without_times(read_text_file(directory_ / "tester.log")), expected_file);

    // Must hold before the loop, which uses the same index for level_cases.
    ASSERT_EQ(console_lines.size(), std::size(level_cases));
    for(std::size_t i = 0; i < console_lines.size(); i++) {
        EXPECT_EQ(console_lines[i].text, "[Tester] count 42 ff\n");
        EXPECT_THAT(console_lines[i].color, IsColor(level_cases[i].ingame_color)) << i;
    }
}

// The formatted call fills in its braces, so 99.5 with one decimal gives "99.5%". The ready line
// is printed as it is, with %s and {} untouched.
TEST_F(LoggerTest, FormattedAndReadyLinesAndTheMainLogger) {
    logger.info.logger_stream_print_formatted("{} maps, {:.1f}%: {}", 3, 99.5, "done");
    logger.warning.logger_stream_print_line("printf %s stays literal {}");
    ASSERT_EQ(console_lines.size(), 2U);
    EXPECT_EQ(console_lines[0].text, "[Vornelt] 3 maps, 99.5%: done\n");
    EXPECT_EQ(console_lines[1].text, "[Vornelt] printf %s stays literal {}\n");
    EXPECT_EQ(logger.name(), "Vornelt");
}

TEST_F(LoggerTest, ALevelOutsideTheFiveIsPrintedWhiteInGame) {
    Logger log("Tester");
    // This stream is not one of the logger's own, but it is tied to log by the pointer and so
    // writes through its outputs. 7 matches no level, which leads to the white fallback.
    Logger::LoggerStream odd(static_cast<LogLevel>(7), "ODD", {}, &log);
    odd << "strange" << Logger::endl;
    ASSERT_EQ(console_lines.size(), 1U);
    EXPECT_THAT(console_lines[0].color, IsColor(Engine::ColorARGB{1.0F, 1.0F, 1.0F, 1.0F}));
}

// Muting counts at the moment a line is ended: the first line goes to file and console only, and
// the one after unmuting goes everywhere.
TEST_F(LoggerTest, MutingInGameKeepsTheOtherOutputs) {
    Logger log("Tester");
    log.set_file_impl(get_vornelt_module(), directory_ / "muted.log", false);
    EXPECT_FALSE(log.mute_ingame());
    log.mute_ingame(true);
    EXPECT_TRUE(log.mute_ingame());
    log.info << "only outside the game" << Logger::endl;
    log.mute_ingame(false);
    log.info << "everywhere" << Logger::endl;

    ASSERT_EQ(console_lines.size(), 1U);
    EXPECT_EQ(console_lines[0].text, "[Tester] everywhere\n");
    EXPECT_EQ(without_times(read_text_file(directory_ / "muted.log")),
              "DATE TIME INFO [Tester] only outside the game\r\nDATE TIME INFO [Tester] everywhere\r\n");
    EXPECT_THAT(console_output(), testing::HasSubstr("only outside the game"));
}

// A muted line has to be discarded, not just held back. If its text stayed in the debug stream,
// the last line would read "hiddenshown".
TEST_F(LoggerTest, AMutedDebugLineReachesNoOutputAndTheNextLineStartsEmpty) {
    Logger log("Tester");
    log.set_file_impl(get_vornelt_module(), directory_ / "debug.log", false);
    log.mute_debug(true);
    EXPECT_TRUE(log.mute_debug());
    log.debug << "hidden" << Logger::endl;
    log.info << "info still shows" << Logger::endl;
    log.mute_debug(false);
    log.debug << "shown" << Logger::endl;

    ASSERT_EQ(console_lines.size(), 2U);
    EXPECT_EQ(console_lines[0].text, "[Tester] info still shows\n");
    EXPECT_EQ(console_lines[1].text, "[Tester] shown\n");
    std::string file = read_text_file(directory_ / "debug.log");
    std::string console = console_output();
    EXPECT_THAT(file, testing::Not(testing::HasSubstr("hidden")));
    EXPECT_THAT(console, testing::Not(testing::HasSubstr("hidden")));
    EXPECT_THAT(file, testing::HasSubstr("DEBUG [Tester] shown\r\n"));
}

// Both ways of writing nothing give one line feed each on the console, without time or name. The
// file and the game console get nothing.
TEST_F(LoggerTest, AnEmptyLineIsABareLineBreakOnTheConsoleOnly) {
    Logger log("Tester");
    log.set_file_impl(get_vornelt_module(), directory_ / "empty.log", false);
    log.info << Logger::endl;
    log.info.logger_stream_print_line("");
    EXPECT_EQ(console_output(), "\n\n");
    EXPECT_TRUE(console_lines.empty());
    EXPECT_EQ(read_text_file(directory_ / "empty.log"), "");
}

// The side decides whether the game console is used. On a server the line still goes to standard
// output.
TEST_F(LoggerTest, OnTheDedicatedServerTheGameConsoleIsNeverAddressed) {
    set_vornelt_side(side_dedicated_server);
    Logger log("Tester");
    log.error << "server line" << Logger::endl;
    EXPECT_TRUE(console_lines.empty());
    EXPECT_THAT(console_output(), testing::HasSubstr("server line"));
}

TEST_F(LoggerTest, TruncatingOrAppendingTheFile) {
    // The name has a blank and a character that code page 1252 lacks, so the file opens only
    // through a wide path.
    auto path = directory_ / L"mode \u00e9\u6f22.log";
    for(bool append : {false, true}) {
        // Restores the old content for each round. The logger of the previous round has gone out
        // of scope by then.
        std::ofstream(path, std::ios::binary) << "old line\r\n";
        Logger log("Tester");
        log.set_file_impl(get_vornelt_module(), path, append);
        log.info << "new line" << Logger::endl;
        std::string expected = std::string(append ? "old line\r\n" : "") + "DATE TIME INFO [Tester] new line\r\n";
        // Reads the file while the logger still has it open, so a line must have reached the file
        // by the time endl returns.
        EXPECT_EQ(without_times(read_text_file(path)), expected) << "append " << append;
    }
}

// A logger writes to one file at a time. The line "two" must not appear in the first file, and the
// first must not get anything after the switch.
TEST_F(LoggerTest, ASecondFileClosesTheFirst) {
    Logger log("Tester");
    log.set_file_impl(get_vornelt_module(), directory_ / "first.log", false);
    log.info << "one" << Logger::endl;
    log.set_file_impl(get_vornelt_module(), directory_ / "second.log", false);
    log.info << "two" << Logger::endl;
    EXPECT_EQ(without_times(read_text_file(directory_ / "first.log")), "DATE TIME INFO [Tester] one\r\n");
    EXPECT_EQ(without_times(read_text_file(directory_ / "second.log")), "DATE TIME INFO [Tester] two\r\n");

    // The first file is closed: it can be deleted although the logger lives on.
    EXPECT_TRUE(std::filesystem::remove(directory_ / "first.log"));
}

// The first file is given up even though the second cannot be opened: the later line reaches the
// console and the game, but good.log stays empty.
TEST_F(LoggerTest, AFileThatCannotBeOpenedLeavesTheOtherOutputs) {
    Logger log("Tester");
    log.set_file_impl(get_vornelt_module(), directory_ / "good.log", false);
    try {
        log.set_file_impl(get_vornelt_module(), directory_ / "missing folder" / "bad.log", false);
        // Reached only if the call did not throw; it fails the test and leaves it.
        FAIL() << "no error";
    }
    catch(const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "Failed to create/open file");
    }
    log.info << "after the failure" << Logger::endl;
    ASSERT_EQ(console_lines.size(), 1U);
    EXPECT_THAT(console_output(), testing::HasSubstr("after the failure"));
    EXPECT_EQ(read_text_file(directory_ / "good.log"), "");
}

namespace {

// Registers a fake plugin around a DLL that is really loaded, because the logger tells plugins
// apart by their module handle. The data directory is only named here, not created, so a test can
// see when that happens.
class PluginLoggerTest : public LoggerTest {
protected:
    void SetUp() override {
        // Runs first because it sets directory_, from which the data directory is built.
        LoggerTest::SetUp();
        library_ = LoadLibraryW(L"fixture_thrower.dll");
        // A failure here skips the test body, but TearDown still runs, so it has to cope with an
        // empty plugin list.
        ASSERT_NE(library_, nullptr);
        data_directory_ = directory_ / "plugins" / "fixture plugin";
        Plugins::plugins.push_back(
            std::make_unique<VorneltTest::FakeDllPlugin>("fixture plugin", library_, data_directory_));
    }
    void TearDown() override {
        // The list is global, so the fake plugin would otherwise still be found by the tests that
        // follow.
        Plugins::plugins.clear();
        LoggerTest::TearDown();
    }

    HMODULE library_ = nullptr;
    std::filesystem::path data_directory_;
};

} // namespace

// Only the handle of a registered plugin is found. The framework's module, a system DLL and null
// all give null, which set_file_impl treats as not a plugin.
TEST_F(PluginLoggerTest, TheLookupFindsOnlyTheDllPluginsLibrary) {
    EXPECT_EQ(Plugins::get_dll_plugin(library_), Plugins::plugins.front().get());
    EXPECT_EQ(Plugins::get_dll_plugin(get_vornelt_module()), nullptr);
    EXPECT_EQ(Plugins::get_dll_plugin(GetModuleHandleW(L"kernel32.dll")), nullptr);
    EXPECT_EQ(Plugins::get_dll_plugin(nullptr), nullptr);
}

TEST_F(PluginLoggerTest, APluginMayOnlyNameAFileInItsDataDirectory) {
    Logger log("fixture plugin");
    EXPECT_FALSE(std::filesystem::exists(data_directory_));
    // The ".." is resolved before the check, so this names plugin.log directly in the data
    // directory and is accepted.
    log.set_file_impl(library_, data_directory_ / "logs" / ".." / "plugin.log", true);
    EXPECT_TRUE(std::filesystem::is_directory(data_directory_)) << "the data directory is created";
    log.info << "inside" << Logger::endl;
    EXPECT_EQ(without_times(read_text_file(data_directory_ / "plugin.log")),
              "DATE TIME INFO [fixture plugin] inside\r\n");

    // A folder of this run's own on another drive than the test's folder (which lies on Z:).
    const std::filesystem::path other_drive =
        std::filesystem::path(L"C:/windows/temp") / ("logger-test-" + std::to_string(GetCurrentProcessId()));
    // Removes what an earlier process with the same number may have left, since process numbers
    // are used again.
    std::filesystem::remove_all(other_drive);
    std::filesystem::create_directories(other_drive);
    // Each path leaves the data directory in a different way. "fixture plugin2" begins with the
    // plugin's own folder name, so a comparison of the bare text would take it for a path inside.
    const std::filesystem::path outside[] = {
        directory_ / "elsewhere.log",
        data_directory_ / ".." / "escape.log",
        directory_ / "plugins" / "fixture plugin2" / "sibling.log",
        other_drive / "other-drive.log",
    };
    for(const auto &path : outside) {
        try {
            log.set_file_impl(library_, path, false);
            // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining paths.
            ADD_FAILURE() << "accepted " << path;
        }
        catch(const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "Invalid file path") << path;
        }
        // The path has to be refused before anything is created there.
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
    std::filesystem::remove_all(other_drive);
    log.info << "still writing" << Logger::endl;
    EXPECT_EQ(console_lines.back().text, "[fixture plugin] still writing\n");

    // The framework and modules that are not plugins may name any path.
    log.set_file_impl(get_vornelt_module(), directory_ / "framework.log", false);
    log.set_file_impl(GetModuleHandleW(L"kernel32.dll"), directory_ / "other.log", false);
    EXPECT_TRUE(std::filesystem::exists(directory_ / "other.log"));
}

// Two threads end 10,000 lines each. Every line in the file must be whole, and each thread's own
// numbers must run on without a gap, however the two are interleaved.
TEST_F(LoggerTest, TwoThreadsWriteWholeLinesIntoOneFile) {
    // The patterns below contain this number as 10000, so both have to be changed together.
    static constexpr int lines_per_thread = 10'000;
    Logger log("Tester");
    log.set_file_impl(get_vornelt_module(), directory_ / "threads.log", false);
    auto write_lines = [&log](char thread) {
        for(int i = 0; i < lines_per_thread; i++) {
            // Several writes per line: a line that another thread's parts could get into.
            log.info << "thread " << thread << " line " << i << " of " << lines_per_thread << Logger::endl;
        }
    };
    std::thread first(write_lines, 'A');
    std::thread second(write_lines, 'B');
    first.join();
    second.join();

    // getline takes off only the line feed, so the pattern for the file has to end with the
    // carriage return.
    std::istringstream file(read_text_file(directory_ / "threads.log"));
    static const std::regex whole_line(
        R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d INFO \[Tester\] thread ([AB]) line (\d+) of 10000\r)");
    int next[2] = {0, 0};
    int lines = 0;
    for(std::string line; std::getline(file, line); lines++) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, whole_line)) << "line " << lines << ": " << line;
        int &expected = next[match[1] == "A" ? 0 : 1];
        ASSERT_EQ(std::stoi(match[2]), expected) << line;
        expected++;
    }
    EXPECT_EQ(lines, 2 * lines_per_thread);
    EXPECT_EQ(next[0], lines_per_thread);
    EXPECT_EQ(next[1], lines_per_thread);

    ASSERT_EQ(console_lines.size(), 2U * lines_per_thread);
    static const std::regex whole_console_line(R"(\[Tester\] thread [AB] line \d+ of 10000\n)");
    for(const auto &line : console_lines) {
        ASSERT_TRUE(std::regex_match(line.text, whole_console_line)) << line.text;
    }
}

// The text before endl is kept for each thread. The other thread starts with an empty message
// although "first half, " is pending, and ending its line neither takes that text along nor clears
// it. Joining at once fixes the order of the two lines.
TEST_F(LoggerTest, AThreadsUnfinishedLineIsItsOwn) {
    Logger log("Tester");
    log.info << "first half, ";
    std::thread([&log] {
        EXPECT_EQ(log.info.message(), "");
        log.info << "another thread's line" << Logger::endl;
    }).join();
    EXPECT_EQ(log.info.message(), "first half, ");
    log.info << "second half" << Logger::endl;
    ASSERT_EQ(console_lines.size(), 2U);
    EXPECT_EQ(console_lines[0].text, "[Tester] another thread's line\n");
    EXPECT_EQ(console_lines[1].text, "[Tester] first half, second half\n");
}

// lock, try_lock and unlock are there for callers. The logger does not take this mutex itself, or
// the line written while it is held would never return.
TEST_F(LoggerTest, TheCallersMutexIsFreeForCallers) {
    Logger log("Tester");
    log.lock();
    log.info << "the logger does not take the callers' mutex" << Logger::endl;
    bool taken_elsewhere = true;
    // Tries from another thread, because a thread that already holds a mutex cannot use try_lock
    // to learn whether others are kept out. The flag starts as true, so the check passes only if
    // the attempt was really refused.
    std::thread([&] { taken_elsewhere = log.try_lock(); }).join();
    EXPECT_FALSE(taken_elsewhere);
    log.unlock();
    EXPECT_TRUE(log.try_lock());
    log.unlock();
    EXPECT_EQ(console_lines.size(), 1U);
}
