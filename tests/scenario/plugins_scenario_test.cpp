// Plugins in the stand-in game with the real vornelt.dll: a plugins folder full of fixture DLLs and
// scripts, found, version-checked and initialised at start-up, on both sides.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <vornelt/output/sound_decoding.hpp>

#include "sound_decoder.hpp"
#include "standin_runner.hpp"
#include "xbox_adpcm_reference.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

namespace {

void write_file(const fs::path &path, const std::string &bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string utf8(const fs::path &path) {
    const std::wstring &wide = path.native();
    int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
    return text;
}

void copy_binary(const wchar_t *name, const fs::path &target) {
    fs::create_directories(target.parent_path());
    fs::copy_file(binary_directory() / name, target, fs::copy_options::overwrite_existing);
}

std::string metadata(const char *name, const char *extra = "version = '1.0.0', targetApi = '1.0.0'") {
    return std::string("function PluginMetadata() return {name = '") + name + "', author = 'Tests', " + extra +
           ", reloadable = false} end\n";
}

// Writes, relative to the game's working directory (the game directory), what a script saw.
constexpr const char *report_function = R"(
local function report(file, text)
    local f = assert(io.open(file, 'wb'))
    f:write(text)
    f:close()
end
local function keys(t)
    local list = {}
    for key in pairs(t) do list[#list + 1] = tostring(key) end
    table.sort(list)
    return table.concat(list, ',')
end
)";

// The API's tables and the module search paths, as the script sees them in PluginInit.
std::string tables_script() {
    return std::string(report_function) + metadata("Tables") +
           "function PluginInit()\n"
           "    report('tables.txt', 'Vornelt={' .. keys(Vornelt) .. '}\\nEngine={' .. keys(Engine) .. '}\\n' ..\n"
           "           'path=' .. package.path .. '\\ncpath=' .. package.cpath .. '\\n')\n"
           "    return true\n"
           "end\n";
}

// A function that finds its plugin by the calling state, from the main chunk and from PluginInit.
std::string probe_script() {
    return std::string(report_function) + metadata("Probe") +
           "local probe = require 'fixture_lua_probe'\n"
           "local main_ok, main_result = pcall(probe.plugin_name)\n"
           "function PluginInit()\n"
           "    local ok, result = pcall(probe.plugin_name)\n"
           "    report('probe.txt', 'main chunk: ' .. tostring(main_ok) .. ' ' .. tostring(main_result) .. '\\n' ..\n"
           "           'PluginInit: ' .. tostring(ok) .. ' ' .. tostring(result) .. '\\n')\n"
           "    return true\n"
           "end\n";
}

// Lua and C modules that `require` finds in the data directory, given to PluginInit's report.
std::string modules_script() {
    return std::string(report_function) + metadata("Modules") +
           "function PluginInit()\n"
           "    local helper = require 't\xC3\xB6ols.helper'\n"
           "    local probe = require 'fixture_lua_probe'\n"
           "    report('modules.txt', helper.name .. '\\n' .. helper.file .. '\\n' .. probe.plugin_name() .. '\\n')\n"
           "    return true\n"
           "end\n";
}

/// A plugins folder with a fixture of every kind of plugin file, in `game_directory`.
void prepare_plugins(const fs::path &game_directory) {
    const fs::path plugins = game_directory / "vornelt" / "plugins";
    for(const wchar_t *variant :
        {L"no_exports", L"wrong_api", L"no_init", L"init_false", L"init_throws", L"load_throws", L"reloadable"}) {
        copy_binary((std::wstring(L"fixture_plugin_") + variant + L".dll").c_str(),
                    plugins / (std::wstring(variant) + L".dll"));
    }
    write_file(plugins / "text.dll", "This is a text file.\r\n");
    copy_binary(L"fixture_plugin_reloadable.dll", plugins / "UPPER.DLL");

    write_file(plugins / "nometa.lua", "local nothing = true\n");
    write_file(plugins / "meta_raises.lua", "function PluginMetadata() error('no metadata today') end\n");
    write_file(plugins / "meta_string.lua", "function PluginMetadata() return 'Meta String' end\n");
    write_file(plugins / "bad_version.lua", metadata("Bad Version", "version = '1.0', targetApi = '1.0.0'"));
    write_file(plugins / "bad_target.lua", metadata("Bad Target", "version = '1.0.0', targetApi = '1.0.0.0'"));
    write_file(plugins / "reload_string.lua",
               "function PluginMetadata() return {name = 'Reload String', author = 'Tests', targetApi = '1.0.0', "
               "reloadable = 'yes'} end\n");
    write_file(plugins / "init_nil.lua", metadata("Init Nil") + "function PluginInit() return nil end\n");
    write_file(plugins / "init_false.lua", metadata("Init False Lua") + "function PluginInit() return false end\n");
    write_file(plugins / "init_true.lua", metadata("Init True") + "function PluginInit() return true end\n");
    write_file(plugins / "init_raises.lua",
               metadata("Init Raises") + "function PluginInit()\n    error('init refused')\nend\n");
    write_file(plugins / "tables.lua", tables_script());
    write_file(plugins / "probe.lua", probe_script());
    copy_binary(L"fixture_lua_probe.dll", plugins / "lua_probe" / "fixture_lua_probe.dll");
    fs::create_directories(plugins / "x.lua");
    write_file(plugins / "SHOUT.LUA", metadata("Shout"));
}

std::size_t count_of(const std::string &text, const std::string &part) {
    std::size_t count = 0;
    for(auto position = text.find(part); position != std::string::npos; position = text.find(part, position + 1)) {
        count++;
    }
    return count;
}

class PluginsInTheGame : public testing::TestWithParam<Side> {};

TEST_P(PluginsInTheGame, EveryPluginFileIsFoundCheckedAndInitialised) {
    auto directory = fresh_test_directory();
    prepare_plugins(directory);
    auto run = run_standin(
        {.side = GetParam(), .script = "tick 3\nquit\n", .game_directory = directory, .keep_game_directory = true});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    const std::string log = run.log();

    const char *lines[] = {
        "INFO [Vornelt] Initializing plugins...",
        // DLL plugins
        "WARN [Vornelt] Could not find plugin_metadata function in plugin no_exports.dll.",
        "WARN [Vornelt] Failed to initialize plugin no_exports: plugin is not compatible with this version of Vornelt.",
        "WARN [Vornelt] Failed to initialize plugin Wrong API: plugin is not compatible with this version of Vornelt.",
        "WARN [Vornelt] Could not find plugin_init function in plugin No Init.",
        "WARN [Vornelt] Plugin Init False failed to initialize.",
        "ERROR [Vornelt] Failed to initialize plugin Init Throws: init refused",
        "WARN [Vornelt] Plugin Init Throws failed to initialize.",
        "DEBUG [Vornelt] Plugin Load Throws initialized successfully.",
        "DEBUG [Vornelt] Plugin Reloadable initialized successfully.",
        "ERROR [Vornelt] Failed to load module text.dll",
        // Lua plugins
        "WARN [Vornelt] Could not find PluginMetadata function in plugin nometa.lua.",
        "WARN [Vornelt] Failed to initialize plugin nometa: plugin is not compatible with this version of Vornelt.",
        "WARN [Vornelt] PluginMetadata function did not return a table in plugin meta_raises.lua.",
        "WARN [Vornelt] PluginMetadata function did not return a table in plugin meta_string.lua.",
        "WARN [Vornelt] Could not read version number in plugin bad_version.lua.",
        "WARN [Vornelt] Failed to initialize plugin Bad Version: plugin is not compatible with this version of "
        "Vornelt.",
        "WARN [Vornelt] Could not read version number in plugin bad_target.lua.",
        "WARN [Vornelt] Could not read reloadable in plugin reload_string.lua.",
        "WARN [Vornelt] Plugin Init Nil failed to initialize.",
        "WARN [Vornelt] Plugin Init False Lua failed to initialize.",
        "DEBUG [Vornelt] Plugin Init True initialized successfully.",
        "ERROR [Vornelt] Failed to initialize plugin init_raises.lua: init_raises.lua:3: init refused",
        "WARN [Vornelt] Plugin Init Raises failed to initialize.",
        "DEBUG [Vornelt] Plugin Tables initialized successfully.",
        "WARN [Vornelt] Could not get plugin for lua state.",
        "DEBUG [Vornelt] Plugin Probe initialized successfully.",
        "ERROR [Vornelt] Failed to read Lua script x.lua: Could not load Lua plugin.",
    };
    for(const char *line : lines) {
        EXPECT_EQ(count_of(log, line), 1U) << line << "\n" << log;
    }
    for(const char *skipped : {"UPPER", "SHOUT", "Shout"}) {
        EXPECT_EQ(log.find(skipped), std::string::npos) << skipped << "\n" << log;
    }

    // All DLLs before any script, while start-up initialises them (the first tick then loads them).
    const std::string initialising = log.substr(0, log.find("INFO [Vornelt] initialized successfully!"));
    std::size_t last_dll = 0;
    for(auto position = initialising.find(".dll..."); position != std::string::npos;
        position = initialising.find(".dll...", position + 1)) {
        last_dll = position;
    }
    EXPECT_LT(last_dll, initialising.find(".lua...")) << log;

    EXPECT_EQ(read_text_file(directory / "probe.txt"), "main chunk: false Unknown plugin.\nPluginInit: true Probe\n");
    const std::string plugins = utf8(directory / "vornelt" / "plugins");
    // The client's Engine has the renderer and the user interface, its Vornelt the output table.
    const bool client = GetParam() == Side::client;
    const std::string vornelt_tables = client ? "command,event,features,logger,output" : "command,event,logger";
    const std::string engine =
        client ? "core,gameState,map,netgame,renderer,tag,userInterface" : "core,gameState,map,netgame,tag";
    EXPECT_EQ(read_text_file(directory / "tables.txt"),
              "Vornelt={" + vornelt_tables + "}\nEngine={" + engine + "}\npath=" + plugins +
                  "\\lua_Tables\\?.lua\ncpath=" + plugins + "\\?.dll;" + plugins + "\\lua_Tables\\?.dll\n");
}

INSTANTIATE_TEST_SUITE_P(BothSides, PluginsInTheGame, testing::ValuesIn(both_sides),
                         [](const auto &info) { return std::string(side_name(info.param)); });

TEST(PluginsInTheGame, APluginsFolderUnderAPathWithAnyLettersWorks) {
    auto directory = fresh_test_directory() / L"Spi\u00e9l \u0416\u0443\u043a \u65e5\u672c";
    fs::create_directories(directory);
    const fs::path plugins = directory / "vornelt" / "plugins";
    copy_binary(L"fixture_plugin_reloadable.dll", plugins / L"r\u00e9loadable.dll");
    write_file(plugins / L"t\u00e4bles.lua", tables_script());
    write_file(plugins / L"m\u00f6dules.lua", modules_script());
    write_file(plugins / "lua_Modules" / L"t\u00f6ols" / "helper.lua",
               "local name, file = ...\nreturn {name = name, file = file}\n");
    copy_binary(L"fixture_lua_probe.dll", plugins / "lua_Modules" / "fixture_lua_probe.dll");
    auto run = run_standin(
        {.side = Side::client, .script = "quit\n", .game_directory = directory, .keep_game_directory = true});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    const std::string log = run.log();
    EXPECT_NE(log.find("INFO [Vornelt] Initializing plugin r\xC3\xA9loadable.dll..."), std::string::npos) << log;
    EXPECT_NE(log.find("DEBUG [Vornelt] Plugin Reloadable initialized successfully."), std::string::npos) << log;
    EXPECT_NE(log.find("DEBUG [Vornelt] Plugin Tables initialized successfully."), std::string::npos) << log;
    EXPECT_EQ(read_text_file(directory / "tables.txt"), "Vornelt={command,event,features,logger,output}\nEngine={core,"
                                                        "gameState,map,netgame,renderer,tag,userInterface}\npath=" +
                                                            utf8(plugins) +
                                                            "\\lua_Tables\\?.lua\ncpath=" + utf8(plugins) + "\\?.dll;" +
                                                            utf8(plugins) + "\\lua_Tables\\?.dll\n");
    // `require` opens the files of these paths by their wide names: a module's file name is given to it.
    EXPECT_EQ(read_text_file(directory / "modules.txt"),
              "t\xC3\xB6ols.helper\n" + utf8(plugins) + "\\lua_Modules\\t\xC3\xB6ols\\helper.lua\nModules\n")
        << log;
}

} // namespace

std::vector<std::string> calls_of(const fs::path &plugin) {
    return lines_of(read_text_file(plugin.wstring() + L".calls"));
}

TEST_P(PluginsInTheGame, TheFirstTickLoadsThePluginsAndTheConsoleReloadsTheReloadableOnes) {
    auto directory = fresh_test_directory();
    const fs::path plugins = directory / "vornelt" / "plugins";
    copy_binary(L"fixture_plugin_reloadable.dll", plugins / "reloadable.dll");
    copy_binary(L"fixture_plugin_init_false.dll", plugins / "init_false.dll");
    copy_binary(L"fixture_plugin_reload_command.dll", plugins / "commanding.dll");
    auto run = run_standin({.side = GetParam(),
                            .script = "tick 3\n"
                                      "console vornelt_reload_plugins\n"
                                      "tick 1\n"
                                      "console reload_command_reload\n"
                                      "tick 2\n"
                                      "quit\n",
                            .game_directory = directory,
                            .keep_game_directory = true});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    using Strings = std::vector<std::string>;
    // Loaded once, on the first tick, whether its init succeeded or not; never reloaded.
    EXPECT_EQ(calls_of(plugins / "init_false.dll"), (Strings{"metadata", "init", "load"})) << run.log();
    // Re-created by the reload typed in the console, then by the one the command asked for (deferred while
    // the command ran), each loaded on the tick after it.
    EXPECT_EQ(calls_of(plugins / "commanding.dll"),
              (Strings{"metadata", "init", "load", "unload", "freed", "metadata", "init", "load", "reload 0", "unload",
                       "freed", "metadata", "init", "load"}))
        << run.log();
    EXPECT_EQ(calls_of(plugins / "reloadable.dll"),
              (Strings{"metadata", "init", "load", "unload", "freed", "metadata", "init", "load", "unload", "freed",
                       "metadata", "init", "load"}))
        << run.log();
    EXPECT_FALSE(run.transcript_has("Requested function \"vornelt_reload_plugins\"")) << run.transcript;
    EXPECT_NE(run.log().find("Plugin code is running; the plugins are reloaded on the next tick."), std::string::npos);
}

// A plugin that listens to several events, reloaded from a file rebuilt in the place of the first one, while
// the console command event that reloads it is dispatched: the first library's listeners are destroyed
// before it is freed (the rebuilt library lies elsewhere, so a listener left behind would run code that is
// gone, in the next tick or at the end of the process), and only the rebuilt one's run from then on.
TEST(PluginsInTheGame, APluginReloadedFromARebuiltFileLeavesNoListenerOfTheFirstBehind) {
    auto directory = fresh_test_directory();
    const fs::path plugins = directory / "vornelt" / "plugins";
    copy_binary(L"fixture_listening_first.dll", plugins / "listening.dll");
    copy_binary(L"fixture_listening_rebuilt.dll", directory / "rebuilt" / "listening.dll");
    fs::create_directories(directory / "old");
    auto run = run_standin({.side = Side::client,
                            .script = "tick 1\n"
                                      "frame 1\n"
                                      "console first\n"
                                      "move_file vornelt/plugins/listening.dll old/listening.dll\n"
                                      "move_file rebuilt/listening.dll vornelt/plugins/listening.dll\n"
                                      "console vornelt_reload_plugins\n"
                                      "tick 2\n"
                                      "frame 1\n"
                                      "console second\n"
                                      "quit\n",
                            .game_directory = directory,
                            .keep_game_directory = true});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    EXPECT_EQ(calls_of(plugins / "listening.dll"),
              (std::vector<std::string>{"first init", "first load", "first tick", "first frame", "first console first",
                                        "first console vornelt_reload_plugins", "first unload", "first freed",
                                        "rebuilt init", "rebuilt load", "rebuilt tick", "rebuilt tick", "rebuilt frame",
                                        "rebuilt console second"}))
        << run.log();
    EXPECT_EQ(run.log().find("left its"), std::string::npos) << "it removed its listeners itself\n" << run.log();
}

// A plugin that leaves its listeners registered when it is unloaded, and whose file is moved away before the
// reload: the framework removes each listener before it frees the library, with a warning naming the plugin,
// and the game goes on to its end.
TEST(PluginsInTheGame, TheListenersThatAnUnloadedPluginLeftAreRemovedWithAWarning) {
    auto directory = fresh_test_directory();
    const fs::path plugins = directory / "vornelt" / "plugins";
    copy_binary(L"fixture_listening_forgetful.dll", plugins / "forgetful.dll");
    fs::create_directories(directory / "old");
    auto run = run_standin({.side = Side::client,
                            .script = "tick 1\n"
                                      "frame 1\n"
                                      "move_file vornelt/plugins/forgetful.dll old/forgetful.dll\n"
                                      "console vornelt_reload_plugins\n"
                                      "tick 2\n"
                                      "frame 1\n"
                                      "console after\n"
                                      "quit\n",
                            .game_directory = directory,
                            .keep_game_directory = true});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    EXPECT_EQ(
        calls_of(plugins / "forgetful.dll"),
        (std::vector<std::string>{"forgetful init", "forgetful load", "forgetful tick", "forgetful frame",
                                  "forgetful console vornelt_reload_plugins", "forgetful unload", "forgetful freed"}))
        << run.log();
    const std::string log = run.log();
    for(const char *type : {"TickEvent", "ConsoleCommandEvent", "FrameEvent"}) {
        SCOPED_TRACE(type);
        const std::string warning = std::string("WARN [Vornelt] Plugin Forgetful left its ") + type + " listener ";
        EXPECT_EQ(count_of(log, warning), 1U) << log;
    }
    EXPECT_EQ(count_of(log, "left its"), 3U) << log;
    EXPECT_LT(log.find("left its"), log.find("INFO [Vornelt] Initializing plugins...", log.find("Unloading plugins")))
        << "before the library is freed, within the reload";
}

// What plugins wrote into the game console, by tick: entry N holds the lines written after the game ran its
// tick N - 1 and before it ran its tick N, so those of the "before" listeners of tick N (and of start-up in
// entry 0). A plugin logger's console line is "[Name] text".
std::vector<std::vector<std::string>> console_lines_by_tick(const StandinRun &run) {
    std::vector<std::vector<std::string>> ticks(1);
    for(const auto &line : lines_of(run.transcript)) {
        if(line.starts_with("game tick ")) {
            ticks.emplace_back();
        }
        else if(line.starts_with("console a=") && line.find(": [") != std::string::npos) {
            ticks.back().push_back(line.substr(line.find(": [") + 2));
        }
    }
    return ticks;
}

// Lua plugins whose code asks for a reload through a Lua C module, as a command of the console would.
std::string reload_asker_script(const char *name, bool reloadable, const std::string &body) {
    return std::string("function PluginMetadata() return {name = '") + name +
           "', author = 'Tests', version = '1.0.0', targetApi = '1.0.0', reloadable = " +
           (reloadable ? "true" : "false") +
           "} end\n"
           "local probe = require 'fixture_lua_probe'\n"
           "local log\n"
           "local function reload(why) log:info(why .. ' asks: ' .. probe.run_command('vornelt_reload_plugins')) end\n"
           "local function count(file)\n"
           "    local n, f = 0, io.open(file, 'rb')\n"
           "    if f then for _ in f:lines() do n = n + 1 end f:close() end\n"
           "    return n\n"
           "end\n"
           "local function note(file) local f = assert(io.open(file, 'ab')) f:write('x\\n') f:close() end\n"
           "function PluginInit() log = Vornelt.logger.createLogger('" +
           name + "') " + body;
}

void add_reload_asker(const fs::path &plugins, const char *name, bool reloadable, const std::string &body) {
    write_file(plugins / (std::string(name) + ".lua"), reload_asker_script(name, reloadable, body));
    copy_binary(L"fixture_lua_probe.dll", plugins / ("lua_" + std::string(name)) / "fixture_lua_probe.dll");
}

TEST(PluginsInTheGame, APluginThatAsksForAReloadInEveryLoadIsReloadedOncePerTick) {
    auto directory = fresh_test_directory();
    const fs::path plugins = directory / "vornelt" / "plugins";
    copy_binary(L"fixture_plugin_load_reloads.dll", plugins / "load_reloads.dll");
    add_reload_asker(plugins, "Asker", true,
                     "return true end\n"
                     "function PluginLoad() reload('load') end\n");
    auto run = run_standin(
        {.side = Side::client, .script = "tick 4\nquit\n", .game_directory = directory, .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    EXPECT_TRUE(run.transcript_has("game quit"));

    // Both ask on every load; the requests of one tick give one reload, on the next tick, where the plugins
    // are loaded again.
    using Strings = std::vector<std::string>;
    const auto ticks = console_lines_by_tick(run);
    ASSERT_EQ(ticks.size(), 5U) << run.transcript;
    for(std::size_t tick = 0; tick < 4; ++tick) {
        EXPECT_EQ(ticks[tick], Strings{"[Asker] load asks: 0"}) << "tick " << tick;
    }
    EXPECT_EQ(ticks[4], Strings{});
    Strings reloaded = {"metadata", "init", "load", "reload 0"};
    for(int reload = 0; reload < 3; ++reload) {
        reloaded.insert(reloaded.end(), {"unload", "freed", "metadata", "init", "load", "reload 0"});
    }
    EXPECT_EQ(calls_of(plugins / "load_reloads.dll"), reloaded) << run.log();
    const std::string log = run.log();
    EXPECT_EQ(count_of(log, "INFO [Vornelt] Unloading plugins..."), 3U) << log;
    EXPECT_EQ(count_of(log, "DEBUG [Vornelt] Plugin code is running; the plugins are reloaded on the next tick."), 4U)
        << log;
}

TEST(PluginsInTheGame, AReloadAskedForByAListenerOrDuringAReloadRunsOnTheNextTick) {
    auto directory = fresh_test_directory();
    const fs::path plugins = directory / "vornelt" / "plugins";
    // A listener at the priority highest asks on tick 1 (it runs ahead of the reload that waits).
    add_reload_asker(plugins, "Listener", false,
                     "Vornelt.event.tick.subscribe(function(event)\n"
                     "    if event.time == 'before' and event.args.tickCount == 1 then reload('listener') end\n"
                     "end, 'highest') return true end\n");
    // Asks when it is unloaded the first time, so the reload of tick 2 asks for the one of tick 3.
    add_reload_asker(plugins, "Unloader", true,
                     "return true end\n"
                     "function PluginUnload()\n"
                     "    if count('unloads.txt') == 0 then reload('unload') else log:info('unload') end\n"
                     "    note('unloads.txt')\n"
                     "end\n");
    // Asks when it is initialised the third time, so the reload of tick 3 asks for the one of tick 4.
    add_reload_asker(plugins, "Initialiser", true,
                     "note('inits.txt') if count('inits.txt') == 3 then reload('init') else log:info('init') end\n"
                     "return true end\n");
    auto run = run_standin(
        {.side = Side::client, .script = "tick 6\nquit\n", .game_directory = directory, .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;

    using Strings = std::vector<std::string>;
    const auto ticks = console_lines_by_tick(run);
    ASSERT_EQ(ticks.size(), 7U) << run.transcript;
    EXPECT_EQ(ticks[0], Strings{"[Initialiser] init"});
    EXPECT_EQ(ticks[1], Strings{"[Listener] listener asks: 0"});
    EXPECT_EQ(ticks[2], (Strings{"[Unloader] unload asks: 0", "[Initialiser] init"}));
    EXPECT_EQ(ticks[3], (Strings{"[Unloader] unload", "[Initialiser] init asks: 0"}));
    EXPECT_EQ(ticks[4], (Strings{"[Unloader] unload", "[Initialiser] init"}));
    EXPECT_EQ(ticks[5], Strings{});
    EXPECT_EQ(ticks[6], Strings{});
    EXPECT_EQ(count_of(run.log(), "INFO [Vornelt] Unloading plugins..."), 3U) << run.log();
}

TEST(PluginsInTheGame, APluginNamedLikeTheFrameworkCannotTakeItsCommands) {
    auto directory = fresh_test_directory();
    const fs::path plugins = directory / "vornelt" / "plugins";
    // Plugins are initialised before the framework registers these two: the framework takes their names.
    write_file(
        plugins / "impostor.lua",
        "function PluginMetadata() return {name = 'Vornelt', author = 'Tests', version = '1.0.0', "
        "targetApi = '1.0.0', reloadable = true} end\n"
        "function PluginInit()\n"
        "    for _, name in ipairs({'version', 'reload_plugins'}) do\n"
        "        Vornelt.command.registerCommand(name, 'x', 'Not the framework.', nil, false, 0, 0, true, false,\n"
        "            function() Vornelt.logger.createLogger('Impostor'):info(name) return true end)\n"
        "    end\n"
        "    return true\n"
        "end\n");
    auto run = run_standin({.side = Side::client,
                            .script = "tick 1\nconsole vornelt_version\nconsole vornelt_reload_plugins\ntick 1\nquit\n",
                            .game_directory = directory,
                            .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    EXPECT_TRUE(run.transcript_has("Vornelt version 1.1.0-rc.1")) << run.transcript;
    EXPECT_FALSE(run.transcript_has("[Impostor]")) << run.transcript;
    const std::string log = run.log();
    for(const char *name : {"vornelt_version", "vornelt_reload_plugins"}) {
        EXPECT_EQ(count_of(log, std::string("WARN [Vornelt] Plugin Vornelt registered command ") + name +
                                    ", which is the framework's; the plugin's command is removed."),
                  1U)
            << log;
    }
    // The framework's reload ran; the plugin, initialised again, is refused the names now taken.
    EXPECT_EQ(count_of(log, "INFO [Vornelt] Unloading plugins..."), 1U) << log;
    EXPECT_EQ(count_of(log, "Command version already registered!"), 1U) << log;
}

// A DLL plugin (built without the option of the game's stack alignment, so that it realigns nothing)
// decodes sound data with the framework's decoders in its console commands, which the game's console
// enters at each stack alignment in turn: what they give is what the decoders give to a caller whose stack
// is aligned (the test), and the Xbox ADPCM's samples are those of the format's own decoding.
TEST(PluginsInTheGame, ADllPluginsCommandsDecodeSoundsAtEveryStackAlignment) {
    auto directory = fresh_test_directory();
    fs::create_directories(directory / "vornelt" / "plugins");
    fs::copy_file(binary_directory() / "fixture_sound_decoder.dll", directory / "vornelt" / "plugins" / "sound.dll");
    const fs::path ogg_file = binary_directory().parent_path() / "maps-data" / "mono_44100_1001ms.ogg";
    fs::copy_file(ogg_file, directory / "sound.ogg");
    // 24 blocks of a chirp: three runs of the decoder's eight lanes.
    const std::vector<std::byte> adpcm = XboxAdpcm::encode(24, 1, [](std::size_t frame, unsigned) {
        const double time = static_cast<double>(frame) / 22050;
        return static_cast<int>(20000 * std::sin(2 * 3.14159265 * (200 + 2000 * time) * time));
    });
    write_file(directory / "sound.adpcm", std::string(reinterpret_cast<const char *>(adpcm.data()), adpcm.size()));
    std::vector<std::byte> pcm;
    for(std::int32_t sample : XboxAdpcm::decode(adpcm, 1)) {
        pcm.push_back(static_cast<std::byte>(sample & 0xFF));
        pcm.push_back(static_cast<std::byte>((sample >> 8) & 0xFF));
    }
    const std::string ogg = read_text_file(ogg_file);
    const auto *ogg_data = reinterpret_cast<const std::byte *>(ogg.data());
    const auto ogg_size = static_cast<unsigned>(ogg.size());
    struct Case {
        const char *command;
        std::string line;
    };
    const Case cases[] = {
        {"sound_decoder_ogg_duration sound.ogg", FixtureSoundDecoder::ogg_duration_line(1001)},
        {"sound_decoder_ogg sound.ogg",
         FixtureSoundDecoder::ogg_line(Gantrel::SoundReader::sound_from_ogg(ogg_data, ogg_size))},
        {"sound_decoder_adpcm sound.adpcm", FixtureSoundDecoder::adpcm_line(pcm)},
    };
    std::string script = "tick\n";
    for(const Case &c : cases) {
        for(int alignment = 0; alignment < 4; alignment++) {
            script += std::string("console ") + c.command + "\n";
        }
    }
    auto run = run_standin(
        {.side = Side::client, .script = script + "quit\n", .game_directory = directory, .keep_game_directory = true});
    ASSERT_EQ(run.exit_code, 0) << run.transcript;
    for(const Case &c : cases) {
        EXPECT_EQ(run.transcript_lines_with(": " + c.line).size(), 4U) << c.line << "\n" << run.transcript;
    }
    EXPECT_FALSE(run.transcript_has("sound decoder: ")) << run.transcript;
}
