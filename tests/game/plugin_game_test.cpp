// Plugins inside a game client with the real vornelt.dll: this executable links vornelt.dll and is the
// stand-in game, so the framework starts up when it is attached and its plugin manager runs here. The
// test raises the tick event itself and types commands as the console does (with the framework's own
// module), and fixture plugins that import from vornelt.dll run their real code.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/event/tick.hpp>
#include <vornelt/module.hpp>
#include <vornelt/plugins/dll_plugin.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "standin_runner.hpp"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using VorneltTest::lines_of;
using VorneltTest::read_text_file;

// These tests run in the order written and build on each other: the libraries, their call records,
// the log and the loaded plugins all carry over. A test filtered out or moved changes what the
// later ones find.
class PluginGame : public testing::Test {
protected:
    static void SetUpTestSuite() { plugins = Vornelt::Plugins::get_plugins_path(); }

    static void tick() {
        // Counts on across all tests, so no two events raised here carry the same tick number.
        static std::uint32_t count = 0;
        Vornelt::Event::TickEvent event(Vornelt::Event::EVENT_TIME_BEFORE, {33, ++count});
        Vornelt::Event::EventHandler<Vornelt::Event::TickEvent>::dispatch(event);
    }

    // Goes straight to the framework's own command execution, and the result says whether the
    // command was found and succeeded.
    static Vornelt::CommandResult type(const char *line) {
        return Vornelt::Command::execute_command_impl(Vornelt::get_vornelt_module(), line);
    }

    // The variant picks the fixture's build and file_name is the name it gets as a plugin.
    // Overwriting lets a copy left by an earlier run be replaced instead of making the test fail.
    static fs::path copy_fixture(const wchar_t *variant, const wchar_t *file_name) {
        auto target = plugins / file_name;
        fs::copy_file(VorneltTest::binary_directory() / (std::wstring(L"fixture_plugin_") + variant + L".dll"), target,
                      fs::copy_options::overwrite_existing);
        return target;
    }

    // Each fixture notes its calls in a file beside it, such as commanding.dll.calls. The record
    // grows over reloads, so the expected lists hold the whole history since the first load.
    static Strings calls_of(const fs::path &library) { return lines_of(read_text_file(library.wstring() + L".calls")); }

    static std::string log() { return read_text_file(plugins.parent_path() / "vornelt.log"); }

    // Compares the ends of lines, so anything written ahead of the level does not matter. It
    // returns a count because the tests also have to notice a message logged twice.
    static long logged(const std::string &line) {
        auto lines = lines_of(log());
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string &logged_line) { return logged_line.ends_with(line); });
    }

    // A count rather than a yes or no, so that a command left behind by an unloaded plugin shows
    // up as 2 next to its new registration.
    static long commands_named(const std::string &full_name) {
        return std::count_if(Vornelt::commands.begin(), Vornelt::commands.end(),
                             [&](const auto &command) { return command->full_name == full_name; });
    }

    /// A path as the text that a Lua script opens it by.
    static std::string lua_text(const fs::path &path) {
        // UTF-8 is asked for explicitly, since string() would convert to the system's code page on
        // Windows. The copy turns char8_t into plain char with the bytes unchanged.
        const std::u8string text = path.u8string();
        return std::string(text.begin(), text.end());
    }

    static inline fs::path plugins;
};

TEST_F(PluginGame, StartUpSetsUpThePluginsOfAnEmptyFolder) {
    // Creating the directory is logged once only if the folder did not exist when the process
    // started, so this relies on a fresh folder.
    EXPECT_EQ(logged("INFO [Vornelt] Creating plugins directory..."), 1) << log();
    EXPECT_EQ(logged("INFO [Vornelt] Initializing plugins..."), 1) << log();
    EXPECT_TRUE(fs::is_directory(plugins));
    EXPECT_EQ(commands_named("vornelt_reload_plugins"), 1);
}

TEST_F(PluginGame, AReloadFindsNewPluginsAndTheNextTickLoadsThemOnce) {
    auto commanding = copy_fixture(L"reload_command", L"commanding.dll");
    auto reloadable = copy_fixture(L"reloadable", L"reloadable.dll");
    auto kept = copy_fixture(L"init_false", L"kept.dll");
    EXPECT_EQ(type("vornelt_reload_plugins"), Vornelt::COMMAND_RESULT_SUCCESS);
    // The reload itself goes no further than init. The load calls wait for a tick, so "load" must
    // not be in the record yet.
    EXPECT_EQ(calls_of(commanding), (Strings{"metadata", "init"}));
    EXPECT_EQ(commands_named("reload_command_reload"), 1) << "registered by the plugin's init";
    auto *plugin = Vornelt::Plugins::get_dll_plugin(GetModuleHandleW(commanding.c_str()));
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->name(), "Reload Command");

    // The first tick loads the plugins. The second must add nothing, which shows that loading is
    // not repeated on every tick.
    tick();
    tick();
    EXPECT_EQ(calls_of(commanding), (Strings{"metadata", "init", "load"}));
    EXPECT_EQ(calls_of(reloadable), (Strings{"metadata", "init", "load"}));
    EXPECT_EQ(calls_of(kept), (Strings{"metadata", "init", "load"}));
}

TEST_F(PluginGame, APluginsCommandThatAsksForAReloadGetsItOnTheNextTick) {
    auto commanding = plugins / "commanding.dll";
    auto reloadable = plugins / "reloadable.dll";
    auto kept = plugins / "kept.dll";
    EXPECT_EQ(type("reload_command_reload"), Vornelt::COMMAND_RESULT_SUCCESS);
    // The command calls the reload from inside the plugin's own code. Unloading the library at
    // that moment would free the code being run, so the request is accepted and put off.
    EXPECT_EQ(calls_of(commanding).back(), "reload 0") << "the reload reports success at once";
    EXPECT_EQ(logged("DEBUG [Vornelt] Plugin code is running; the plugins are reloaded on the next tick."), 1) << log();
    EXPECT_EQ(calls_of(reloadable), (Strings{"metadata", "init", "load"})) << "nothing unloaded under the command";

    // A file added meanwhile is found by that reload.
    auto late = copy_fixture(L"no_init", L"late.dll");
    // A single tick carries out the whole reload: unload, free, read the metadata, init and load
    // again.
    tick();
    EXPECT_EQ(calls_of(commanding),
              (Strings{"metadata", "init", "load", "reload 0", "unload", "freed", "metadata", "init", "load"}));
    EXPECT_EQ(calls_of(reloadable),
              (Strings{"metadata", "init", "load", "unload", "freed", "metadata", "init", "load"}));
    // This plugin is passed over by the reload: no unload or second init joins its record, while
    // the two others went through both.
    EXPECT_EQ(calls_of(kept), (Strings{"metadata", "init", "load"}));
    EXPECT_EQ(calls_of(late), (Strings{"metadata", "load"}));

    // The reloaded library registered its command again, under the same name.
    EXPECT_EQ(commands_named("reload_command_reload"), 1);
    auto command = std::find_if(Vornelt::commands.begin(), Vornelt::commands.end(), [](const auto &registered) {
        return registered->full_name == "reload_command_reload";
    });
    ASSERT_NE(command, Vornelt::commands.end());
    Vornelt::Plugins::Plugin *owner = Vornelt::Plugins::get_dll_plugin(GetModuleHandleW(commanding.c_str()));
    // The command must belong to the plugin as it is now loaded. An owner from before the reload
    // would be a stale pointer.
    EXPECT_EQ((*command)->plugin, owner);
    tick();
    // Four calls before the reload, two for unloading and three for starting again make nine.
    // Another tick adds none, so the request was used up by the first.
    EXPECT_EQ(calls_of(commanding).size(), 9U);
}

// The finalisers that run while a reload closes a plugin's state are the last of its code: what they
// would register is refused, whether the plugin's file is still there (and a new plugin of its name
// follows) or gone, and nothing of the closed state runs afterwards.
TEST_F(PluginGame, AFinaliserOfAClosingStateCanRegisterNothingThatWouldOutliveIt) {
    const fs::path script = plugins / "closing.lua";
    // Both result files lie outside the plugins folder, so a reload does not come across them
    // while it looks for plugins.
    const fs::path outcomes = plugins.parent_path() / "closing_outcomes.txt";
    const fs::path ticks = plugins.parent_path() / "closing_ticks.txt";
    // The stream is a temporary, closed at the end of the statement, so the script is complete on
    // disk before the reload reads it. In the script, keeper is a global and so stays reachable
    // until the state closes, which is when its finaliser runs. The long brackets keep the
    // backslashes of Windows paths from being read as escapes.
    std::ofstream(script, std::ios::binary)
        << "function PluginMetadata() return {name = 'Closing', author = 'Tests', version = '1.0.0', "
           "targetApi = '1.0.0', reloadable = true} end\n"
           "function PluginInit() return true end\n"
           "local function outcome(f, ...) local ok, e = pcall(f, ...) return ok and 'kept' or tostring(e) end\n"
           "keeper = setmetatable({}, {__gc = function()\n"
           "    local registered = outcome(Vornelt.command.registerCommand, 'late', 'lua', 'From a finaliser.', "
           "nil, false, 0, 0, true, false, function() return true end)\n"
           "    local subscribed = outcome(Vornelt.event.tick.subscribe, function() "
           "local f = io.open([["
        << lua_text(ticks)
        << "]], 'a') f:write('tick\\n') f:close() end, 'default')\n"
           "    local f = io.open([["
        << lua_text(outcomes)
        << "]], 'a') f:write(registered, '\\n', subscribed, '\\n') f:close()\n"
           "end})\n";
    ASSERT_EQ(type("vornelt_reload_plugins"), Vornelt::COMMAND_RESULT_SUCCESS);
    tick();
    const auto closing_plugins = [] {
        const auto lua_plugins = Vornelt::Plugins::get_lua_plugins();
        return std::count_if(lua_plugins.begin(), lua_plugins.end(),
                             [](const auto *plugin) { return plugin->name() == "Closing"; });
    };
    ASSERT_EQ(closing_plugins(), 1);

    // The file is kept in the first round, which starts a new state from it; the second round
    // removes the file and closes that state. The other order would leave nothing to close.
    for(const bool file_kept : {true, false}) {
        SCOPED_TRACE(file_kept ? "the file kept" : "the file gone");
        if(!file_kept) {
            fs::remove(script);
        }
        ASSERT_EQ(type("vornelt_reload_plugins"), Vornelt::COMMAND_RESULT_SUCCESS);
        // Read before any tick, as no plugin code is running under the typed command and the old
        // state is closed within it. Each attempt must have failed with this error; one that
        // succeeded would have written "kept".
        EXPECT_EQ(lines_of(read_text_file(outcomes)),
                  (Strings{"Plugin is being unloaded.", "Plugin is being unloaded."}));
        // The finaliser appends to this file, so without removing it the second round would find
        // four lines instead of two.
        fs::remove(outcomes);
        EXPECT_EQ(closing_plugins(), file_kept ? 1 : 0);
        EXPECT_EQ(commands_named("closing_late"), 0);
        EXPECT_EQ(type("closing_late"), Vornelt::COMMAND_RESULT_NOT_FOUND);
        // A listener that outlived its state would be called by these ticks and create the file
        // checked below.
        tick();
        tick();
        EXPECT_FALSE(fs::exists(ticks)) << "no listener of a closed state runs";
    }
}

} // namespace
