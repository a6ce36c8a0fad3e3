// The framework's own settings files under the game directory. This test runs with "-path <folder>" on its
// command line, so the game directory is that folder; the files are process-wide, made on first use, so the
// tests below run in their order, on one history.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include <vornelt/config.hpp>
#include <vornelt/engine/core.hpp>

#include "engine/console_sink.hpp"
#include "standin_runner.hpp"

namespace Engine = Vornelt::Engine;
namespace Settings = Vornelt::Config;
using VorneltTest::read_text_file;

namespace {

// The tests walk through one process's use of the settings: find the game directory, load a broken
// main file, then choose a gamepad profile through that same main object. Loading happens on first
// use and its result is kept, so a test cannot start afresh or be moved before another. Log lines
// reach the checks through record_line, which is installed as the console sink around the first
// load.
std::vector<std::string> logged_lines;
void record_line(const std::string &text, const Engine::ColorARGB &) noexcept {
    logged_lines.push_back(text);
}

void write_file(const std::filesystem::path &path, const std::string &bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class SettingsFiles : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Must be the folder given with -path, which the first test confirms. The name is fixed,
        // so files left by an earlier run are removed first, once for the suite and not between
        // tests.
        game_directory_ = VorneltTest::binary_directory().parent_path() / "test-runs" / "settings_files_test";
        std::filesystem::remove_all(game_directory_);
        std::filesystem::create_directories(game_directory_);
    }
    static std::filesystem::path settings_path() { return game_directory_ / "vornelt" / "config" / "settings.json"; }

    static inline std::filesystem::path game_directory_;
};

} // namespace

TEST_F(SettingsFiles, TheGameDirectoryIsTheCommandLinesPath) {
    // Compares the directories themselves, so a different spelling of the same path passes.
    EXPECT_TRUE(std::filesystem::equivalent(Engine::get_path(), game_directory_)) << Engine::get_path();
    auto directory = Settings::get_vornelt_directory();
    EXPECT_EQ(directory, Engine::get_path() / "vornelt");
    // Removes a directory only while it is empty, so this has to come before the tests that put
    // files in it.
    std::filesystem::remove(directory);
    EXPECT_TRUE(std::filesystem::is_directory(Settings::get_vornelt_directory())) << "made again on every call";
}

TEST_F(SettingsFiles, AMalformedMainSettingsFileIsMovedAsideAndStartContinues) {
    write_file(settings_path(), "{\"commands\": {\"vornelt_console_debug\": \"1\"");
    // The sink must be in place before get_config(), because the first call loads the file and
    // logs the complaint.
    auto previous = Engine::set_console_sink(record_line);
    Settings::Config &config = Settings::get_config();
    Engine::set_console_sink(previous);

    EXPECT_FALSE(config.exists("commands"));
    EXPECT_EQ(read_text_file(settings_path()), "{}");
    EXPECT_EQ(read_text_file(settings_path().string() + ".bad"), "{\"commands\": {\"vornelt_console_debug\": \"1\"");
    ASSERT_EQ(logged_lines.size(), 1U);
    EXPECT_THAT(logged_lines[0], testing::HasSubstr("settings.json is not valid JSON"));

    EXPECT_EQ(&Settings::get_config(), &config) << "one main settings object per process";
    config.set("commands.debug_tick_event", "true");
    config.save();
    // The dotted key becomes a nested object, and line ends are written as \r\n.
    EXPECT_EQ(read_text_file(settings_path()), "{\r\n    \"commands\": {\r\n        \"debug_tick_event\": \"true\"\r\n"
                                               "    }\r\n}");
}

TEST_F(SettingsFiles, TheGamepadProfileThatTheMainSettingsName) {
    Settings::Config &config = Settings::get_config();
    auto gamepad_folder = game_directory_ / "vornelt" / "config" / "gamepad";
    EXPECT_EQ(Settings::get_gamepad_config(), std::nullopt) << "no profile named";

    // Names that leave the gamepad folder are refused, even when their file exists.
    write_file(game_directory_ / "vornelt" / "config" / "escape.json", R"({"pause_button": 1})");
    // The first two lead to the escape.json just written. The third names a drive, and joining
    // such a path to a folder replaces the folder.
    for(const char *name : {"../escape", "..\\escape", "Z:escape"}) {
        config.set("gamepad", name);
        EXPECT_EQ(Settings::get_gamepad_config(), std::nullopt) << name;
    }

    // The name is UTF-8 here and the file name below is wide, so the two meet only if the setting
    // is converted as UTF-8.
    config.set("gamepad", "pad \xc3\xa9");
    // A missing file is not remembered as the answer, but the call does create the gamepad folder.
    EXPECT_EQ(Settings::get_gamepad_config(), std::nullopt) << "the profile's file does not exist yet";
    EXPECT_TRUE(std::filesystem::is_directory(gamepad_folder));
    write_file(gamepad_folder / L"pad \u00e9.json", R"({"pause_button": 7, "icons": {"button_1": 42}})");
    auto profile = Settings::get_gamepad_config();
    ASSERT_TRUE(profile.has_value()) << "looked for again on the next call";
    EXPECT_EQ(profile->get<int>("pause_button"), 7);
    EXPECT_EQ(profile->get<int>("icons.button_1"), 42);

    // Read once, then kept: a changed name or file is not seen again in this process.
    config.set("gamepad", "other");
    write_file(gamepad_folder / L"pad \u00e9.json", R"({"pause_button": 9})");
    // Reading the file again would give 9, and looking up "other" would find no profile.
    EXPECT_EQ(Settings::get_gamepad_config()->get<int>("pause_button"), 7);
}
