// Start-up of the real vornelt.dll in both stand-in builds: the side, the log, and the fatal paths of
// the signature search.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

namespace {

// A search starts where the previous match began, not behind its end, so the order is that of the
// beginnings. Two equal entries are therefore satisfied by a single occurrence, and an empty list
// gives true.
bool in_order(const std::string &text, const std::vector<std::string> &lines) {
    std::size_t position = 0;
    for(const std::string &line : lines) {
        position = text.find(line, position);
        if(position == std::string::npos) {
            return false;
        }
    }
    return true;
}

// The client's features, in the order in which start-up sets them up.
const std::vector<std::string> client_features = {
    "gamepad pause button", "HUD button prompts", "map data read warden", "extended limits",
    "sound subtitles",      "tag data importing", "loading screen",       "map textures preloading"};

} // namespace

TEST(Startup, ClientLogsItsStartInAFreshLogFile) {
    auto directory = fresh_test_directory();
    // The stream below creates a file but no directory, so the directory has to exist first. The
    // stream is a temporary: it is closed at the end of its statement, before the game starts.
    fs::create_directories(directory / "vornelt");
    std::ofstream(directory / "vornelt" / "vornelt.log") << "a line of the previous run\n";
    auto run = run_standin({.side = Side::client, .game_directory = directory, .keep_game_directory = true});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    std::string log = run.log();
    // With the eight features this grows to eleven entries. The first feature becomes "Setting up
    // gamepad pause button...", and the list order is the order demanded of the log.
    std::vector<std::string> steps = {"loading client...", "Setting up echo message command..."};
    for(const std::string &feature : client_features) {
        steps.push_back("Setting up " + feature + "...");
    }
    steps.push_back("initialized successfully!");
    EXPECT_TRUE(in_order(log, steps)) << log;
    EXPECT_EQ(log.find("not available"), std::string::npos) << log;
    // The line planted before the run must be gone: the log is begun anew, not appended to.
    EXPECT_EQ(log.find("previous run"), std::string::npos);
}

TEST(Startup, DedicatedServerPrintsItsLinesAndSetsUpNoClientFeature) {
    auto run = run_standin({.side = Side::server});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    EXPECT_TRUE(in_order(run.standard_output, {"loading dedicated server...", "Setting up echo message command...",
                                               "initialized successfully!"}))
        << run.standard_output;
    // The bare feature name is searched, without "Setting up", so a mention in any other message
    // fails the test too.
    for(const std::string &feature : client_features) {
        EXPECT_EQ(run.log().find(feature), std::string::npos) << run.log();
    }
    EXPECT_EQ(run.log().find("not available"), std::string::npos) << run.log();
    EXPECT_NE(run.log().find("initialized successfully!"), std::string::npos);
}

// Each case breaks one signature by name and expects exit code 1. The expected errors can name
// more than the broken one: on the server window_globals is reported in both cases.
TEST(Startup, MissingSignaturesEndTheGame) {
    struct Case {
        Side side;
        const wchar_t *broken;
        std::vector<std::string> errors; // in this order, before the fatal line
    };
    const Case cases[] = {
        {Side::client, L"halo_path", {"Failed to find signature halo_path"}},
        {Side::server, L"halo_path", {"Failed to find signature halo_path", "Failed to find signature window_globals"}},
        {Side::client,
         L"text_hook",
         {"Failed to find signature text_hook",
          "Failed to find signature network_game_server_decode_hud_message_call"}},
        {Side::server,
         L"network_game_server_decode_hud_message_call",
         {"Failed to find signature window_globals",
          "Failed to find signature network_game_server_decode_hud_message_call"}},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(std::string(side_name(c.side)) + " " + fs::path(c.broken).string());
        // halo_path is broken on both sides, so the directory name carries the side as well as the
        // signature to keep the cases apart.
        auto run =
            run_standin({.side = c.side,
                         .script = "tick 1\n",
                         .arguments = {L"--break-signature", c.broken},
                         .game_directory = fresh_test_directory(side_name(c.side) + fs::path(c.broken).string())});
        EXPECT_EQ(run.exit_code, 1) << run.transcript;
        std::string log = run.log();
        std::size_t position = 0;
        for(const auto &error : c.errors) {
            // The search goes on from the previous error, which fixes the order and makes the
            // fatal line come after the last one. A missing error ends the test, as npos would be
            // no use as the next starting point.
            std::size_t found = log.find(error, position);
            ASSERT_NE(found, std::string::npos) << error << "\n" << log;
            position = found;
        }
        EXPECT_NE(log.find("FATAL [Vornelt] Failed to find signatures", position), std::string::npos) << log;
        // Both builds begin their start-up messages with "loading ", so its absence shows that the
        // game ended before that step.
        EXPECT_EQ(log.find("loading "), std::string::npos) << log;
        // The script asks for one tick, which would leave this line if the game had outlived the
        // fatal error.
        EXPECT_FALSE(run.transcript_has("game tick")) << "the game went on";
    }
}

// Whatever the JSON library refuses in the main settings file, the game starts as without one: the file is
// kept beside as settings.json.bad, an empty one takes its place and holds what is saved next.
TEST(Startup, AMainSettingsFileThatTheJsonLibraryRefusesIsMovedAsideAndTheGameStarts) {
    struct Case {
        std::string name;
        std::string content;
        // Only the beginning of the library's message, so that it may end in details not given
        // here.
        std::string refusal;
    };
    // 1e400 lies beyond the largest double, about 1.8e308. The 512 brackets stand inside an
    // object, which makes 513 levels, one over the limit. The last text has 13 characters, so the
    // parser meets the end of input at column 14.
    const Case cases[] = {
        {"number overflow", R"({"commands": {"console_debug": "1"}, "x": 1e400})",
         "[json.exception.out_of_range.406] number overflow parsing '1e400'"},
        {"top-level overflow", "1e999999", "[json.exception.out_of_range.406] number overflow parsing '1e999999'"},
        {"nested too deeply", "{\"a\": " + std::string(512, '[') + std::string(512, ']') + "}",
         "[json.exception.parse_error.101] parse error: arrays and objects nested deeper than 512 levels"},
        {"not JSON", R"({"commands": )", "[json.exception.parse_error.101] parse error at line 1, column 14: "},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path directory = fresh_test_directory(c.name);
        write_framework_file(directory, "config/settings.json", c.content);
        // The console command gives the game something to save after the refusal, so that the new
        // settings file can be checked for content.
        auto run = run_standin({.side = Side::client,
                                .script = "tick 1\n"
                                          "console vornelt_console_debug 0\n"
                                          "tick 1\n",
                                .game_directory = directory,
                                .keep_game_directory = true});
        EXPECT_EQ(run.exit_code, 0) << run.transcript;
        const std::string log = run.log();
        // The refusal is followed by a successful start in the same log, so it was no more than a
        // message.
        EXPECT_TRUE(in_order(log, {"is not valid JSON (" + c.refusal, "initialized successfully!"})) << log;
        EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
        EXPECT_TRUE(run.transcript_has("game tick")) << run.transcript;
        const fs::path settings = directory / "vornelt" / "config" / "settings.json";
        EXPECT_EQ(read_text_file(settings.string() + ".bad"), c.content);
        // The first case's file held console_debug "1" and "x". Neither may survive here: the new
        // file has just the value from the console command, as a string, with CRLF line ends and
        // none after the last brace.
        EXPECT_EQ(read_text_file(settings),
                  "{\r\n    \"commands\": {\r\n        \"console_debug\": \"0\"\r\n    }\r\n}");
    }
}

TEST(Startup, GoesOnWhenTheLogFileCannotBeOpened) {
    auto directory = fresh_test_directory();
    fs::create_directories(directory / "vornelt");
    // Share mode 0 makes every other attempt to open the file fail for as long as this handle is
    // open.
    HANDLE held = CreateFileW((directory / "vornelt" / "vornelt.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto run = run_standin({.side = Side::server, .game_directory = directory, .keep_game_directory = true});
    // The handle must outlast the whole run. Closed earlier, it would let the game open its log
    // and the test would check nothing.
    CloseHandle(held);
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    // The complaint is sought in the standard output, since the log file itself is out of reach
    // during the run.
    EXPECT_TRUE(in_order(run.standard_output, {"failed to set log file: ", "initialized successfully!"}))
        << run.standard_output;
}
