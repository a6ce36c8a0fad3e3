// The command record, the registry, the run rule and the console messages of a run.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/plugins/plugin.hpp>

#include "command_test_support.hpp"
#include "core/commands_set_up.hpp"
#include "fake_dll_plugin.hpp"

namespace Vornelt {
namespace {

using VorneltTest::CommandRegistryTest;
using VorneltTest::console_lines;
using VorneltTest::is_opaque_white;
using VorneltTest::runtime_error_of;

// Also serves as a known address: the construction test compares the stored function pointer with
// it.
bool succeed(int, const char **) {
    return true;
}

bool fail(int, const char **) {
    return false;
}

// What the last run of `record_arguments` received.
std::optional<std::vector<std::string>> received;
// The array pointer exactly as the command got it, kept apart from the copied strings so that a
// null array can be told from an empty list. It is only compared, not read through, after the run.
const char **received_array = nullptr;

// The emplace comes before the loop, so a run without arguments still leaves an empty list behind.
// Tests rely on this: no value in received means that the command did not run. The strings are
// copied so that they can be checked after the call has returned.
bool record_arguments(int count, const char **arguments) {
    received_array = arguments;
    received.emplace();
    for(int i = 0; i < count; ++i) {
        received->push_back(arguments[i]);
    }
    return true;
}

// Builds a command without registering it. It is made with autosave off and callable from the
// console, and by default it takes no arguments, succeeds and is private.
Command make_command(std::string name, std::uint32_t min_args = 0, std::uint32_t max_args = 0,
                     CommandFunction function = succeed, bool is_public = false) {
    return Command(std::move(name), "test", "A test command.", std::nullopt, function, false, min_args, max_args, true,
                   is_public);
}

// Turns a bare number into a module handle. No DLL is loaded for it, so it serves only as the
// identity under which a fake plugin is entered and looked up.
HMODULE fake_module(std::uintptr_t address) {
    return reinterpret_cast<HMODULE>(address);
}

// Construction ------------------------------------------------------------------------------------

TEST(CommandConstruction, ChecksCountsAndFunction) {
    // The expected messages say mixed_case although the command is built as Mixed_Case, so the
    // name is already in lower case when the checks run. The row with both faults, 2 above 1 and a
    // null function, fixes their order: the message about the counts wins.
    struct Case {
        const char *description;
        std::uint32_t min_args;
        std::uint32_t max_args;
        CommandFunction function;
        const char *error;
    };
    const Case cases[] = {
        {"valid", 1, 2, succeed, "(nothing thrown)"},
        {"equal counts", 3, 3, succeed, "(nothing thrown)"},
        {"minimum above maximum", 2, 1, succeed,
         "Command mixed_case has a minimum argument count greater than the maximum argument count"},
        {"null function", 0, 0, nullptr, "Command mixed_case has a null function"},
        {"the counts are checked first", 2, 1, nullptr,
         "Command mixed_case has a minimum argument count greater than the maximum argument count"},
    };
    // A row without an error expects the text (nothing thrown), so valid and refused constructions
    // go through the same comparison.
    for(const auto &c : cases) {
        EXPECT_EQ(runtime_error_of([&] { make_command("Mixed_Case", c.min_args, c.max_args, c.function); }), c.error)
            << c.description;
    }
}

TEST(CommandConstruction, StoresItsArguments) {
    Command command("Mixed_Case", "debug", "Help.", "[enable: boolean]", succeed, true, 1, 2, false, true);
    EXPECT_EQ(command.name, "mixed_case");
    EXPECT_EQ(command.full_name, std::nullopt);
    // The owner is an optional pointer with three states: no value means that no owner is known,
    // null means the framework, and anything else is a plugin. This constructor starts with null.
    // The assertion has to stop the test here, since the next line reads the optional.
    ASSERT_TRUE(command.plugin.has_value());
    EXPECT_EQ(*command.plugin, nullptr);
    EXPECT_EQ(command.category, "debug");
    EXPECT_EQ(command.help, "Help.");
    EXPECT_EQ(command.params, "[enable: boolean]");
    EXPECT_EQ(command.function, succeed);
    EXPECT_TRUE(command.autosave);
    EXPECT_EQ(command.min_args, 1U);
    EXPECT_EQ(command.max_args, 2U);
    EXPECT_FALSE(command.can_call_from_console);
    EXPECT_TRUE(command.is_public);

    // The shorter constructor takes a single count, which becomes both the minimum and the
    // maximum.
    Command single("One", "debug", "Help.", std::nullopt, succeed, false, 3, true, false);
    EXPECT_EQ(single.min_args, 3U);
    EXPECT_EQ(single.max_args, 3U);

    // The constructor without a function checks and changes less: the name keeps its capitals, a
    // minimum of 2 above a maximum of 1 is accepted, and the owner has no value instead of null.
    Command without_function("Mixed_Case", "lua", "Help.", std::nullopt, false, 2, 1, true, false);
    EXPECT_EQ(without_function.name, "Mixed_Case");
    EXPECT_EQ(without_function.function, nullptr);
    EXPECT_EQ(without_function.min_args, 2U);
    EXPECT_EQ(without_function.max_args, 1U);
    EXPECT_FALSE(without_function.plugin.has_value());
    EXPECT_EQ(without_function.full_name, std::nullopt);
}

// Running with counts -----------------------------------------------------------------------------

TEST_F(CommandRegistryTest, CallChecksTheArgumentCount) {
    // Both limits are inclusive. With 2..5, counts 2 and 5 run while 1 and 6 are refused, so each
    // edge is tested from both sides.
    struct Case {
        std::uint32_t min_args;
        std::uint32_t max_args;
        std::size_t count;
        CommandResult expected;
    };
    const Case cases[] = {
        {1, 1, 0, COMMAND_RESULT_NOT_ENOUGH_ARGUMENTS},
        {1, 1, 1, COMMAND_RESULT_SUCCESS},
        {1, 1, 2, COMMAND_RESULT_TOO_MANY_ARGUMENTS},
        {0, 0, 0, COMMAND_RESULT_SUCCESS},
        {0, 0, 1, COMMAND_RESULT_TOO_MANY_ARGUMENTS},
        {2, 5, 1, COMMAND_RESULT_NOT_ENOUGH_ARGUMENTS},
        {2, 5, 2, COMMAND_RESULT_SUCCESS},
        {2, 5, 5, COMMAND_RESULT_SUCCESS},
        {2, 5, 6, COMMAND_RESULT_TOO_MANY_ARGUMENTS},
    };
    // Six strings, because the largest count in the table is 6 and the array must be at least as
    // long as the count that is passed with it.
    const char *arguments[] = {"1", "2", "3", "4", "5", "6"};
    for(const auto &c : cases) {
        EXPECT_EQ(make_command("counted", c.min_args, c.max_args).call(c.count, arguments), c.expected)
            << c.min_args << ".." << c.max_args << " with " << c.count;
    }
    // A count within the limits reaches the function, and its false becomes the error result. This
    // keeps a failed run apart from a refused count.
    EXPECT_EQ(make_command("fails", 0, 1, fail).call(0, nullptr), COMMAND_RESULT_ERROR);

    // The maximum is tested before the minimum.
    Command inverted("inverted", "test", "", std::nullopt, false, 3, 1, true, false);
    // Only the constructor without a function lets a minimum of 3 stand above a maximum of 1, so
    // the function is set afterwards.
    inverted.function = succeed;
    // Two arguments break both limits, above 1 and below 3, and the result names the maximum. One
    // argument passes the maximum and is then caught by the minimum.
    EXPECT_EQ(inverted.call(2, arguments), COMMAND_RESULT_TOO_MANY_ARGUMENTS);
    EXPECT_EQ(inverted.call(1, arguments), COMMAND_RESULT_NOT_ENOUGH_ARGUMENTS);
}

TEST_F(CommandRegistryTest, CallWithAVectorPassesItsStrings) {
    auto command = make_command("recorded", 0, 3, record_arguments);
    // A value that is not null is planted first, so the null seen after the call must have come
    // from the run and not from the initial state.
    received_array = reinterpret_cast<const char **>(1);
    EXPECT_EQ(command.call(std::vector<std::string>{}), COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(received_array, nullptr);
    EXPECT_EQ(received, std::vector<std::string>{});

    // The strings go to the function as they are, not through the command-line splitter: the blank
    // in the first one doesn't divide it, and the empty one keeps its place.
    EXPECT_EQ(command.call(std::vector<std::string>{"a b", "", "c"}), COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(received, (std::vector<std::string>{"a b", "", "c"}));
}

// The count of 0 is within the limits, so the call gets as far as the missing function. It reports
// an error instead of throwing, and the message shows the name with its capitals kept.
TEST_F(CommandRegistryTest, ACommandWithoutFunctionFailsWithADebugLine) {
    Command command("Lua_Command", "lua", "", std::nullopt, false, 0, 0, true, false);
    EXPECT_EQ(command.call(0, nullptr), COMMAND_RESULT_ERROR);
    EXPECT_EQ(console_texts(), std::vector<std::string>{"[Vornelt] Command Lua_Command function has a null pointer\n"});
}

// Full names and registration ---------------------------------------------------------------------

TEST_F(CommandRegistryTest, FullNamesFollowTheOwner) {
    // A full name is the owner's name, an underscore and the command's name. Each blank in the
    // owner's name becomes an underscore, so two blanks give two, and only ASCII letters are
    // lowered: the bytes \xc3\x89 stay as they are while the T between them becomes t. Dots and
    // dashes are kept.
    struct Case {
        const char *plugin_name; // null: the framework
        const char *name;
        const char *stored_name;
        const char *full_name;
    };
    const Case cases[] = {
        {nullptr, "Version", "version", "vornelt_version"},
        {"Map Tools", "Reload", "reload", "map_tools_reload"},
        {"My Plugin", "test", "test", "my_plugin_test"},
        {"Dot.Dash-Name", "X", "x", "dot.dash-name_x"},
        {"Two  Blanks", "b", "b", "two__blanks_b"},
        {"Caf\xc3\xa9 \xc3\x89T\xc3\x89", "C", "c", "caf\xc3\xa9_\xc3\x89t\xc3\x89_c"},
    };
    // Raised before each use, so every fake plugin gets a handle of its own and the lookup by
    // module can't find the owner from an earlier row. The first one is 0x51010000.
    std::uintptr_t next_module = 0x51000000;
    for(const auto &c : cases) {
        HMODULE module = get_vornelt_module();
        Plugins::Plugin *owner = nullptr;
        if(c.plugin_name != nullptr) {
            module = fake_module(next_module += 0x10000);
            owner = add_plugin(c.plugin_name, module);
        }
        auto command = make_command(c.name);
        command.register_command_impl(module);

        // Registration fills in the caller's object as well as the registry's entry, so both are
        // checked for the name, the full name and the owner.
        EXPECT_EQ(command.name, c.stored_name);
        EXPECT_EQ(command.full_name, c.full_name);
        EXPECT_EQ(command.plugin, owner);
        ASSERT_FALSE(commands.empty());
        const auto &entry = *commands.back();
        EXPECT_EQ(entry.name, c.stored_name);
        EXPECT_EQ(entry.full_name, c.full_name);
        EXPECT_EQ(entry.plugin, owner);
    }

    // A module that is no plugin registers as the framework does.
    auto command = make_command("Other");
    // kernel32 is a real loaded module that was not added as a plugin, so the lookup finds no
    // owner for it.
    command.register_command_impl(GetModuleHandleW(L"kernel32.dll"));
    EXPECT_EQ(command.full_name, "vornelt_other");
    EXPECT_EQ(command.plugin, nullptr);

    // The name of a command made without a function keeps its case; the full name is lower case.
    Command lua_style("MixedCase", "lua", "", std::nullopt, false, 0, 0, true, false);
    // The owner is set by hand because this constructor leaves it without a value. Null gives the
    // framework's prefix, while no value, set below, makes the full name impossible to form and
    // throws.
    lua_style.plugin = nullptr;
    EXPECT_EQ(lua_style.get_full_name(), "vornelt_mixedcase");
    lua_style.plugin.reset();
    EXPECT_THROW(lua_style.get_full_name(), std::logic_error);
}

// A clash is judged on the command's own name, not just on the full one: two plugins can't both
// register taken, although their full names would differ. The one exception is the framework,
// which may register a name that a plugin already holds. The reverse order is refused.
TEST_F(CommandRegistryTest, RegistrationRefusesEmptyAndTakenNames) {
    auto *plugin_a = add_plugin("Plugin A", fake_module(0x52000000));
    auto *plugin_b = add_plugin("Plugin B", fake_module(0x53000000));
    HMODULE framework = get_vornelt_module();
    HMODULE module_a = plugin_a->handle();
    HMODULE module_b = plugin_b->handle();

    auto empty = make_command("");
    EXPECT_EQ(runtime_error_of([&] { empty.register_command_impl(framework); }),
              "Cannot register command with empty name");

    struct Case {
        const char *description;
        HMODULE first;
        HMODULE second;
        bool refused;
    };
    const Case cases[] = {
        {"the framework twice", framework, framework, true},
        {"a plugin's, then the framework's", module_a, framework, false},
        {"the framework's, then a plugin's", framework, module_a, true},
        {"two plugins", module_a, module_b, true},
        {"one plugin twice", module_a, module_a, true},
    };
    for(const auto &c : cases) {
        // The registry is emptied for each row, since a command left from the row before would
        // cause a clash of its own. The two plugins stay registered throughout.
        commands.clear();
        make_command("taken").register_command_impl(c.first);
        // Spelled with a capital to show that names are compared after they are lowered.
        auto second = make_command("Taken");
        std::string error = runtime_error_of([&] { second.register_command_impl(c.second); });
        if(c.refused) {
            EXPECT_EQ(error, "Command taken already registered!") << c.description;
            EXPECT_EQ(commands.size(), 1U) << c.description;
            // A refused command stays as it was constructed, with no full name and a null owner,
            // so nothing in it suggests that it was registered.
            EXPECT_EQ(second.full_name, std::nullopt) << c.description;
            EXPECT_EQ(second.plugin, nullptr) << c.description;
        }
        else {
            EXPECT_EQ(error, "(nothing thrown)") << c.description;
            // Stops the test if an entry is absent, because the next two lines index the registry.
            // Just one row of the table is accepted, so the expected names can be written out
            // here.
            ASSERT_EQ(commands.size(), 2U) << c.description;
            EXPECT_EQ(commands[0]->full_name, "plugin_a_taken");
            EXPECT_EQ(commands[1]->full_name, "vornelt_taken");
        }
    }
}

TEST_F(CommandRegistryTest, EveryFullNameStandsOnceInTheRegistry) {
    // Two plugins whose names and commands join into one full name.
    auto *a_b = add_plugin("A B", fake_module(0x54000000));
    auto *a = add_plugin("A", fake_module(0x55000000));
    make_command("c").register_command_impl(a_b->handle());
    auto b_c = make_command("b_c");
    // Here the commands' own names, c and b_c, differ, so only a comparison of full names can find
    // the clash: A B with c and A with b_c both give a_b_c.
    EXPECT_EQ(runtime_error_of([&] { b_c.register_command_impl(a->handle()); }), "Command b_c already registered!");
    EXPECT_EQ(b_c.full_name, std::nullopt);
    ASSERT_EQ(commands.size(), 1U);
    EXPECT_EQ(commands[0]->plugin, a_b);

    // A plugin named like the framework registers the framework's names before the framework does: the
    // framework takes them, and the plugin's commands go.
    auto *impostor = add_plugin("Vornelt", fake_module(0x56000000));
    // The plugin's versions use a function that fails. If one of them were still found by the run
    // at the end, the result would be an error instead of success.
    make_command("version", 0, 0, fail).register_command_impl(impostor->handle());
    make_command("reload_plugins", 0, 0, fail).register_command_impl(impostor->handle());
    // One entry for a_b_c and two for the plugin. It confirms that the plugin really held both
    // names before the framework claims them.
    ASSERT_EQ(commands.size(), 3U);
    register_version_command();
    make_command("reload_plugins").register_command_impl(get_vornelt_module());
    std::vector<std::string> full_names;
    for(const auto &command : commands) {
        // Apart from a_b_c, what is left must belong to the framework, so its owner is null and
        // not the plugin.
        if(*command->full_name != "a_b_c") {
            EXPECT_EQ(command->plugin, nullptr) << *command->full_name;
        }
        full_names.push_back(*command->full_name);
    }
    // Counting finds a leftover duplicate, which a search for the first match would miss.
    EXPECT_EQ(std::count(full_names.begin(), full_names.end(), "vornelt_version"), 1);
    EXPECT_EQ(std::count(full_names.begin(), full_names.end(), "vornelt_reload_plugins"), 1);
    const auto texts = console_texts();
    for(const char *name : {"vornelt_version", "vornelt_reload_plugins"}) {
        EXPECT_EQ(std::count(texts.begin(), texts.end(),
                             std::string("[Vornelt] Plugin Vornelt registered command ") + name +
                                 ", which is the framework's; the plugin's command is removed.\n"),
                  1)
            << name;
    }
    // Drops the messages about the removed commands, so the comparison below sees just what the
    // run prints.
    console_lines.clear();
    EXPECT_EQ(Command::execute_command_impl(get_vornelt_module(), "vornelt_version"), COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(console_texts(), (std::vector<std::string>{"Vornelt version 1.1.0-rc.1"}));
}

TEST_F(CommandRegistryTest, TheRegistryKeepsACopyOfItsOwnType) {
    auto command = make_command("copied");
    command.register_command_impl(get_vornelt_module());
    // Changed after registration on purpose: the entry must keep the old text, which shows that
    // the registry doesn't refer back to the caller's object.
    command.help = "changed later";
    ASSERT_EQ(commands.size(), 1U);
    EXPECT_EQ(commands[0]->help, "A test command.");
    EXPECT_NE(commands[0].get(), &command);

    // A subclass copied as a Command would lose its own `call`, so it must register itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
    struct Derived : Command {
        Derived() : Command("derived", "test", "", std::nullopt, false, 0, 0, true, false) {}
        using Command::call;
        // Overriding one overload of call hides the others of that name in the base class, which
        // the using declaration above brings back.
        CommandResult call(std::size_t, const char **) const override { return COMMAND_RESULT_SUCCESS; }
    };
#pragma GCC diagnostic pop
    Derived derived;
    // The refusal comes as an exception before anything is added, so the registry still holds only
    // the first command.
    EXPECT_THROW(derived.register_command_impl(get_vornelt_module()), std::logic_error);
    EXPECT_EQ(commands.size(), 1U);
}

// The run rule ------------------------------------------------------------------------------------

TEST_F(CommandRegistryTest, TheRunRuleDecidesWhoMayRunWhat) {
    // Four kinds of caller meet commands from two owners, each with a private and a public one.
    // The last caller is a loaded module that has no plugin entry.
    HMODULE framework = get_vornelt_module();
    HMODULE module_a = add_plugin("Plugin A", fake_module(0x52000000))->handle();
    HMODULE module_b = add_plugin("Plugin B", fake_module(0x53000000))->handle();
    HMODULE other = GetModuleHandleW(L"kernel32.dll");

    // The commands record their runs, so the test can tell a command that was refused from one
    // that ran and returned a failure.
    make_command("fw_private", 0, 0, record_arguments).register_command_impl(framework);
    make_command("fw_public", 0, 0, record_arguments, true).register_command_impl(framework);
    make_command("a_private", 0, 0, record_arguments).register_command_impl(module_a);
    make_command("a_public", 0, 0, record_arguments, true).register_command_impl(module_a);

    struct Case {
        const char *caller_name;
        HMODULE caller;
        const char *line;
        const char *warning; // null: the run is allowed
    };
    // A public command runs for each caller tried here, a private one for its owner and the
    // framework. A module that is no plugin has a null owner, just like the framework's commands,
    // so it may run vornelt_fw_private. It doesn't get the framework's wider right, though:
    // plugin_a_a_private is refused.
    const Case cases[] = {
        {"framework", framework, "vornelt_fw_private", nullptr},
        {"framework", framework, "plugin_a_a_private", nullptr},
        {"plugin A", module_a, "vornelt_fw_private",
         "[Vornelt] Plugin Plugin A tried to call command fw_private from plugin vornelt\n"},
        {"plugin A", module_a, "vornelt_fw_public", nullptr},
        {"plugin A", module_a, "plugin_a_a_private", nullptr},
        {"plugin B", module_b, "vornelt_fw_private",
         "[Vornelt] Plugin Plugin B tried to call command fw_private from plugin vornelt\n"},
        {"plugin B", module_b, "plugin_a_a_private",
         "[Vornelt] Plugin Plugin B tried to call command a_private from plugin Plugin A\n"},
        {"plugin B", module_b, "plugin_a_a_public", nullptr},
        {"another module", other, "vornelt_fw_private", nullptr},
        {"another module", other, "plugin_a_a_private",
         "[Vornelt] Plugin vornelt tried to call command a_private from plugin Plugin A\n"},
        {"another module", other, "plugin_a_a_public", nullptr},
    };
    for(const auto &c : cases) {
        // Both records are cleared for each row, as a run or a warning from the row before would
        // otherwise pass for this one's.
        console_lines.clear();
        received.reset();
        CommandResult result = Command::execute_command_impl(c.caller, c.line);
        if(c.warning == nullptr) {
            EXPECT_EQ(result, COMMAND_RESULT_SUCCESS) << c.caller_name << ": " << c.line;
            EXPECT_TRUE(received.has_value()) << c.caller_name << ": " << c.line;
            EXPECT_EQ(console_texts(), std::vector<std::string>{}) << c.caller_name << ": " << c.line;
        }
        else {
            // A refused run gives the same result as an unknown command, so the caller can't tell
            // them apart by the result. Only the console warning gives the reason, and it uses the
            // command's short name.
            EXPECT_EQ(result, COMMAND_RESULT_NOT_FOUND) << c.caller_name << ": " << c.line;
            EXPECT_FALSE(received.has_value()) << c.caller_name << ": " << c.line;
            EXPECT_EQ(console_texts(), std::vector<std::string>{c.warning}) << c.caller_name << ": " << c.line;
        }
    }
}

// Results and console messages --------------------------------------------------------------------

TEST_F(CommandRegistryTest, ARunPrintsTheReasonOfAFailure) {
    register_version_command();
    make_command("need_two", 2, 2).register_command_impl(get_vornelt_module());
    make_command("fails", 0, 0, fail).register_command_impl(get_vornelt_module());

    struct Case {
        std::string line;
        CommandResult expected;
        std::vector<std::string> console;
    };
    const std::string version = "Vornelt version 1.1.0-rc.1";
    // The first argument of the split line is looked up as an exact full name. Quotes around it
    // and blanks before it make no difference, and '#' cuts off the 1 in vornelt_version# 1, so
    // that run has no arguments. Capitals or a missing prefix find nothing. An unknown or empty
    // name prints no message, unlike a command that was found and failed.
    const Case cases[] = {
        {"vornelt_version", COMMAND_RESULT_SUCCESS, {version}},
        {"vornelt_version 1",
         COMMAND_RESULT_TOO_MANY_ARGUMENTS,
         {"Command vornelt_version failed: too many arguments"}},
        {"\"vornelt_version\"", COMMAND_RESULT_SUCCESS, {version}},
        {"vornelt_version# 1", COMMAND_RESULT_SUCCESS, {version}},
        {"  vornelt_version  ", COMMAND_RESULT_SUCCESS, {version}},
        {"VORNELT_VERSION", COMMAND_RESULT_NOT_FOUND, {}},
        {"version", COMMAND_RESULT_NOT_FOUND, {}},
        {"vornelt_need_two x",
         COMMAND_RESULT_NOT_ENOUGH_ARGUMENTS,
         {"Command vornelt_need_two failed: not enough arguments"}},
        {"\"vornelt_need_two\" x \"y z\"", COMMAND_RESULT_SUCCESS, {}},
        {"vornelt_fails", COMMAND_RESULT_ERROR, {"Command vornelt_fails failed: error"}},
        {"", COMMAND_RESULT_NOT_FOUND, {}},
        {"   ", COMMAND_RESULT_NOT_FOUND, {}},
        {"# vornelt_version", COMMAND_RESULT_NOT_FOUND, {}},
    };
    for(const auto &c : cases) {
        console_lines.clear();
        EXPECT_EQ(Command::execute_command_impl(get_vornelt_module(), c.line), c.expected) << c.line;
        EXPECT_EQ(console_texts(), c.console) << c.line;
        // The color is the same for a command's own output and for the failure messages.
        for(const auto &line : console_lines) {
            EXPECT_TRUE(is_opaque_white(line.color)) << line.text;
        }
    }
}

TEST_F(CommandRegistryTest, TheVersionCommandIsTheFrameworks) {
    register_version_command();
    ASSERT_EQ(commands.size(), 1U);
    const Command &version = *commands[0];
    EXPECT_EQ(version.full_name, "vornelt_version");
    EXPECT_EQ(version.plugin, nullptr);
    EXPECT_EQ(version.category, "vornelt");
    EXPECT_EQ(version.help, "Prints the current version of Vornelt");
    EXPECT_EQ(version.params, std::nullopt);
    EXPECT_FALSE(version.autosave);
    EXPECT_EQ(version.min_args, 0U);
    EXPECT_EQ(version.max_args, 0U);
    EXPECT_TRUE(version.can_call_from_console);
    EXPECT_FALSE(version.is_public);

    // One argument: too many, and the command prints nothing of its own.
    const char *argument = "1";
    // Called directly, the command returns the result but prints no reason. The failure message in
    // the test above comes from execute_command_impl, which wraps the call.
    EXPECT_EQ(version.call(1, &argument), COMMAND_RESULT_TOO_MANY_ARGUMENTS);
    EXPECT_TRUE(console_lines.empty());
}

TEST_F(CommandRegistryTest, ACommandWithoutOwnerIsNotRun) {
    // Put into the registry by hand, because registering it would set an owner. The full name is
    // also set here, since the lookup needs it.
    auto orphan = std::make_shared<Command>(make_command("orphan", 0, 0, record_arguments));
    orphan->plugin.reset();
    orphan->full_name = "vornelt_orphan";
    commands.push_back(orphan);

    received.reset();
    // No plugin is added under this handle in the test. The message gives the handle in decimal,
    // so 0x54000000 appears as 1409286144.
    HMODULE caller = fake_module(0x54000000);
    EXPECT_EQ(Command::execute_command_impl(caller, "vornelt_orphan"), COMMAND_RESULT_NOT_FOUND);
    // The result alone wouldn't prove that the function was left alone, so the recorded arguments
    // are checked too.
    EXPECT_FALSE(received.has_value());
    EXPECT_EQ(console_texts(), std::vector<std::string>{"[Vornelt] Could not get plugin for module handle " +
                                                        std::to_string(0x54000000) + "\n"});
}

} // namespace
} // namespace Vornelt
