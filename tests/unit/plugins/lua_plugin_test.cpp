// Lua plugins: scripts written by the tests into the plugins folder, run by the framework's own code.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/text_encoding.hpp"
#include "plugin_test_support.hpp"

namespace {

using Vornelt::Plugins::LuaPlugin;
using Strings = std::vector<std::string>;
using VorneltTest::runtime_error_of;

constexpr const char *compatible_metadata =
    "function PluginMetadata() return {name = 'Lua Test', author = 'Me', version = '1.0.0', targetApi = '1.0.0', "
    "reloadable = false} end\n";

/// A global of the state as text (tostring of it).
std::string global_text(lua_State *state, const char *name) {
    // The function goes on the stack before its argument, as lua_call expects; the call takes both
    // away and leaves one result.
    lua_getglobal(state, "tostring");
    lua_getglobal(state, name);
    lua_call(state, 1, 1);
    // The text is copied before the pop, because Lua guarantees the pointer only while the value
    // is on the stack.
    std::string text = lua_tostring(state, -1);
    lua_pop(state, 1);
    return text;
}

// Lua strings are plain bytes, so paths are turned into UTF-8 before they are compared with
// package.path or written into a script.
std::string utf8(const std::filesystem::path &path) {
    return Vornelt::TextEncoding::utf8_from(path);
}

// Fixture for tests that need script files in `plugins_`. Its helpers differ in ownership: a
// plugin from `construct` belongs to the test, which closes the Lua state itself, while one from
// `listed` belongs to the plugin list and is used through a reference.
class LuaPlugins : public VorneltTest::PluginsFolderTest {
protected:
    /// Writes the script and constructs its plugin, not listed yet.
    std::unique_ptr<LuaPlugin> construct(const std::string &file_name, const std::string &script) {
        // The constructor throws when the script cannot be loaded or run, so a failing script
        // never yields a plugin here.
        return std::make_unique<LuaPlugin>(write_plugin_file(file_name, script));
    }

    /// Writes the script, constructs its plugin and lists it.
    LuaPlugin &listed(const std::string &file_name, const std::string &script) {
        // The list takes over the pointer, not the object, so a reference returned earlier stays
        // valid when later plugins are appended.
        Vornelt::Plugins::plugins.push_back(construct(file_name, script));
        // The list holds the base type; the downcast is right because the last element is the
        // LuaPlugin pushed one line above.
        return static_cast<LuaPlugin &>(*Vornelt::Plugins::plugins.back());
    }

    /// The log lines written by `action`.
    Strings lines_during(const std::function<void()> &action) const {
        // The log is read whole before and after, and the earlier lines are cut off: with 5 lines
        // before and 7 after, the last 2 are returned. An exception leaving `action` would skip
        // the second read, so tests that expect one catch it inside the lambda.
        auto before = log_lines().size();
        action();
        auto lines = log_lines();
        return Strings(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
    }
};

// Constructs and initializes one script per row and checks every metadata field with the exact
// log. A bad field costs a warning and a fallback value, not the plugin: each row still
// constructs, even when PluginMetadata is missing or raises.
TEST_F(LuaPlugins, TheMetadataIsReadFieldByField) {
    // The rows show the order of reading. In badversion.lua the version '1.0' fails, and the valid
    // targetApi '1.0.0' after it is not taken either; in badtarget.lua the version is kept and
    // just the target stays default. One warning covers both. A version that is absent, as in
    // noversion.lua, gives no warning and does not stop the target from being read.
    const struct {
        const char *file;
        const char *script;
        // Falls back to the file name without its extension, so noname.lua gives "noname". A
        // number is accepted as text: 42 becomes "42".
        const char *name;
        // Empty when there was no metadata table at all, "Unknown" when there was a table without
        // a usable author.
        const char *author;
        semver::version version;
        semver::version target_api;
        // Needs a real boolean: the string 'true' in types.lua is warned about and leaves false.
        bool reloadable;
        // None of these scripts defines PluginInit, so 0 cannot occur. The result is 2 in the rows
        // where the target API stayed at its default and 3 where one was read, which means the
        // target is checked before PluginInit is looked up.
        int init_result;
        Strings log; ///< of construction and init
    } cases[] = {
        {"nometa.lua",
         "local nothing = true\n",
         "nometa",
         "",
         {},
         {},
         false,
         2,
         {"WARN [Vornelt] Could not find PluginMetadata function in plugin nometa.lua.",
          "INFO [Vornelt] Initializing plugin nometa.lua..."}},
        {"raises.lua",
         "function PluginMetadata() error('no metadata') end\n",
         "raises",
         "",
         {},
         {},
         false,
         2,
         {"WARN [Vornelt] PluginMetadata function did not return a table in plugin raises.lua.",
          "INFO [Vornelt] Initializing plugin raises.lua..."}},
        {"string.lua",
         "function PluginMetadata() return 'String Name' end\n",
         "string",
         "",
         {},
         {},
         false,
         2,
         {"WARN [Vornelt] PluginMetadata function did not return a table in plugin string.lua.",
          "INFO [Vornelt] Initializing plugin string.lua..."}},
        {"noversion.lua",
         "function PluginMetadata() return {name = 'No Version', author = 'Me', targetApi = '1.0.0', reloadable = "
         "false} end\n",
         "No Version",
         "Me",
         {},
         {1, 0, 0},
         false,
         3,
         {"INFO [Vornelt] Initializing plugin noversion.lua..."}},
        {"badversion.lua",
         "function PluginMetadata() return {name = 'Bad Version', author = 'Me', version = '1.0', targetApi = "
         "'1.0.0', reloadable = true} end\n",
         "Bad Version",
         "Me",
         {},
         {},
         true,
         2,
         {"WARN [Vornelt] Could not read version number in plugin badversion.lua.",
          "INFO [Vornelt] Initializing plugin badversion.lua..."}},
        {"badtarget.lua",
         "function PluginMetadata() return {name = 'Bad Target', author = 'Me', version = '2.1.0-rc.1', targetApi = "
         "'one', reloadable = false} end\n",
         "Bad Target",
         "Me",
         {2, 1, 0, semver::prerelease::rc, 1},
         {},
         false,
         2,
         {"WARN [Vornelt] Could not read version number in plugin badtarget.lua.",
          "INFO [Vornelt] Initializing plugin badtarget.lua..."}},
        {"types.lua",
         "function PluginMetadata() return {name = 42, author = {}, version = 1, targetApi = '2.0.0', reloadable = "
         "'true'} end\n",
         "42",
         "Unknown",
         {},
         {},
         false,
         2,
         {"WARN [Vornelt] Could not read author in plugin types.lua.",
          "WARN [Vornelt] Could not read version number in plugin types.lua.",
          "WARN [Vornelt] Could not read reloadable in plugin types.lua.",
          "INFO [Vornelt] Initializing plugin types.lua..."}},
        {"noname.lua",
         "function PluginMetadata() return {targetApi = '1.9.9-beta.3', reloadable = true} end\n",
         "noname",
         "Unknown",
         {},
         {1, 9, 9, semver::prerelease::beta, 3},
         true,
         3,
         {"WARN [Vornelt] Could not read name in plugin noname.lua.",
          "WARN [Vornelt] Could not read author in plugin noname.lua.",
          "INFO [Vornelt] Initializing plugin noname.lua..."}},
        // Metamethods that raise errors cost the fields they guard, nothing more.
        {"metamethods.lua",
         "function PluginMetadata() return setmetatable({}, {__index = function(_, key) error('no ' .. key) end}) "
         "end\n",
         "metamethods",
         "Unknown",
         {},
         {},
         false,
         2,
         {"WARN [Vornelt] Could not read name in plugin metamethods.lua.",
          "WARN [Vornelt] Could not read author in plugin metamethods.lua.",
          "WARN [Vornelt] Could not read reloadable in plugin metamethods.lua.",
          "INFO [Vornelt] Initializing plugin metamethods.lua..."}},
        {"globals.lua",
         "setmetatable(_G, {__index = function(_, key) error('no global ' .. key) end})\n",
         "globals",
         "",
         {},
         {},
         false,
         2,
         {"WARN [Vornelt] Could not find PluginMetadata function in plugin globals.lua.",
          "INFO [Vornelt] Initializing plugin globals.lua..."}},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Declared outside the lambda because the plugin is examined after the log slice has been
        // taken.
        std::unique_ptr<LuaPlugin> plugin;
        // No row expects -1, so a result that was never assigned cannot pass for a real one.
        int result = -1;
        // Construction and `init` share one slice, since the metadata warnings come from the first
        // and the "Initializing" line from the second.
        auto lines = lines_during([&] {
            plugin = construct(c.file, c.script);
            result = plugin->init();
        });
        EXPECT_EQ(plugin->name(), c.name);
        EXPECT_EQ(plugin->author(), c.author);
        EXPECT_EQ(plugin->version(), c.version) << plugin->version().to_string();
        EXPECT_EQ(plugin->target_api(), c.target_api) << plugin->target_api().to_string();
        EXPECT_EQ(plugin->reloadable(), c.reloadable);
        EXPECT_EQ(result, c.init_result);
        EXPECT_EQ(lines, c.log);
        // The data directory follows the final name, fallback included: "No Version" gives "lua_No
        // Version" although the file is noversion.lua.
        EXPECT_EQ(plugin->directory(), plugins_ / ("lua_" + std::string(c.name)));
        EXPECT_EQ(lua_gettop(plugin->state()), 0) << "the stack is left as it was";
        // The plugin is not in the list and is not unloaded, so the test closes its state, after
        // the last check that reads it.
        lua_close(plugin->state());
    }
}

// Success needs the boolean true as the first result. Values that merely count as true in Lua,
// such as 1 and 'true', give 1, and further results are ignored, so `return true, false` still
// gives 0.
TEST_F(LuaPlugins, PluginInitAnswersTrueForSuccessAndAnythingElseForFailure) {
    const struct {
        const char *body;
        // 0 is success, 1 is a PluginInit that ran without returning true or raised an error, and
        // 3 is a global that is missing or not a function, as with `PluginInit = 5`.
        int result;
        // Null means that nothing follows the "Initializing" line: returning false is a quiet
        // failure. A raised number is shown as its text, and a raised table, which has none, as
        // "Unknown error.".
        const char *error; ///< the error line, if any
    } cases[] = {
        {"function PluginInit() return true end", 0, nullptr},
        {"function PluginInit() end", 1, nullptr},
        {"function PluginInit() return nil end", 1, nullptr},
        {"function PluginInit() return false end", 1, nullptr},
        {"function PluginInit() return 1 end", 1, nullptr},
        {"function PluginInit() return 'true' end", 1, nullptr},
        {"function PluginInit() return true, false end", 0, nullptr},
        {"function PluginInit()\n error('init refused')\nend", 1,
         "ERROR [Vornelt] Failed to initialize plugin init.lua: init.lua:3: init refused"},
        {"function PluginInit() error(42) end", 1, "ERROR [Vornelt] Failed to initialize plugin init.lua: 42"},
        {"function PluginInit() error({}) end", 1,
         "ERROR [Vornelt] Failed to initialize plugin init.lua: Unknown error."},
        {"function PluginInit() coroutine.yield() end", 1,
         "ERROR [Vornelt] Failed to initialize plugin init.lua: attempt to yield from outside a coroutine"},
        {"PluginInit = 5", 3, nullptr},
        {"", 3, nullptr},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.body);
        auto plugin = construct("init.lua", std::string(compatible_metadata) + c.body + "\n");
        // The plugin was constructed before the slice begins, so the expected lines are those of
        // `init` alone.
        auto lines = lines_during([&] { EXPECT_EQ(plugin->init(), c.result); });
        Strings expected = {"INFO [Vornelt] Initializing plugin init.lua..."};
        if(c.error != nullptr) {
            expected.push_back(c.error);
        }
        EXPECT_EQ(lines, expected);
        // The stack must be empty after failures too, or repeated calls would pile up results and
        // error values.
        EXPECT_EQ(lua_gettop(plugin->state()), 0);
        lua_close(plugin->state());
    }
}

// Separates the two ways a constructor fails. A script that cannot be read or compiled throws
// "Could not load Lua plugin."; one that compiles but raises while its main chunk runs throws
// "Could not execute Lua plugin." and logs the Lua error.
TEST_F(LuaPlugins, AScriptThatCannotBeLoadedOrRunIsNoPlugin) {
    EXPECT_EQ(runtime_error_of([&] { construct("syntax.lua", "function (\n"); }), "Could not load Lua plugin.");
    // A directory with a script's name exists but cannot be read as a file, which must end like a
    // missing file and not as an empty script.
    std::filesystem::create_directories(plugins_ / "folder.lua");
    EXPECT_EQ(runtime_error_of([&] { LuaPlugin plugin(plugins_ / "folder.lua"); }), "Could not load Lua plugin.");
    EXPECT_EQ(runtime_error_of([&] { LuaPlugin plugin(plugins_ / "missing.lua"); }), "Could not load Lua plugin.");
    EXPECT_FALSE(logged("ERROR [Vornelt] Error while loading plugin syntax.lua")) << "the Lua message is not shown";

    auto lines = lines_during([&] {
        // The exception is turned into text inside the lambda, so `lines_during` can go on to read
        // the log.
        EXPECT_EQ(runtime_error_of([&] { construct("chunk.lua", "local a = 1\nerror('main chunk refused')\n"); }),
                  "Could not execute Lua plugin.");
    });
    EXPECT_EQ(lines,
              (Strings{"ERROR [Vornelt] Error while loading plugin chunk.lua: chunk.lua:2: main chunk refused"}));
}

TEST_F(LuaPlugins, ScriptsLoadLikeTheAuxiliaryLibrarysFiles) {
    // A byte order mark and a first line for the shell are skipped; the line numbers stay right.
    auto lines = lines_during([&] {
        EXPECT_THROW(construct("marked.lua", "\xEF\xBB\xBF#!/usr/bin/lua\nlocal a = 1\nerror('third line')\n"),
                     std::runtime_error);
    });
    EXPECT_EQ(lines, (Strings{"ERROR [Vornelt] Error while loading plugin marked.lua: marked.lua:3: third line"}));

    // A precompiled chunk loads as well.
    lua_State *compiler = luaL_newstate();
    // Loading compiles the text and leaves the function on top of the stack without running it;
    // lua_dump takes it from there.
    ASSERT_EQ(luaL_loadstring(compiler, "function PluginMetadata() return {name = 'Precompiled', author = 'Me', "
                                        "targetApi = '1.0.0', reloadable = false} end"),
              LUA_OK);
    std::string bytes;
    // lua_dump may hand over the chunk in several pieces, so the writer appends each to `bytes`.
    // The last argument, 0, keeps the debug information.
    lua_dump(
        compiler,
        [](lua_State *, const void *data, std::size_t size, void *out) {
            // The size is passed along because bytecode contains zero bytes, which would end a C
            // string early.
            static_cast<std::string *>(out)->append(static_cast<const char *>(data), size);
            // Zero tells Lua to go on; any other value would stop the dump.
            return 0;
        },
        &bytes, 0);
    // `bytes` holds its own copy of the chunk, so the compiling state is no longer needed.
    lua_close(compiler);
    auto plugin = construct("binary.lua", bytes);
    EXPECT_EQ(plugin->name(), "Precompiled");
    lua_close(plugin->state());
}

TEST_F(LuaPlugins, AScriptUnderAFolderWithAnyLettersLoads) {
    // Latin, Cyrillic and Japanese letters in one path do not fit a single legacy Windows code
    // page, so a narrowing conversion on the way to the file would lose some of them.
    auto path = plugins_ / L"\u00dcber \u0416\u0443\u043a \u65e5\u672c" / L"\u00fcber.lua";
    VorneltTest::write_file(path, std::string(compatible_metadata) + "function PluginInit() return true end\n");
    LuaPlugin plugin(path);
    EXPECT_EQ(plugin.name(), "Lua Test");
    // The literal is split because "b" and "e" are hexadecimal digits and would otherwise be read
    // as part of the \xBC escape.
    EXPECT_EQ(plugin.filename(), "\xC3\xBC"
                                 "ber.lua");
    EXPECT_EQ(plugin.init(), 0);
    lua_close(plugin.state());
}

// Follows the search paths through their two stages. The main chunk of paths.lua sees lua_paths,
// named after the file; once the metadata gives "Path Probe", package.path and package.cpath point
// to lua_Path Probe instead.
TEST_F(LuaPlugins, ModulesAreFoundInTheDataDirectoryAndThePluginsDirectoryOnly) {
    // While the main chunk runs the metadata is not known: the data directory is the one of the file's name.
    VorneltTest::write_file(plugins_ / "lua_paths" / "early.lua", "return 'early module'\n");
    // This module lies just in the second directory, so the `require` in PluginInit works only if
    // the paths were rewritten after the metadata was read.
    VorneltTest::write_file(plugins_ / "lua_Path Probe" / "late.lua", "return 'late module'\n");
    // The main chunk stores its own view of the paths in globals, because the package table holds
    // the later values by the time the test can look.
    LuaPlugin &plugin = listed("paths.lua", "early_path, early_cpath = package.path, package.cpath\n"
                                            "early = require 'early'\n"
                                            "function PluginMetadata() return {name = 'Path Probe', author = 'Me', "
                                            "targetApi = '1.0.0', reloadable = false} end\n"
                                            "function PluginInit() late = require 'late' return true end\n");
    const std::string plugins = utf8(plugins_);
    EXPECT_EQ(global_text(plugin.state(), "early_path"), plugins + "\\lua_paths\\?.lua");
    // Native modules are searched in the plugins folder first and then in the data directory,
    // while Lua modules have the data directory alone.
    EXPECT_EQ(global_text(plugin.state(), "early_cpath"), plugins + "\\?.dll;" + plugins + "\\lua_paths\\?.dll");
    EXPECT_EQ(global_text(plugin.state(), "early"), "early module");

    lua_getglobal(plugin.state(), "package");
    lua_getfield(plugin.state(), -1, "path");
    EXPECT_STREQ(lua_tostring(plugin.state(), -1), (plugins + "\\lua_Path Probe\\?.lua").c_str());
    // The path string now lies on top, so the package table has moved from -1 to -2.
    lua_getfield(plugin.state(), -2, "cpath");
    EXPECT_STREQ(lua_tostring(plugin.state(), -1),
                 (plugins + "\\?.dll;" + plugins + "\\lua_Path Probe\\?.dll").c_str());
    // Drops the table and both strings, so that `init` starts with an empty stack.
    lua_settop(plugin.state(), 0);
    EXPECT_EQ(plugin.init(), 0);
    EXPECT_EQ(global_text(plugin.state(), "late"), "late module");
}

// The paths are set again after the main chunk, when `package` may be anything. With 5 in its
// place construction still succeeds, the value is left alone and the metadata is read as usual.
TEST_F(LuaPlugins, AScriptThatReplacedItsPackageTableKeepsIt) {
    LuaPlugin &plugin = listed("nopackage.lua", std::string("package = 5\n") + compatible_metadata);
    EXPECT_EQ(global_text(plugin.state(), "package"), "5");
    EXPECT_EQ(plugin.name(), "Lua Test");
}

// Walks a plugin that is not reloadable through its states. Calls in the wrong order throw,
// whereas errors and missing entries in the script are just logged.
TEST_F(LuaPlugins, LoadAndUnloadRunTheirEntriesAndReportTheirErrors) {
    LuaPlugin &plugin = listed("lifecycle.lua", "function PluginMetadata() return {name = 'Life Cycle', author = "
                                                "'Me', targetApi = '1.0.0', reloadable = false} end\n"
                                                "function PluginLoad() error('load refused') end\n");
    EXPECT_EQ(runtime_error_of([&] { plugin.unload(); }), "Plugin not loaded.");
    // PluginLoad raises, yet the plugin counts as loaded afterwards. That is why the second `load`
    // and the late `init` are refused and `unload` is accepted.
    auto loading = lines_during([&] { plugin.load(); });
    EXPECT_EQ(loading, (Strings{"INFO [Vornelt] Loading plugin lifecycle.lua...",
                                "ERROR [Vornelt] Error while loading plugin lifecycle.lua: lifecycle.lua:2: load "
                                "refused"}));
    EXPECT_TRUE(plugin.loaded());
    EXPECT_EQ(runtime_error_of([&] { plugin.load(); }), "Plugin already loaded.");
    EXPECT_EQ(runtime_error_of([&] { plugin.init(); }), "Plugin cannot be initialized after loading.");

    auto unloading = lines_during([&] { plugin.unload(); });
    // The plugin's commands are removed after the PluginUnload step, whether or not the script has
    // that function.
    EXPECT_EQ(unloading, (Strings{"DEBUG [Vornelt] Unloading Lua plugin lifecycle.lua...",
                                  "WARN [Vornelt] Could not find PluginUnload function in plugin lifecycle.lua.",
                                  "DEBUG [Vornelt] Removing commands from plugin Life Cycle"}));
    EXPECT_NE(plugin.state(), nullptr) << "a plugin that is not reloadable keeps its state";

    LuaPlugin &quiet = listed("quiet.lua", compatible_metadata);
    auto quiet_loading = lines_during([&] { quiet.load(); });
    EXPECT_EQ(quiet_loading, (Strings{"INFO [Vornelt] Loading plugin quiet.lua...",
                                      "WARN [Vornelt] Could not find PluginLoad function in plugin quiet.lua."}));
}

// Follows a reloadable plugin to its end: PluginUnload runs, the plugin's commands go, then the
// state is closed and its pointer becomes null. An error in PluginUnload is logged and stops none
// of the later steps.
TEST_F(LuaPlugins, UnloadingAReloadablePluginRemovesItsCommandsAndClosesItsState) {
    auto marker = plugins_ / "finalised.txt";
    // The marker path is put between [[ and ]], where Lua takes backslashes literally; in a quoted
    // string they would start escapes.
    LuaPlugin &plugin = listed(
        "reloadable.lua",
        "function PluginMetadata() return {name = 'Re Loadable', author = 'Me', targetApi = '1.0.0', reloadable = "
        "true} end\n"
        "function PluginLoad() end\n"
        "function PluginUnload() error('unload refused') end\n"
        "keeper = setmetatable({}, {__gc = function() local f = io.open([[" +
            utf8(marker) + "]], 'w') f:write('finalised') f:close() end})\n");
    LuaPlugin &other = listed("other.lua", compatible_metadata);
    // Builds a command straight in the shared list. The owner is set before `get_full_name`,
    // because the full name starts with the owner's name: "theirs" of the plugin "Lua Test"
    // becomes lua_test_theirs, and a command without an owner gets vornelt_.
    auto add_command = [](const char *name, Vornelt::Plugins::Plugin *owner) {
        Vornelt::Command command(name, "lua", "", std::nullopt, false, 0, 0, true, false);
        command.plugin = owner;
        command.full_name = command.get_full_name();
        Vornelt::commands.push_back(std::make_shared<Vornelt::Command>(command));
    };
    add_command("mine", &plugin);
    add_command("framework", nullptr);
    add_command("theirs", &other);
    // The plugin's two commands stand first and last with foreign ones between them, so removal
    // has to go through the whole list and keep the order of the rest.
    add_command("again", &plugin);

    plugin.load();
    auto unloading = lines_during([&] { plugin.unload(); });
    EXPECT_EQ(unloading,
              (Strings{"DEBUG [Vornelt] Unloading Lua plugin reloadable.lua...",
                       "ERROR [Vornelt] Error while unloading plugin reloadable.lua: reloadable.lua:3: unload refused",
                       "DEBUG [Vornelt] Removing commands from plugin Re Loadable"}));
    Strings left;
    for(const auto &command : Vornelt::commands) {
        left.push_back(*command->full_name);
    }
    EXPECT_EQ(left, (Strings{"vornelt_framework", "lua_test_theirs"}));
    // The null pointer shows that `unload` has closed the state, so the test must not close it
    // again.
    EXPECT_EQ(plugin.state(), nullptr);
    EXPECT_FALSE(plugin.loaded());
    EXPECT_EQ(VorneltTest::read_text_file(marker), "finalised") << "closing the state runs its finalisers";
}

// The finalisers that run while the state closes may still use what the call leaves behind, but not
// keep anything of the plugin past the call: the plugin is gone right after, and a command of it would
// call into freed memory. Each call's outcome is written where it can be read once the state is gone.
TEST_F(LuaPlugins, FinalisersOfAClosingStateAreRefusedWhatWouldOutliveTheState) {
    auto outcomes = plugins_ / "outcomes.txt";
    // PluginInit makes a logger while that is still allowed and prepares a table of named calls.
    // The finaliser of `keeper` runs each through pcall, so one refusal does not keep the next
    // from being tried, and writes "name: done" or "name: error" per call.
    LuaPlugin &plugin = listed(
        "closing.lua",
        "function PluginMetadata() return {name = 'Closing', author = 'Me', targetApi = '1.0.0', reloadable = "
        "true} end\n"
        "function PluginInit()\n"
        "    local log = Vornelt.logger.createLogger('kept')\n"
        "    local calls = {\n"
        "        {'registerCommand', function() Vornelt.command.registerCommand('late', 'lua', '', nil, false, 0, 0, "
        "true, false, function() return true end) end},\n"
        "        {'subscribe', function() Vornelt.event.tick.subscribe(function() end, 'default') end},\n"
        "        {'createLogger', function() Vornelt.logger.createLogger('late') end},\n"
        "        {'setFile', function() log:setFile('late.log') end},\n"
        "        {'importTagFromMap', function() Vornelt.features.importTagFromMap('nowhere', 'x', 'weapon') end},\n"
        "        {'importTagsFromMap', function() Vornelt.features.importTagsFromMap('nowhere') end},\n"
        "        {'info', function() log:info('farewell') end},\n"
        "        {'removeAllListeners', function() Vornelt.event.tick.removeAllListeners() end},\n"
        "    }\n"
        // Made after the logger, it is finalised before it.
        "    keeper = setmetatable({}, {__gc = function()\n"
        "        local f = io.open([[" +
            utf8(outcomes) +
            "]], 'w')\n"
            "        for _, call in ipairs(calls) do\n"
            "            local ok, e = pcall(call[2])\n"
            "            f:write(call[1], ': ', ok and 'done' or tostring(e), '\\n')\n"
            "        end\n"
            "        f:close()\n"
            "    end})\n"
            "    return true\n"
            "end\n");
    // The calls and the keeper are created in PluginInit; without a successful `init` there would
    // be no finaliser and no outcomes file.
    ASSERT_EQ(plugin.init(), Vornelt::Plugins::PLUGIN_INIT_SUCCESS);
    plugin.load();
    // The script registers no command of its own before the unload, so an equal count afterwards
    // means that the late one was not added.
    const std::size_t commands_before = Vornelt::commands.size();
    plugin.unload();
    // A null state means that closing is over and the finaliser has finished writing its file.
    ASSERT_EQ(plugin.state(), nullptr);
    // The first six calls would leave something behind and are refused. `info` uses a logger that
    // already exists, and `removeAllListeners` only takes away, so both go through.
    EXPECT_EQ(VorneltTest::lines_of(VorneltTest::read_text_file(outcomes)),
              (Strings{"registerCommand: Plugin is being unloaded.", "subscribe: Plugin is being unloaded.",
                       "createLogger: Plugin is being unloaded.", "setFile: Plugin is being unloaded.",
                       "importTagFromMap: Plugin is being unloaded.", "importTagsFromMap: Plugin is being unloaded.",
                       "info: done", "removeAllListeners: done"}));
    // The error text alone does not prove that nothing happened, so the command list, tag imports,
    // loggers and log file are each checked for traces.
    EXPECT_EQ(Vornelt::commands.size(), commands_before);
    EXPECT_TRUE(plugin.imported_tags().empty());
    EXPECT_EQ(plugin.get_logger("late"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(plugin.directory() / "late.log"));
}

// Logger names are case-sensitive: "Main" and "main" are two loggers, "MAIN" finds none, and
// removing "Main" leaves "main". Adding a taken name or removing an unknown one throws, while
// looking up an unknown one gives null.
TEST_F(LuaPlugins, LoggersAreOwnedByThePluginUnderDistinctNames) {
    LuaPlugin &plugin = listed("loggers.lua", compatible_metadata);
    plugin.add_logger("Main");
    plugin.add_logger("main");
    EXPECT_EQ(runtime_error_of([&] { plugin.add_logger("Main"); }), "Logger already exists.");
    ASSERT_NE(plugin.get_logger("Main"), nullptr);
    EXPECT_EQ(plugin.get_logger("Main")->name(), "Main");
    EXPECT_NE(plugin.get_logger("main"), plugin.get_logger("Main"));
    EXPECT_EQ(plugin.get_logger("MAIN"), nullptr);
    EXPECT_EQ(runtime_error_of([&] { plugin.remove_logger("other"); }), "Logger does not exist.");
    plugin.remove_logger("Main");
    EXPECT_EQ(plugin.get_logger("Main"), nullptr);
    EXPECT_NE(plugin.get_logger("main"), nullptr);
}

// A map with an empty list stands for every tag, a map with pairs for those pairs. Asking for all
// tags never discards pairs, and adding a pair narrows an earlier request for all, so both orders
// of calls end the same.
TEST_F(LuaPlugins, TagImportsListPairsPerMapOrEveryTag) {
    using Vornelt::Engine::TagClassInt;
    const auto bitmap = static_cast<TagClassInt>(0x6269746D); // "bitm"
    const auto weapon = static_cast<TagClassInt>(0x77656170); // "weap"
    LuaPlugin &plugin = listed("imports.lua", compatible_metadata);
    plugin.import_all_tags("everything");
    // For "b" the request for all comes first; the pair added next becomes its whole list.
    plugin.import_all_tags("b");
    plugin.add_tag_import("b", "weapons\\rifle", weapon);
    plugin.add_tag_import("a", "ui\\logo", bitmap);
    // The same pair twice is kept twice, as repeated imports are not merged.
    plugin.add_tag_import("a", "ui\\logo", bitmap);
    // For "a" the pairs are already there, and this call leaves both in place.
    plugin.import_all_tags("a");
    // Map names are case-sensitive here, so "B" gets an entry apart from "b".
    plugin.add_tag_import("B", "first", weapon);

    using Pairs = std::vector<std::pair<std::string, TagClassInt>>;
    const auto &imports = plugin.imported_tags();
    Strings maps;
    for(const auto &[map, tags] : imports) {
        maps.push_back(map);
    }
    // Uppercase letters have lower byte values than lowercase ones, so "B" (0x42) comes before "a"
    // (0x61).
    EXPECT_EQ(maps, (Strings{"B", "a", "b", "everything"})) << "in the order of the names' bytes";
    EXPECT_EQ(imports.at("everything"), Pairs{});
    EXPECT_EQ(imports.at("b"), (Pairs{{"weapons\\rifle", weapon}}));
    EXPECT_EQ(imports.at("a"), (Pairs{{"ui\\logo", bitmap}, {"ui\\logo", bitmap}}));
    plugin.clear_tag_imports();
    EXPECT_TRUE(plugin.imported_tags().empty());
}

// Checks the way back from a lua_State to its plugin, which C functions called by a script depend
// on. The search goes through the plugin list, so a live state whose plugin is not listed is not
// found.
TEST_F(LuaPlugins, TheLookupsFindListedLuaPluginsByTheirStateOrItsCoroutines) {
    // Each of its own name: two plugins of one name would share a data directory, and the second is refused.
    const auto named = [](const char *name) {
        return "function PluginMetadata() return {name = '" + std::string(name) +
               "', author = 'Me', version = '1.0.0', targetApi = '1.0.0', reloadable = false} end\n";
    };
    LuaPlugin &first = listed("first.lua", named("First"));
    // A DLL plugin stands between the two Lua ones, so `get_lua_plugins` has to skip it and keep
    // the order of the list.
    Vornelt::Plugins::plugins.push_back(
        std::make_unique<VorneltTest::FakeDllPlugin>("dll stand-in", reinterpret_cast<HMODULE>(0x51000000)));
    LuaPlugin &second = listed("second.lua", named("Second"));
    EXPECT_EQ(Vornelt::Plugins::get_lua_plugins(), (std::vector<LuaPlugin *>{&first, &second}));
    EXPECT_EQ(Vornelt::Plugins::get_lua_plugin(first.state()), &first);
    EXPECT_EQ(Vornelt::Plugins::get_lua_plugin(second.state()), &second);
    // lua_newthread also pushes the new thread onto the state's stack, where it stays referenced
    // during the lookup; the pop below removes it.
    EXPECT_EQ(Vornelt::Plugins::get_lua_plugin(lua_newthread(second.state())), &second)
        << "a coroutine is a thread of its plugin's state";
    lua_pop(second.state(), 1);
    EXPECT_EQ(Vornelt::Plugins::get_lua_plugin(nullptr), nullptr);
    auto unlisted = construct("unlisted.lua", named("Unlisted"));
    // The state is open and valid here; the missing list entry is what makes the answer null.
    EXPECT_EQ(Vornelt::Plugins::get_lua_plugin(unlisted->state()), nullptr);
    lua_close(unlisted->state());
}

} // namespace
