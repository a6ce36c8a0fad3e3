// Reading the sibling mod's preferences file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <vornelt/engine/core.hpp>

#include "core/drovane_preferences.hpp"
#include "standin_runner.hpp"

namespace Vornelt::Config {
namespace {

using Arguments = std::vector<std::string>;

// Replaces whatever the file held, which the tests use to change it under a loaded object. The
// stream closes on return, so a reader opened next sees the whole content, and binary mode keeps
// the line ends as given.
std::filesystem::path write_file(const std::filesystem::path &path, const std::string &content) {
    std::ofstream file(path, std::ios::binary);
    file << content;
    return path;
}

// Turns the returned pointer into a value that can be compared. A null pointer, meaning no such
// command, becomes nullopt, while a command without arguments gives an empty list. The list is
// copied, so later changes to the preferences do not alter the result.
std::optional<Arguments> lookup(const DrovanePreferences &preferences, const char *command) {
    const auto *arguments = preferences.get_settings_for_command(command);
    return arguments ? std::optional<Arguments>(*arguments) : std::nullopt;
}

// An expected nullopt means that the command must not be found.
struct Lookup {
    const char *command;
    std::optional<Arguments> expected;
};

// One file content with the lookups made against a single reading of it.
struct FileCase {
    const char *description;
    std::string content;
    std::vector<Lookup> lookups;
};

// The cases fix the splitting rules: blanks separate words, quotes join them, and # starts a
// comment, so "b 2 # trailing comment" leaves b with the one argument 2. A line of spaces is
// skipped, but tabs do not count as blanks, so a line of two tabs is a command of that name.
TEST(DrovanePreferences, ReadsOneCommandALine) {
    const FileCase cases[] = {
        {"a command with arguments",
         "drovane_block_loading_screen 1\ndrovane_fov 70 auto\n",
         {{"drovane_block_loading_screen", Arguments{"1"}}, {"drovane_fov", Arguments{"70", "auto"}}}},
        {"a quoted command name keeps its blanks",
         "\"my command\" a \"b c\"\n",
         {{"my command", Arguments{"a", "b c"}}}},
        {"a command without arguments has an empty list", "drovane_hud\n", {{"drovane_hud", Arguments{}}}},
        {"the first of two lines answers", "a 1\na 2\n", {{"a", Arguments{"1"}}}},
        {"names are compared exactly", "Drovane_x 1\n", {{"drovane_x", std::nullopt}, {"Drovane_x", Arguments{"1"}}}},
        {"empty, blank and comment lines are skipped",
         "\n   \n# a comment\n  # indented comment\nb 2 # trailing comment\n",
         {{"#", std::nullopt}, {"b", Arguments{"2"}}}},
        {"a line of tabs is a command", "\t\t\n", {{"\t\t", Arguments{}}}},
        {"CR LF ends split like LF ends",
         "c 1 2\r\nd \"x y\"\r\n",
         {{"c", Arguments{"1", "2"}}, {"d", Arguments{"x y"}}}},
        {"an unclosed quote ends at the line's end",
         "e \"open\r\nf 1\n",
         {{"e", Arguments{"open"}}, {"f", Arguments{"1"}}}},
        {"a last line without a newline is read", "g 1\nh 2", {{"h", Arguments{"2"}}}},
        {"the empty file", "", {{"a", std::nullopt}}},
    };
    auto directory = VorneltTest::fresh_test_directory();
    for(const auto &c : cases) {
        // Each case overwrites the same file and reads it with a new object, so no command of an
        // earlier case can answer.
        auto path = write_file(directory / "preferences.txt", c.content);
        DrovanePreferences preferences(path);
        for(const auto &[command, expected] : c.lookups) {
            EXPECT_EQ(lookup(preferences, command), expected) << c.description << ": " << command;
        }
    }
}

// A file that does not exist is no error: construction succeeds and lookups return null.
TEST(DrovanePreferences, AMissingFileHoldsNothing) {
    DrovanePreferences preferences(VorneltTest::fresh_test_directory() / "missing.txt");
    EXPECT_EQ(preferences.get_settings_for_command("a"), nullptr);
}

TEST(DrovanePreferences, OpensPathsBeyondTheCodePage) {
    // Code page 1252 has neither of these two characters, so the file opens only if the path stays
    // wide.
    auto directory = VorneltTest::fresh_test_directory() / std::filesystem::path(L"\u0416\u65e5");
    std::filesystem::create_directories(directory);
    auto path = write_file(directory / "preferences.txt", "a 1\n");
    EXPECT_EQ(lookup(DrovanePreferences(path), "a"), Arguments{"1"});

    // u8string returns char8_t text, so the bytes are copied into a std::string to get a char
    // pointer. The narrow constructor has to read them as UTF-8 and reach the same file.
    auto utf8 = path.u8string();
    EXPECT_EQ(lookup(DrovanePreferences(std::string(utf8.begin(), utf8.end()).c_str()), "a"), Arguments{"1"});
}

TEST(DrovanePreferences, ChangesLiveInMemoryOnly) {
    auto path = write_file(VorneltTest::fresh_test_directory() / "preferences.txt", "a 1\nb 2\na 3\n");
    DrovanePreferences preferences(path);

    // The same arguments change nothing, not even the order.
    preferences.set_settings_for_command("a", {"1"});
    EXPECT_EQ(lookup(preferences, "a"), Arguments{"1"});

    // New arguments drop the first line of the command and append a new one at the end.
    preferences.set_settings_for_command("a", {"4"});
    // The entries are now b 2, a 3, a 4. The lookup takes the first a, so it answers with the
    // older 3 and not with the 4 just set.
    EXPECT_EQ(lookup(preferences, "a"), Arguments{"3"});
    // A new command with no arguments is found with an empty list, unlike an absent one.
    preferences.set_settings_for_command("new", {});
    EXPECT_EQ(lookup(preferences, "new"), Arguments{});

    // The file still has its first content, so neither change was written back.
    EXPECT_EQ(VorneltTest::read_text_file(path), "a 1\nb 2\na 3\n");
}

// load does not clear the entries: after it they are a 1, a 2, and the first still answers.
// Setting a to 5 drops a 1 and appends a 5, which leaves a 2 in front.
TEST(DrovanePreferences, LoadingAgainAppendsEveryLine) {
    auto path = write_file(VorneltTest::fresh_test_directory() / "preferences.txt", "a 1\n");
    DrovanePreferences preferences(path);
    write_file(path, "a 2\n");
    preferences.load();
    EXPECT_EQ(lookup(preferences, "a"), Arguments{"1"});
    preferences.set_settings_for_command("a", {"5"});
    EXPECT_EQ(lookup(preferences, "a"), Arguments{"2"});
}

// The test runs with "-path" naming a folder of its own.
TEST(DrovanePreferences, TheSharedReadingIsTheGameDirectorysReadOnce) {
    // The file has to be in place before the first call of get_drovane_preferences in this
    // process, because that call's reading is kept. A test that ran earlier in the same process
    // and called it would break this one.
    auto folder = Engine::get_path() / "drovane";
    std::filesystem::create_directories(folder);
    write_file(folder / "preferences.txt", "drovane_block_loading_screen true\n");

    auto &preferences = get_drovane_preferences();
    EXPECT_EQ(lookup(preferences, "drovane_block_loading_screen"), Arguments{"true"});

    // The file now says 0, yet the same object comes back with the old value, so the second call
    // did not read again.
    write_file(folder / "preferences.txt", "drovane_block_loading_screen 0\n");
    EXPECT_EQ(&get_drovane_preferences(), &preferences);
    EXPECT_EQ(lookup(get_drovane_preferences(), "drovane_block_loading_screen"), Arguments{"true"});
}

} // namespace
} // namespace Vornelt::Config
