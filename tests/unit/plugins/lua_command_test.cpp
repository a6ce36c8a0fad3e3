// Console commands of Lua plugins: registration from Lua, runs through the registry's own line
// execution, and removal with the plugin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/module.hpp>

#include "lua_test_support.hpp"
#include "plugins/lua/lua_api.hpp"

namespace {

using Vornelt::Plugins::LuaPlugin;
using VorneltTest::expect_lua_error;
using VorneltTest::run_lua;
using Strings = std::vector<std::string>;

// A plugin whose name has a blank, and a helper that registers a command with defaults.
const std::string commands_script = VorneltTest::metadata_of("Lua Commands", true) +
                                    "function register(name, f, min_args, max_args, autosave)\n"
                                    "    Vornelt.command.registerCommand(name, 'tests', 'Help of ' .. name, nil,\n"
                                    "        autosave or false, min_args or 0, max_args or 3, true, false, f)\n"
                                    "end\n"
                                    "function PluginInit() return true end\n"
                                    "function PluginLoad() end\n"
                                    "function PluginUnload() end\n";

// Runs a line as typed under the framework's own module handle, so a test passes through name
// lookup and argument counting before the Lua function is reached.
Vornelt::CommandResult execute(const std::string &line) {
    return Vornelt::Command::execute_command_impl(Vornelt::get_vornelt_module(), line);
}

// Searches the global command list for an exact, case-sensitive full name. The shared pointer
// keeps the command alive even if it is removed from the list meanwhile.
std::shared_ptr<Vornelt::Command> registered(const std::string &full_name) {
    for(const auto &command : Vornelt::commands) {
        if(command->full_name == full_name) {
            return command;
        }
    }
    // Callers have to check for null, as the test below does before it reads any field.
    return nullptr;
}

class LuaCommands : public VorneltTest::LuaPluginTest {};

// The rows follow the argument positions, and each breaks a single argument or the count, so the
// reported position has to be that of the broken one.
TEST_F(LuaCommands, RegisterCommandChecksItsArgumentsInOrder) {
    LuaPlugin &plugin = initialised("commands.lua", commands_script);
    // The boolean positions take no substitutes: nil, 1, 0 and 'yes' are refused although Lua
    // would accept them as conditions. A table with __call is refused too, since the check is for
    // the function type and not for being callable.
    const struct {
        const char *arguments;
        const char *error;
    } cases[] = {
        {"", "Invalid number of arguments in function command.register_command."},
        {"'a', 'c', 'h', nil, false, 0, 1, true, false, f, 'extra'",
         "Invalid number of arguments in function command.register_command."},
        {"{}, 'c', 'h', nil, false, 0, 1, true, false, f", "bad argument #1 to 'registerCommand'"},
        {"'a', 'c', 'h', {}, false, 0, 1, true, false, f", "bad argument #4 to 'registerCommand'"},
        {"'a', 'c', 'h', nil, 1, 0, 1, true, false, f", "Argument 5 of register_command must be a boolean."},
        {"'a', 'c', 'h', nil, nil, 0, 1, true, false, f", "Argument 5 of register_command must be a boolean."},
        {"'a', 'c', 'h', nil, false, 'x', 1, true, false, f", "bad argument #6 to 'registerCommand'"},
        {"'a', 'c', 'h', nil, false, 0, 1.5, true, false, f", "bad argument #7 to 'registerCommand'"},
        {"'a', 'c', 'h', nil, false, 0, 1, 'yes', false, f", "Argument 8 of register_command must be a boolean."},
        {"'a', 'c', 'h', nil, false, 0, 1, true, 0, f", "Argument 9 of register_command must be a boolean."},
        {"'a', 'c', 'h', nil, false, 0, 1, true, false, 7", "Argument 10 of register_command must be a function."},
        {"'a', 'c', 'h', nil, false, 0, 1, true, false, setmetatable({}, {__call = f})",
         "Argument 10 of register_command must be a function."},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        // The call sits in an inner function instead of being handed to pcall directly, because
        // Lua takes the name in "bad argument #1 to 'registerCommand'" from the calling code.
        // Called straight by pcall the function could appear as '?'. The local f stands for a
        // valid last argument.
        const std::string result =
            run_lua(plugin.state(), std::string("local f = function() end "
                                                "return pcall(function() Vornelt.command.registerCommand(") +
                                        c.arguments + ") end)");
        // The 'bad argument' rows give just the start of the message, without the reason that Lua
        // adds in brackets.
        expect_lua_error(result, c.error);
    }
    EXPECT_TRUE(Vornelt::commands.empty()) << "no refused registration left a command";
}

TEST_F(LuaCommands, ARegisteredCommandRunsItsFunctionUnderItsFullName) {
    LuaPlugin &plugin = initialised("commands.lua", commands_script);
    // The function stores its arguments joined by commas, then '#' and their number, so that a
    // wrong split of the line shows up even if the joined text looks right.
    ASSERT_EQ(run_lua(plugin.state(),
                      "Vornelt.command.registerCommand('Greet', 'tests', 'Greets.', '<who> [how]', true, 1, 2, true, "
                      "true, function(arguments) seen = table.concat(arguments, ',') .. '#' .. #arguments "
                      "return true end)"),
              "");
    // The full name is the plugin's name and the command's name joined by an underscore, in lower
    // case and with the blank replaced: 'Lua Commands' and 'Greet' give lua_commands_greet.
    const auto command = registered("lua_commands_greet");
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->name, "Greet") << "the name keeps its case";
    EXPECT_EQ(command->category, "tests");
    EXPECT_EQ(command->help, "Greets.");
    EXPECT_EQ(command->params, "<who> [how]");
    EXPECT_TRUE(command->autosave);
    EXPECT_EQ(command->min_args, 1u);
    EXPECT_EQ(command->max_args, 2u);
    EXPECT_TRUE(command->can_call_from_console);
    EXPECT_TRUE(command->is_public);
    // The owner is recorded on the command itself, which tells commands of different plugins apart
    // in the shared list.
    EXPECT_EQ(command->plugin, &plugin);
    // A Lua command has no native function. A null here is normal, and code that runs commands has
    // to go through the plugin instead.
    EXPECT_EQ(command->function, nullptr);

    // The function lives in the plugin's state under the name as registered.
    ASSERT_TRUE(Vornelt::Plugins::lua_push_registry_table(plugin.state()));
    // Pops the table and makes it a global. It is the same table and not a copy, so scripts see
    // and can change what the command code uses.
    lua_setglobal(plugin.state(), "registry");
    // The key is 'Greet' with its case kept, unlike the full name, so looking up the function with
    // a lower-cased name would find nil.
    EXPECT_EQ(run_lua(plugin.state(), "return type(registry.commands.Greet), registry.commands.greet"), "function|nil");

    // The quoted words arrive as one argument without their quotes, giving two in total, which is
    // exactly the maximum registered above.
    EXPECT_EQ(execute("lua_commands_greet world \"very kindly\""), Vornelt::COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(run_lua(plugin.state(), "return seen"), "world,very kindly#2");
    // Lower case is applied when a command is registered, not when a line is typed.
    EXPECT_EQ(execute("Lua_Commands_Greet world"), Vornelt::COMMAND_RESULT_NOT_FOUND) << "full names are typed exactly";
    // The state is reused for every run, so a value left behind each time would pile up on its
    // stack.
    EXPECT_EQ(lua_gettop(plugin.state()), 0) << "every run leaves the stack as it was";
}

TEST_F(LuaCommands, TheOutcomeOfTheFunctionIsTheCommandsResult) {
    LuaPlugin &plugin = initialised("commands.lua", commands_script);
    // Success follows Lua's idea of truth: 0, a string and an empty table all count as success.
    // False is a silent error, nil an error with a warning, and a raised error is logged at debug
    // level. An error value that is not text, such as a table, is logged as "Unknown error."
    const struct {
        const char *name;
        const char *function;
        const char *line;
        Vornelt::CommandResult result;
        Strings log;
    } cases[] = {
        {"yes", "function() return true end", "lua_commands_yes", Vornelt::COMMAND_RESULT_SUCCESS, {}},
        {"zero", "function() return 0 end", "lua_commands_zero", Vornelt::COMMAND_RESULT_SUCCESS, {}},
        {"text", "function() return 'done' end", "lua_commands_text a b c", Vornelt::COMMAND_RESULT_SUCCESS, {}},
        {"table", "function() return {} end", "lua_commands_table", Vornelt::COMMAND_RESULT_SUCCESS, {}},
        {"no", "function() return false end", "lua_commands_no", Vornelt::COMMAND_RESULT_ERROR, {}},
        {"nothing",
         "function() end",
         "lua_commands_nothing",
         Vornelt::COMMAND_RESULT_ERROR,
         {"WARN [Vornelt] Lua command lua_commands_nothing returned nil"}},
        {"raises",
         "function() error('refused', 0) end",
         "lua_commands_raises",
         Vornelt::COMMAND_RESULT_ERROR,
         {"DEBUG [Vornelt] Lua command lua_commands_raises failed: refused"}},
        {"raises_table",
         "function() error({}) end",
         "lua_commands_raises_table",
         Vornelt::COMMAND_RESULT_ERROR,
         {"DEBUG [Vornelt] Lua command lua_commands_raises_table failed: Unknown error."}},
        {"counted", "function() called = true return true end", "lua_commands_counted a b c d",
         Vornelt::COMMAND_RESULT_TOO_MANY_ARGUMENTS},
        {"needy", "function() called = true return true end", "lua_commands_needy",
         Vornelt::COMMAND_RESULT_NOT_ENOUGH_ARGUMENTS},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // With a minimum of 1, the bare line of 'needy' has too few arguments. The other rows
        // accept 0 to 3, the maximum coming from the helper's default, so 'text' with three
        // arguments still runs and 'counted' with four does not.
        const int min_args = std::string(c.name) == "needy" ? 1 : 0;
        ASSERT_EQ(run_lua(plugin.state(), "register('" + std::string(c.name) + "', " + c.function + ", " +
                                              std::to_string(min_args) + ")"),
                  "");
        // The result is checked inside the lambda so that the captured lines are those of this one
        // run, without the registration before it.
        const auto lines = lines_during([&] { EXPECT_EQ(execute(c.line), c.result); });
        // The last two rows leave out the log, which makes it empty: a refused count is expected
        // to log nothing.
        EXPECT_EQ(lines, c.log);
        EXPECT_EQ(lua_gettop(plugin.state()), 0);
    }
    // Both functions with a refused count would set this global, so nil proves that neither was
    // entered.
    EXPECT_EQ(run_lua(plugin.state(), "return called"), "nil") << "a count refused is refused before the call";

    // A function that is gone from the plugin's state.
    ASSERT_TRUE(Vornelt::Plugins::lua_push_registry_table(plugin.state()));
    lua_setglobal(plugin.state(), "registry");
    // Removes the function but leaves the command in the global list, so the name is still found
    // and the failure comes at the later step of fetching the function.
    run_lua(plugin.state(), "registry.commands.yes = nil");
    EXPECT_EQ(lines_during([&] { EXPECT_EQ(execute("lua_commands_yes"), Vornelt::COMMAND_RESULT_ERROR); }),
              Strings{"WARN [Vornelt] Lua command lua_commands_yes not found"});
}

TEST_F(LuaCommands, ASecondRegistrationOfANameIsRefusedAndKeepsTheFirstFunction) {
    LuaPlugin &plugin = initialised("commands.lua", commands_script);
    LuaPlugin &other =
        initialised("other.lua", VorneltTest::metadata_of("Other") + "function PluginInit() return true end\n");
    EXPECT_EQ(run_lua(plugin.state(), "register('twice', function() answer = 'first' return true end)"), "");
    // The second function would set another answer, which lets the next run show whose function is
    // stored.
    EXPECT_EQ(run_lua(plugin.state(), "return pcall(register, 'twice', function() answer = 'second' return true end)"),
              "false|Command twice already registered!");
    // The refusal has to happen before the function is stored. Otherwise the command would remain
    // while its entry already held the second function.
    EXPECT_EQ(execute("lua_commands_twice"), Vornelt::COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(run_lua(plugin.state(), "return answer"), "first");

    // Names are the plugin's own: another plugin may take them. Another case is another name, but one full
    // name: it is refused, as is a name of another plugin that gives a full name already taken.
    EXPECT_EQ(run_lua(other.state(), "Vornelt.command.registerCommand('twice', 'c', 'h', nil, false, 0, 0, true, "
                                     "false, function() answer = 'other' return true end)"),
              "");
    // 'TWICE' would be a separate key in the table of functions, but its full name is again
    // lua_commands_twice, and that is what collides.
    EXPECT_EQ(run_lua(plugin.state(), "return pcall(register, 'TWICE', function() return true end)"),
              "false|Command TWICE already registered!");
    // Plugin 'Other' with 'commands_twice' gives other_commands_twice, which is still free.
    EXPECT_EQ(run_lua(other.state(), "return pcall(Vornelt.command.registerCommand, 'commands_twice', 'c', 'h', nil, "
                                     "false, 0, 0, true, false, function() return true end)"),
              "true");
    // A plugin named 'Lua' with the command 'commands_twice' arrives at lua_commands_twice, the
    // full name that 'Lua Commands' already holds with 'twice'. Uniqueness therefore has to be
    // checked on the joined name across all plugins.
    LuaPlugin &lua =
        initialised("lua.lua", VorneltTest::metadata_of("Lua") + "function PluginInit() return true end\n");
    EXPECT_EQ(run_lua(lua.state(), "return pcall(Vornelt.command.registerCommand, 'commands_twice', 'c', 'h', nil, "
                                   "false, 0, 0, true, false, function() return true end)"),
              "false|Command commands_twice already registered!");
    Strings full_names;
    for(const auto &command : Vornelt::commands) {
        full_names.push_back(*command->full_name);
    }
    // Three names in order of registration: the refused attempts have added nothing and moved
    // nothing.
    EXPECT_EQ(full_names, (Strings{"lua_commands_twice", "other_twice", "other_commands_twice"}));
    // Run once more after the collisions, to show that neither they nor the other plugin's 'twice'
    // replaced the first function.
    EXPECT_EQ(execute("lua_commands_twice"), Vornelt::COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(run_lua(plugin.state(), "return answer"), "first");
}

// The registration is attempted at the top level of the script, when the plugin is not in the list
// yet and cannot be found from its state.
TEST_F(LuaCommands, TheMainChunkCannotRegisterYet) {
    auto plugin = std::make_unique<LuaPlugin>(
        write_plugin_file("early.lua", VorneltTest::metadata_of("Early") +
                                           "early = {pcall(Vornelt.command.registerCommand, 'a', 'c', 'h', nil, "
                                           "false, 0, 0, true, false, function() end)}\n"));
    // The script wraps its call in pcall and keeps the outcome in a global. That lets the main
    // chunk finish, so the error can be read afterwards.
    EXPECT_EQ(run_lua(plugin->state(), "return early[1], early[2]"), "false|Unknown plugin.");
    EXPECT_TRUE(logged("WARN [Vornelt] Could not get plugin for lua state."));
    lua_close(plugin->state());
}

TEST_F(LuaCommands, UnloadingAPluginRemovesExactlyItsCommands) {
    LuaPlugin &plugin = initialised("commands.lua", commands_script);
    LuaPlugin &other =
        initialised("other.lua", VorneltTest::metadata_of("Other") + "function PluginInit() return true end\n");
    // A native command without a Lua plugin behind it, to show that removal by owner passes over
    // it.
    Vornelt::Command framework(
        "framework_command", "tests", "", std::nullopt, [](int, const char **) { return true; }, false, 0, 0, true,
        false);
    // Calls the API directly because the register helper is defined in the script of the first
    // plugin alone.
    auto register_other = [&](const char *name) {
        run_lua(other.state(), std::string("Vornelt.command.registerCommand('") + name +
                                   "', 'c', 'h', nil, false, 0, 0, true, false, function() return true end)");
    };
    // Registrations of the three owners alternate, so the plugin's commands are first and fourth
    // among five. Removing one block from the list, or skipping an element after an erase, would
    // give a wrong remainder.
    run_lua(plugin.state(), "register('first', function() return true end)");
    register_other("one");
    framework.register_command_impl(Vornelt::get_vornelt_module());
    run_lua(plugin.state(), "register('second', function() return true end)");
    register_other("two");

    // The plugin is loaded first so that unload() acts on a plugin in its loaded state.
    plugin.load();
    plugin.unload();
    Strings left;
    for(const auto &command : Vornelt::commands) {
        left.push_back(*command->full_name);
    }
    // The remaining commands keep their relative order. The framework's command carries the prefix
    // vornelt_, as a plugin's command carries its plugin's name.
    EXPECT_EQ(left, (Strings{"other_one", "vornelt_framework_command", "other_two"}));
    EXPECT_EQ(execute("lua_commands_first"), Vornelt::COMMAND_RESULT_NOT_FOUND);
    // The survivor is run and not just listed, which shows that its function in the other plugin's
    // state is intact.
    EXPECT_EQ(execute("other_two"), Vornelt::COMMAND_RESULT_SUCCESS);
}

TEST_F(LuaCommands, LuaCommandsAreNeverReplayed) {
    LuaPlugin &plugin = initialised("commands.lua", commands_script);
    // Autosave is true, which would make the command a candidate for replay. The counter starts
    // from nil, hence 'runs or 0'.
    run_lua(plugin.state(), "register('saved', function(arguments) runs = (runs or 0) + 1 return true end, 0, 1, "
                            "true)");
    // Run with an argument, so that there is a complete line that could have been saved.
    EXPECT_EQ(execute("lua_commands_saved kept"), Vornelt::COMMAND_RESULT_SUCCESS);
    Vornelt::Command::load_commands_settings_impl(Vornelt::get_vornelt_module());
    // A replay by the settings load would have called the function a second time and made this 2.
    EXPECT_EQ(run_lua(plugin.state(), "return runs"), "1");
}

} // namespace
