// Saving the arguments of autosave commands in a plugin's settings file, and replaying them.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <vornelt/command.hpp>

#include "child_process.hpp"
#include "command_test_support.hpp"
#include "core/code_page.hpp"
#include "standin_runner.hpp"

namespace Vornelt {
namespace {

using Arguments = std::vector<std::string>;
using VorneltTest::console_lines;

// The runs of each recording command, by name.
std::vector<std::pair<std::string, Arguments>> runs;

// Commands are registered for made-up plugins, run by command line, and checked in three places:
// the handler's record in runs, the console lines, and the plugin's settings.json. Replay goes the
// other way, from settings.json to runs. The recorders share the global runs, so SetUp clears it,
// and tests that loop over cases clear what they compare again. The last test does the same for
// the framework's own commands with two helper processes, which hand their results back in a
// report file.
template <const char *Name>
bool record(int count, const char **arguments) {
    // The strings are copied, so a record stays valid after the command's argument array is gone.
    runs.emplace_back(Name, Arguments(arguments, arguments + count));
    return true;
}

// Returning false makes the run end in COMMAND_RESULT_ERROR. It leaves runs untouched, so a failed
// command shows up through the console or the result.
bool fail(int, const char **) {
    return false;
}

// A string literal cannot be a template argument, but an array with static storage can. Each name
// therefore gives its own plain function, which needs no captured state to tell whose run it
// records.
constexpr char first[] = "first";
constexpr char second[] = "second";
constexpr char later[] = "later";

class SavedArgumentsTest : public VorneltTest::CommandRegistryTest {
protected:
    void SetUp() override {
        CommandRegistryTest::SetUp();
        runs.clear();
        // The directory is named here but not created; write_settings() or a save has to make it.
        directory = VorneltTest::fresh_test_directory() / "Plugin A data";
        // The handle is a number cast to HMODULE, not the result of loading a DLL. It serves as
        // the plugin's identity in the calls below.
        plugin_a = add_plugin("Plugin A", reinterpret_cast<HMODULE>(0x52000000), directory);
    }

    HMODULE module_a() const { return plugin_a->handle(); }
    std::filesystem::path settings_file() const { return directory / "settings.json"; }

    void register_as(HMODULE module, const char *name, CommandFunction function, bool autosave = true,
                     std::uint32_t max_args = 4) {
        // The Command is a temporary that ends with this statement, so later runs depend on what
        // registration kept. Zero is the least number of arguments, and by default a fifth is
        // refused.
        Command(name, "test", "", std::nullopt, function, autosave, 0, max_args, true, false)
            .register_command_impl(module);
    }

    // Parsing throws on text that is not JSON, so a broken save fails the test instead of
    // comparing as empty.
    nlohmann::json saved() const { return nlohmann::json::parse(VorneltTest::read_text_file(settings_file())); }

    void write_settings(const std::string &text) const {
        std::filesystem::create_directories(directory);
        // Binary mode keeps the bytes as given, without turning \n into \r\n. The temporary stream
        // closes at the end of the statement, so the text is on disk before a command reads it.
        std::ofstream(settings_file(), std::ios::binary) << text;
    }

    std::filesystem::path directory;
    VorneltTest::FakeDllPlugin *plugin_a = nullptr;
};

TEST_F(SavedArgumentsTest, ASuccessfulRunIsSavedInThePluginsSettings) {
    // The capital letter is deliberate: the command is run as plugin_a_remember and saved under
    // the key "remember".
    register_as(module_a(), "Remember", record<first>);

    struct Case {
        std::string line;
        std::string saved_text; // UTF-8
    };
    // The saved text keeps quotes and escapes, since it must split into the same arguments again:
    // "x y" stays one argument and "" stays an empty one. Bytes of the ANSI code page are stored
    // as UTF-8.
    const Case cases[] = {
        {"plugin_a_remember true", "true"},
        {"plugin_a_remember \"x y\" caf\xe9 \"\"", "\"x y\" " + ansi_to_utf8("caf\xe9") + " \"\""},
        {"plugin_a_remember a\\\"b c\\\\d \"#\"", "a\\\"b c\\\\d \"#\""},
        {"plugin_a_remember", ""},
    };
    for(const auto &c : cases) {
        console_lines.clear();
        EXPECT_EQ(Command::execute_command_impl(get_vornelt_module(), c.line), COMMAND_RESULT_SUCCESS) << c.line;
        EXPECT_EQ(console_texts(), Arguments{}) << c.line;
        // The whole document is compared, so each case must replace the text of the one before
        // rather than add to it.
        EXPECT_EQ(saved(), nlohmann::json({{"commands", {{"remember", c.saved_text}}}})) << c.line;
    }

    // A failed run saves nothing and says why.
    EXPECT_EQ(Command::execute_command_impl(get_vornelt_module(), "plugin_a_remember 1 2 3 4 5"),
              COMMAND_RESULT_TOO_MANY_ARGUMENTS);
    EXPECT_EQ(console_texts(), Arguments{"Command plugin_a_remember failed: too many arguments"});
    // Still the empty text of the last successful case: the five refused arguments did not
    // overwrite it.
    EXPECT_EQ(saved(), nlohmann::json({{"commands", {{"remember", ""}}}}));
}

TEST_F(SavedArgumentsTest, SavingKeepsTheRestOfTheFile) {
    register_as(module_a(), "remember", record<first>);
    register_as(module_a(), "fails", fail);
    write_settings(R"({"commands": {"other": "x"}, "keep": [1, 2]})");

    EXPECT_EQ(Command::execute_command_impl(module_a(), "plugin_a_remember 1"), COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(Command::execute_command_impl(module_a(), "plugin_a_fails 2"), COMMAND_RESULT_ERROR);
    // "other" belongs to no registered command and is kept all the same, while "fails" gets no
    // entry. Comparing parsed values leaves layout and key order out of the check.
    EXPECT_EQ(saved(), nlohmann::json::parse(R"({"commands": {"other": "x", "remember": "1"}, "keep": [1, 2]})"));
}

TEST_F(SavedArgumentsTest, AFailedSaveIsLoggedAndTheRunStillSucceeds) {
    // The plugin's data directory would lie inside a file, so no settings file can be made.
    std::filesystem::create_directories(directory);
    std::ofstream(directory / "a file") << "x";
    auto *blocked = add_plugin("Blocked", reinterpret_cast<HMODULE>(0x53000000), directory / "a file" / "data");
    register_as(blocked->handle(), "remember", record<first>);

    EXPECT_EQ(Command::execute_command_impl(get_vornelt_module(), "blocked_remember 1"), COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(runs.size(), 1U);
    ASSERT_EQ(console_lines.size(), 1U);
    // Searching backwards from position 0 can match at the start alone, so this is a prefix check.
    // The reason that follows the prefix is left open.
    EXPECT_EQ(console_lines[0].text.rfind("[Vornelt] Could not save the arguments of command remember: ", 0), 0U)
        << console_lines[0].text;
}

// A settings file that the JSON library refuses, whatever its exception, is moved aside as text that is not
// JSON is: the arguments are saved in a new file, and a replay finds nothing to run.
TEST_F(SavedArgumentsTest, ASettingsFileThatTheJsonLibraryRefusesIsMovedAside) {
    register_as(module_a(), "remember", record<first>);
    // The first two hold numbers too large for a double, the third nests 512 arrays, and the last
    // stops before its closing braces. All but the second contain a saved "0", which would show up
    // if part of a refused file were used.
    const std::string refused[] = {
        R"({"commands": {"remember": "0"}, "x": 1e400})",
        "1e999999",
        R"({"commands": {"remember": "0"}, "a": )" + std::string(512, '[') + std::string(512, ']') + "}",
        R"({"commands": {"remember": "0")",
    };
    for(const std::string &content : refused) {
        SCOPED_TRACE(content.substr(0, 60));
        // Also removes settings.json.bad from the previous round, which could otherwise be taken
        // for this round's.
        std::filesystem::remove_all(directory);
        write_settings(content);
        console_lines.clear();
        EXPECT_EQ(Command::execute_command_impl(get_vornelt_module(), "plugin_a_remember 1"), COMMAND_RESULT_SUCCESS);
        EXPECT_EQ(saved(), nlohmann::json({{"commands", {{"remember", "1"}}}}));
        EXPECT_EQ(VorneltTest::read_text_file(directory / "settings.json.bad"), content);
        EXPECT_EQ(console_lines.size(), 1U);
        for(const auto &line : console_lines) {
            EXPECT_NE(line.text.find("settings.json is not valid JSON ([json.exception."), std::string::npos)
                << line.text;
        }

        // The same content again, now met first by a replay instead of a save.
        std::filesystem::remove_all(directory);
        write_settings(content);
        runs.clear();
        EXPECT_NO_THROW(Command::load_commands_settings_impl(module_a()));
        EXPECT_TRUE(runs.empty());
        EXPECT_EQ(VorneltTest::read_text_file(directory / "settings.json.bad"), content);
        EXPECT_EQ(VorneltTest::read_text_file(settings_file()), "{}");
    }
}

TEST_F(SavedArgumentsTest, ReplayRunsThePluginsSavedCommands) {
    HMODULE module_b = add_plugin("Plugin B", reinterpret_cast<HMODULE>(0x53000000))->handle();
    register_as(module_a(), "first", record<first>);
    register_as(module_a(), "failing", fail);
    // Its saved value is still replayed, as the "second" entry in the expected runs shows:
    // autosave governs saving, not replay.
    register_as(module_a(), "not_autosave", record<second>, false);
    register_as(module_a(), "unsaved", record<later>);
    register_as(module_b, "other_plugins", record<later>);
    // Shares its name with the plugin's command but belongs to the framework. If replay looked
    // names up without regard to the module, a "later" run would appear.
    register_as(get_vornelt_module(), "first", record<later>);
    write_settings(R"({"commands": {"first": "a \"b c\" caf\u00e9 \"\"", "failing": "x", "not_autosave": "",
                                    "other_plugins": "y"}})");
    auto before = VorneltTest::read_text_file(settings_file());

    Command::load_commands_settings_impl(module_a());

    const std::vector<std::pair<std::string, Arguments>> expected = {
        {"first", {"a", "b c", *utf8_to_ansi("caf\xc3\xa9"), ""}},
        {"second", {}},
    };
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(console_texts(), Arguments{"[Vornelt] Command failing failed to load from config\n"});
    // Compared byte for byte: running the commands during a replay must not rewrite the file, not
    // even its layout.
    EXPECT_EQ(VorneltTest::read_text_file(settings_file()), before);
}

TEST_F(SavedArgumentsTest, AValueThatIsNoTextStopsThePluginsReplay) {
    register_as(module_a(), "first", record<first>);
    register_as(module_a(), "later", record<later>);
    // The last value is a JSON string, but its character has no form in the ANSI code page, so it
    // is refused like the others.
    const char *values[] = {R"({})", R"([])", R"(5)", R"(true)", R"(null)", R"("\u0416")"};
    for(const char *value : values) {
        runs.clear();
        write_settings(std::string(R"({"commands": {"first": )") + value + R"(, "later": "z"}})");
        EXPECT_EQ(VorneltTest::runtime_error_of([&] { Command::load_commands_settings_impl(module_a()); }),
                  "Command first failed to load from config: its value is no text")
            << value;
        // "later" has a usable value and comes after "first", so an empty list shows that the
        // replay stopped. A handler that returns false, by contrast, is reported and passed over.
        EXPECT_TRUE(runs.empty()) << value;
    }
}

TEST_F(SavedArgumentsTest, ReplayForAModuleThatIsNoPluginFails) {
    // kernel32.dll is loaded in every Windows process, so this is a real module handle that was
    // not added as a plugin.
    HMODULE other = GetModuleHandleW(L"kernel32.dll");
    EXPECT_EQ(VorneltTest::runtime_error_of([&] { Command::load_commands_settings_impl(other); }),
              "Could not get plugin for module handle " + std::to_string(reinterpret_cast<std::uintptr_t>(other)));
}

TEST_F(SavedArgumentsTest, WhatIsSavedIsReplayedUnchanged) {
    // The limit is raised to 10 because one case below has five arguments, one more than the
    // default allows.
    register_as(module_a(), "first", record<first>, true, 10);
    const Arguments cases[] = {
        {},
        {""},
        {"x", "", "y"},
        {"a b", "a\"b", "a\\b", "#", "ends\\"},
        {"a\rb", "c\nd", "\t"},
        {"caf\xe9", "\xc0\xff"},
    };
    for(const auto &arguments : cases) {
        std::vector<std::string> quoted;
        std::string line = "plugin_a_first";
        for(const auto &argument : arguments) {
            line += " \"";
            for(char c : argument) {
                line += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
            }
            line += "\"";
        }
        runs.clear();
        ASSERT_EQ(Command::execute_command_impl(get_vornelt_module(), line), COMMAND_RESULT_SUCCESS) << line;
        Command::load_commands_settings_impl(module_a());
        // One run comes from the command line and one from the replay. The check is fatal because
        // both entries are indexed next.
        ASSERT_EQ(runs.size(), 2U) << line;
        EXPECT_EQ(runs[0].second, arguments) << line;
        EXPECT_EQ(runs[1].second, arguments) << line;
    }
}

// The framework's own commands are saved in the main settings file and replayed by the next process.
TEST(FrameworkSavedArguments, AreReplayedByTheNextProcess) {
    auto game_directory = VorneltTest::fresh_test_directory();
    // Each call is a new process, so nothing held in memory passes from save to replay, just the
    // files under game_directory. The result is the helper's exit code.
    auto run_helper = [&](const wchar_t *mode) {
        return VorneltTest::ChildProcess(VorneltTest::binary_directory() / "command_replay_helper.exe",
                                         {L"-path", game_directory.wstring(), mode}, game_directory)
            .wait();
    };
    auto settings_file = game_directory / "vornelt" / "config" / "settings.json";
    auto report_file = game_directory / "report.txt";

    ASSERT_EQ(run_helper(L"save"), 0);
    auto settings = nlohmann::json::parse(VorneltTest::read_text_file(settings_file));
    const nlohmann::json expected = {
        {"commands",
         {{"toggle", "true"}, {"words", "\"a b\" " + ansi_to_utf8("caf\xe9") + " \"\" x\\\"y"}, {"empty", ""}}}};
    EXPECT_EQ(settings, expected);
    EXPECT_EQ(VorneltTest::read_text_file(report_file), "run toggle true\n"
                                                        "run words \"a b\" caf\xe9 \"\" x\\\"y\n"
                                                        "run empty \n"
                                                        "console Command vornelt_failing failed: error\n");

    // Values that cannot be replayed, and one of a command that is not an autosave command.
    settings["commands"]["failing"] = "x";
    settings["commands"]["object_value"] = nlohmann::json::object();
    settings["commands"]["number_value"] = 5;
    settings["commands"]["null_value"] = nullptr;
    settings["commands"]["no_ansi_form"] = "\xd0\x96";
    settings["commands"]["plain"] = "p \"q r\"";
    std::ofstream(settings_file, std::ios::binary) << settings.dump(4);
    auto saved_text = VorneltTest::read_text_file(settings_file);
    // Removed so that the lines checked below can come from the second process alone.
    std::filesystem::remove(report_file);

    ASSERT_EQ(run_helper(L"replay"), 0);
    // The order is not that of the sorted keys in the file: toggle runs before empty. Unlike a
    // plugin's replay, a value that is no text is reported here and the commands after it are
    // still handled.
    EXPECT_EQ(VorneltTest::read_text_file(report_file),
              "run toggle true\n"
              "run words \"a b\" caf\xe9 \"\" x\\\"y\n"
              "run empty \n"
              "console [Vornelt] Command failing failed to load from config\n"
              "run plain p \"q r\"\n"
              "console [Vornelt] Command object_value failed to load from config\n"
              "console [Vornelt] Command number_value failed to load from config\n"
              "console [Vornelt] Command null_value failed to load from config\n"
              "console [Vornelt] Command no_ansi_form failed to load from config\n");
    EXPECT_EQ(VorneltTest::read_text_file(settings_file), saved_text);
}

} // namespace
} // namespace Vornelt
