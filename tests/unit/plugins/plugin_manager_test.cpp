// The plugin manager over a plugins folder of fixture DLLs and scripts: discovery, the first-tick load,
// reloading, and a reload that plugin code asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <vornelt/event/tick.hpp>

#include "plugin_test_support.hpp"
#include "plugins/plugin_call.hpp"
#include "plugins/plugin_manager.hpp"

namespace {

using Strings = std::vector<std::string>;
using Vornelt::Plugins::plugins;

// Runs the plugin manager on a folder of copied fixture DLLs and written scripts, and reads the
// outcome from the log, the calls the fixtures recorded and globals in the Lua states. Setting up
// fills the shared plugin list and runs each init, the next tick loads, and the reload command
// unloads, lists and initialises again but leaves loading to a tick. Files must therefore be
// written before the step meant to find them. The script built here counts its inits and loads in
// two globals; `body` comes last, so a function in it replaces an earlier one of the same name.
std::string script(const char *name, bool reloadable, const char *body = "") {
    return std::string("function PluginMetadata() return {name = '") + name +
           "', author = 'Me', targetApi = '1.0.0', reloadable = " + (reloadable ? "true" : "false") +
           "} end\n"
           "inits, loads = 0, 0\n"
           "function PluginInit() inits = inits + 1 return true end\n"
           "function PluginLoad() loads = loads + 1 end\n" +
           body;
}

// Needs a non-null Lua plugin: for one of another kind the cast to a reference throws
// std::bad_cast. A global that is missing or no number reads as 0, the same as a counter that was
// never raised.
lua_Integer lua_global(const Vornelt::Plugins::Plugin *plugin, const char *name) {
    lua_State *state = dynamic_cast<const Vornelt::Plugins::LuaPlugin &>(*plugin).state();
    lua_getglobal(state, name);
    lua_Integer value = lua_tointeger(state, -1);
    lua_pop(state, 1);
    return value;
}

// Passes Vornelt's own module as the caller for every line, also when plugin code is what runs the
// command.
Vornelt::CommandResult run_command(const std::string &line) {
    return Vornelt::Command::execute_command_impl(Vornelt::get_vornelt_module(), line);
}

class PluginManager : public VorneltTest::PluginsFolderTest {
protected:
    static void tick() {
        // Shared by all tests of the process and never reset, so no test may count on a particular
        // tick number.
        static std::uint32_t count = 0;
        Vornelt::Event::TickEvent event(Vornelt::Event::EVENT_TIME_BEFORE, {33, ++count});
        Vornelt::Event::EventHandler<Vornelt::Event::TickEvent>::dispatch(event);
    }

    // Compares names exactly, letter case included, and gives null when none matches. The list
    // keeps ownership, so the pointer is good only until a reload drops that entry.
    static Vornelt::Plugins::Plugin *find(const std::string &name) {
        for(const auto &plugin : plugins) {
            if(plugin->name() == name) {
                return plugin.get();
            }
        }
        return nullptr;
    }

    static Strings listed_names() {
        Strings names;
        for(const auto &plugin : plugins) {
            names.push_back(plugin->name());
        }
        return names;
    }

    // Counts whole lines that are equal, level and prefix included, not lines that merely contain
    // the text.
    long count_logged(const std::string &line) const {
        auto lines = log_lines();
        return std::count(lines.begin(), lines.end(), line);
    }

    // A line that was not logged gives the number of lines, which lies beyond every real position.
    std::ptrdiff_t position_in_log(const std::string &line) const {
        auto lines = log_lines();
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    }
};

TEST_F(PluginManager, AnEmptyFolderInitialisesNothing) {
    // Removes the folder the fixture provides, so that setting up has to create it and log that
    // line.
    std::filesystem::remove_all(plugins_);
    Vornelt::Plugins::set_up_plugins();
    EXPECT_EQ(log_lines(),
              (Strings{"INFO [Vornelt] Creating plugins directory...", "INFO [Vornelt] Initializing plugins..."}));
    // With no plugins the first tick must not log anything, so the count below stays at the two
    // lines of the setup.
    tick();
    EXPECT_TRUE(plugins.empty());
    EXPECT_EQ(log_lines().size(), 2U);

    ASSERT_EQ(Vornelt::commands.size(), 1U);
    const Vornelt::Command &command = *Vornelt::commands.front();
    EXPECT_EQ(command.full_name, "vornelt_reload_plugins");
    EXPECT_EQ(command.category, "plugins");
    EXPECT_EQ(command.help, "Reloads all loaded plugins.");
    EXPECT_EQ(command.params, std::nullopt);
    EXPECT_EQ(command.plugin, nullptr);
    EXPECT_FALSE(command.autosave);
    EXPECT_EQ(command.min_args, 0U);
    EXPECT_EQ(command.max_args, 0U);
    EXPECT_TRUE(command.can_call_from_console);
    EXPECT_FALSE(command.is_public);
}

TEST_F(PluginManager, EveryPluginFileIsInitialisedAtOnceAndLoadedOnTheFirstTickOnly) {
    // One DLL per way a plugin can succeed or fail; the names serve again below to look up each
    // copy's log lines and recorded calls.
    const Strings variants = {"no_exports",  "wrong_api",   "no_init",    "init_false",
                              "init_throws", "load_throws", "reloadable", "unload_throws"};
    for(const auto &variant : variants) {
        copy_fixture(variant, variant + ".dll");
    }
    write_plugin_file("text.dll", "not a library");
    // The same fixture as reloadable.dll, only with its extension in capitals: the extension is
    // matched with its letter case, so this copy must leave no trace in the log.
    copy_fixture("reloadable", "UPPER.DLL");
    write_plugin_file("good.lua", script("Good", true));
    write_plugin_file("nometa.lua", "local nothing = true\n");
    write_plugin_file("broken.lua", "error('refused')\n");
    // A directory whose name ends in .lua is tried like a script and fails with its own error,
    // without stopping the files that remain.
    std::filesystem::create_directories(plugins_ / "folder.lua");
    write_plugin_file("SHOUT.LUA", script("Shout", false));
    write_plugin_file("readme.txt", "notes");

    Vornelt::Plugins::set_up_plugins();
    const Strings result_lines = {
        "DEBUG [Vornelt] Plugin Reloadable initialized successfully.",
        "DEBUG [Vornelt] Plugin Load Throws initialized successfully.",
        "WARN [Vornelt] Plugin Init False failed to initialize.",
        "WARN [Vornelt] Plugin Init Throws failed to initialize.",
        "WARN [Vornelt] Failed to initialize plugin Wrong API: plugin is not compatible with this version of Vornelt.",
        "WARN [Vornelt] Failed to initialize plugin no_exports: plugin is not compatible with this version of Vornelt.",
        "WARN [Vornelt] Could not find plugin_init function in plugin No Init.",
        "ERROR [Vornelt] Failed to load module text.dll",
        "DEBUG [Vornelt] Plugin Good initialized successfully.",
        "WARN [Vornelt] Failed to initialize plugin nometa: plugin is not compatible with this version of Vornelt.",
        "ERROR [Vornelt] Error while loading plugin broken.lua: broken.lua:1: refused",
        "ERROR [Vornelt] Failed to read Lua script broken.lua: Could not execute Lua plugin.",
        "ERROR [Vornelt] Failed to read Lua script folder.lua: Could not load Lua plugin.",
    };
    // Exactly one line each: a file must be neither passed over nor handled twice. The order is
    // not compared here.
    for(const auto &line : result_lines) {
        EXPECT_EQ(count_logged(line), 1) << line << "\n" << log_text();
    }
    auto log = log_text();
    for(const char *skipped : {"UPPER", "SHOUT", "readme", "Shout"}) {
        EXPECT_EQ(log.find(skipped), std::string::npos) << skipped << " is no plugin file of either kind";
    }

    // Every DLL first, then every script; the files that gave no plugin are not listed.
    EXPECT_EQ(plugins.size(), 10U);
    // The eight DLL variants take places 0 to 7, then good.lua and nometa.lua take 8 and 9.
    // text.dll, broken.lua and folder.lua gave no plugin and have no place.
    for(std::size_t i = 0; i < plugins.size(); i++) {
        const bool script_file = plugins[i]->filename().ends_with(".lua");
        EXPECT_EQ(script_file, i >= 8) << plugins[i]->filename();
    }
    // Starts from the DLL that failed to load and is raised to the latest position of any DLL. A
    // DLL line missing from the log would raise it past the end and make the comparisons below
    // fail.
    auto last_dll = position_in_log("ERROR [Vornelt] Failed to load module text.dll");
    for(const auto &variant : variants) {
        last_dll = std::max(last_dll, position_in_log("INFO [Vornelt] Initializing plugin " + variant + ".dll..."));
    }
    EXPECT_LT(last_dll, position_in_log("INFO [Vornelt] Initializing plugin good.lua..."));
    EXPECT_LT(last_dll, position_in_log("INFO [Vornelt] Initializing plugin nometa.lua..."));
    EXPECT_TRUE(std::none_of(plugins.begin(), plugins.end(), [](const auto &plugin) { return plugin->loaded(); }));

    // The first tick loads every plugin, whatever its init said; later ticks load nothing.
    tick();
    tick();
    EXPECT_TRUE(std::all_of(plugins.begin(), plugins.end(), [](const auto &plugin) { return plugin->loaded(); }));
    for(const auto &variant : variants) {
        auto calls = calls_of(plugins_ / (variant + ".dll"));
        // no_exports has no load function that could record a call, yet it counts as loaded and
        // gets its log line like the others.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "load"), variant == "no_exports" ? 0 : 1) << variant;
        EXPECT_EQ(count_logged("INFO [Vornelt] Loading plugin " + variant + ".dll..."), 1) << variant;
    }
    EXPECT_EQ(lua_global(find("Good"), "loads"), 1);
    EXPECT_EQ(count_logged("INFO [Vornelt] Loading plugin nometa.lua..."), 1);
}

TEST_F(PluginManager, AReloadRecreatesTheReloadablePluginsAndFindsNewFiles) {
    auto reloadable = copy_fixture("reloadable", "reloadable.dll");
    auto unload_throws = copy_fixture("unload_throws", "unload_throws.dll");
    auto kept = copy_fixture("init_false", "kept.dll");
    write_plugin_file("fresh.lua", script("Fresh", true));
    write_plugin_file("steady.lua", script("Steady", false));
    write_plugin_file("waiting.lua", script("Waiting", true));
    Vornelt::Plugins::set_up_plugins();
    tick();
    // Kept to compare with the entry after the reload: the same pointer means the plugin was not
    // built again.
    auto *steady = find("Steady");

    // A plugin that was never loaded stays as it is.
    write_plugin_file("unloaded.lua", script("Unloaded", true));
    // Put into the list by hand after the tick, so it has been neither initialised nor loaded when
    // the reload comes.
    plugins.push_back(std::make_unique<Vornelt::Plugins::LuaPlugin>(plugins_ / "unloaded.lua"));
    auto *unloaded = plugins.back().get();
    // Written after the setup, so only the reload can discover this library and the script below.
    auto late = copy_fixture("no_init", "late.dll");
    write_plugin_file("late.lua", script("Late", false));

    // The order inside each kind depends on how the folder is listed, so the expected order is
    // taken from the list before the reload and not written out.
    Strings kept_in_order;
    for(const auto &name : listed_names()) {
        if(name == "Unload Throws" || name == "Init False" || name == "Steady" || name == "Unloaded") {
            kept_in_order.push_back(name);
        }
    }

    EXPECT_EQ(run_command("vornelt_reload_plugins"), Vornelt::COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(count_logged("INFO [Vornelt] Unloading plugins..."), 1);
    EXPECT_EQ(count_logged("INFO [Vornelt] Unloading plugin reloadable.dll..."), 1);
    EXPECT_EQ(count_logged("ERROR [Vornelt] Error while unloading plugin Unload Throws: unload refused"), 1);
    EXPECT_EQ(count_logged("DEBUG [Vornelt] Unloading Lua plugin fresh.lua..."), 1);
    // A plugin that is not reloadable is not unloaded at all, and its Lua state goes on as it was.
    EXPECT_EQ(count_logged("DEBUG [Vornelt] Unloading Lua plugin steady.lua..."), 0);

    // Kept: the plugins that are not reloadable, the one whose unload failed and the one never loaded; then
    // the new plugins, DLLs first.
    Strings names = listed_names();
    // Four kept, two new DLLs and three new scripts make nine. unloaded.lua lies in the folder and
    // is in the list already, so a second entry for it would make ten.
    ASSERT_EQ(names.size(), 9U) << log_text();
    EXPECT_EQ(Strings(names.begin(), names.begin() + 4), kept_in_order) << "kept in their order";
    // Sorted before comparing because the listing order within the DLLs is not fixed; only their
    // place before the scripts is.
    Strings dlls(names.begin() + 4, names.begin() + 6);
    std::sort(dlls.begin(), dlls.end());
    EXPECT_EQ(dlls, (Strings{"No Init", "Reloadable"}));
    Strings scripts(names.begin() + 6, names.end());
    std::sort(scripts.begin(), scripts.end());
    EXPECT_EQ(scripts, (Strings{"Fresh", "Late", "Waiting"}));
    EXPECT_EQ(find("Steady"), steady);
    EXPECT_EQ(find("Unloaded"), unloaded);
    EXPECT_FALSE(unloaded->loaded());

    // "freed" has to come between "unload" and the second "metadata", which shows that the old
    // library left memory before the file was loaded again. The list ends at "init", as loading
    // waits for the tick.
    EXPECT_EQ(calls_of(reloadable), (Strings{"metadata", "init", "load", "unload", "freed", "metadata", "init"}));
    // The unload was called once and threw, so the library is neither freed nor read again.
    EXPECT_EQ(calls_of(unload_throws), (Strings{"metadata", "init", "load", "unload"}));
    EXPECT_EQ(calls_of(kept), (Strings{"metadata", "init", "load"}));
    // This fixture has no init function, so reading its metadata is all that happens before the
    // tick.
    EXPECT_EQ(calls_of(late), (Strings{"metadata"}));
    EXPECT_EQ(lua_global(steady, "inits"), 1);
    // Had the old state been used again, the counter would stand at 2 after the second init.
    EXPECT_EQ(lua_global(find("Fresh"), "inits"), 1) << "a new state";
    EXPECT_EQ(lua_global(find("Fresh"), "loads"), 0);

    // The new plugins and the one never loaded are loaded on the next tick, once.
    tick();
    tick();
    EXPECT_TRUE(std::all_of(plugins.begin(), plugins.end(), [](const auto &plugin) { return plugin->loaded(); }));
    EXPECT_EQ(calls_of(reloadable).back(), "load");
    EXPECT_EQ(calls_of(late), (Strings{"metadata", "load"}));
    EXPECT_EQ(lua_global(find("Fresh"), "loads"), 1);
    EXPECT_EQ(lua_global(steady, "loads"), 1);
    EXPECT_EQ(lua_global(unloaded, "loads"), 1);
    // The plugin whose unload failed still counts as loaded, so the two ticks add no second
    // "load".
    EXPECT_EQ(calls_of(unload_throws), (Strings{"metadata", "init", "load", "unload"}));
}

TEST_F(PluginManager, ASecondPluginOfANameIsRefusedAndTheFirstGoesOn) {
    // Two libraries of one name; two scripts whose names differ only in letter case; and a script whose data
    // directory lua_TWIN is, as Windows compares folder names, that of the library named lua_Twin. Which of a
    // pair comes first is the folder's listing order.
    const auto a_library = copy_fixture("reloadable", "a.dll");
    const auto b_library = copy_fixture("reloadable", "b.dll");
    const auto lua_twin = copy_fixture("lua_twin", "lua_twin.dll");
    write_plugin_file("echo_a.lua", script("Echo", true));
    write_plugin_file("echo_b.lua", script("echo", true));
    // The second PluginInit replaces the one that `script` writes and raises an error if it is
    // ever called, so its message in the log would give away an init.
    write_plugin_file("twin.lua", script("TWIN", false, "function PluginInit() error('never initialised') end\n"));
    Vornelt::Plugins::set_up_plugins();
    tick();

    const auto *library = find("Reloadable");
    // Either spelling may have come first, and find is strict about letter case, so both are
    // tried.
    const auto *echo = find("Echo") != nullptr ? find("Echo") : find("echo");
    ASSERT_NE(library, nullptr);
    ASSERT_NE(echo, nullptr);
    const bool a_first = library->filename() == "a.dll";
    const bool echo_a_first = echo->filename() == "echo_a.lua";
    Strings listed = {echo->name(), "Reloadable", "lua_Twin"};
    std::sort(listed.begin(), listed.end());
    // The folder is spelled from the refused plugin's own name, while the plugin that holds it is
    // given by file name. For a script the folder is lua_ and the name, so Echo has lua_Echo.
    const auto refusal = [](const std::string &refused, const std::string &folder, const std::string &first) {
        return "ERROR [Vornelt] Plugin " + refused + " is refused: its data directory " + folder +
               " is that of plugin " + first + ".";
    };
    // The first two lines depend on which file of the pair was listed first. The third does not:
    // DLLs come before scripts, so twin.lua always meets a directory that is already taken.
    Strings expected = {
        refusal(a_first ? "b.dll" : "a.dll", "Reloadable", a_first ? "a.dll" : "b.dll"),
        refusal(echo_a_first ? "echo_b.lua" : "echo_a.lua", echo_a_first ? "lua_echo" : "lua_Echo",
                echo_a_first ? "echo_a.lua" : "echo_b.lua"),
        refusal("twin.lua", "lua_TWIN", "lua_twin.dll"),
    };
    Strings refusals;
    for(const auto &line : log_lines()) {
        if(line.find(" is refused: ") != std::string::npos) {
            refusals.push_back(line);
        }
    }
    std::sort(expected.begin(), expected.end());
    std::sort(refusals.begin(), refusals.end());
    EXPECT_EQ(refusals, expected) << log_text();

    // The first of each name is listed and goes on; the others were never initialised.
    Strings names = listed_names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, listed);
    const auto &listed_library = a_first ? a_library : b_library;
    const auto &refused_library = a_first ? b_library : a_library;
    EXPECT_EQ(calls_of(listed_library), (Strings{"metadata", "init", "load"}));
    // The library had to be loaded to learn its name, hence "metadata"; the refusal comes before
    // its init.
    EXPECT_EQ(calls_of(refused_library), (Strings{"metadata"}));
    EXPECT_EQ(calls_of(lua_twin), (Strings{"metadata", "init", "load"}));
    EXPECT_EQ(lua_global(echo, "loads"), 1);
    EXPECT_FALSE(logged("ERROR [Vornelt] Failed to initialize plugin twin.lua: twin.lua:1: never initialised"));

    // A reload refuses them again, and brings the listed ones back (the reloadable ones anew).
    EXPECT_EQ(run_command("vornelt_reload_plugins"), Vornelt::COMMAND_RESULT_SUCCESS);
    tick();
    names = listed_names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, listed) << log_text();
    for(const auto &line : expected) {
        // The second line has the same text as the first, so the same file of each pair won again
        // after the reload.
        EXPECT_EQ(count_logged(line), 2) << line;
    }
    EXPECT_EQ(calls_of(listed_library),
              (Strings{"metadata", "init", "load", "unload", "freed", "metadata", "init", "load"}));

    // A refused library stays loaded (its DllMain may have handed out pointers into it); the test frees it.
    while(HMODULE module = GetModuleHandleW(refused_library.c_str())) {
        // GetModuleHandleW adds no reference and FreeLibrary drops one, so the loop goes on until
        // the last reference is gone and the lookup gives null.
        FreeLibrary(module);
    }
}

// A plugin entry that counts as loaded, for commands of a plugin that the test stands in for.
class LoadedStandIn : public VorneltTest::FakeDllPlugin {
public:
    // Marking the entry as loaded makes a tick pass it over. Its handle is a made-up number, so
    // there is no library behind it to load.
    LoadedStandIn(std::string name, HMODULE handle) : FakeDllPlugin(std::move(name), handle) { loaded_ = true; }
};

// Starts at a result the test does not expect, so a success seen later proves that the inner
// command really ran.
Vornelt::CommandResult inner_reload_result = Vornelt::COMMAND_RESULT_NOT_FOUND;

// Runs as the plugin's command function, so the reload is asked for while plugin code is on the
// stack. It returns true whatever the inner result is, and that result is handed out through the
// global.
bool reload_from_plugin_code(int, const char **) {
    inner_reload_result = run_command("vornelt_reload_plugins");
    return true;
}

TEST_F(PluginManager, AReloadAskedForByPluginCodeWaitsForTheNextTick) {
    auto reloadable = copy_fixture("reloadable", "reloadable.dll");
    Vornelt::Plugins::set_up_plugins();
    tick();
    // The list owns the entry; the pointer is only borrowed, to give its handle to the
    // registration.
    auto *stand_in = static_cast<VorneltTest::FakeDllPlugin *>(
        plugins.emplace_back(std::make_unique<LoadedStandIn>("Stand In", reinterpret_cast<HMODULE>(0x5A000000))).get());
    Vornelt::Command("reload", "test", "", std::nullopt, reload_from_plugin_code, false, 0, 0, true, false)
        .register_command_impl(stand_in->handle());

    EXPECT_EQ(run_command("stand_in_reload"), Vornelt::COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(inner_reload_result, Vornelt::COMMAND_RESULT_SUCCESS) << "reported as done";
    // Asks a second time while the first request is still waiting. The message below is logged
    // once, so both requests become one reload.
    EXPECT_EQ(run_command("stand_in_reload"), Vornelt::COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(count_logged("DEBUG [Vornelt] Plugin code is running; the plugins are reloaded on the next tick."), 1);
    EXPECT_EQ(count_logged("INFO [Vornelt] Unloading plugins..."), 0);
    EXPECT_EQ(calls_of(reloadable), (Strings{"metadata", "init", "load"}));

    // Plugin code still running (on another thread, say) holds the reload off further.
    {
        // Counts as running plugin code for as long as it lives, so it must still be in scope when
        // the tick is dispatched.
        Vornelt::Plugins::PluginCallScope running;
        tick();
    }
    EXPECT_EQ(count_logged("INFO [Vornelt] Unloading plugins..."), 0);

    // The next tick without plugin code reloads, and the new loader loads in the same tick.
    tick();
    EXPECT_EQ(count_logged("INFO [Vornelt] Unloading plugins..."), 1);
    EXPECT_EQ(calls_of(reloadable),
              (Strings{"metadata", "init", "load", "unload", "freed", "metadata", "init", "load"}));
    // A further tick finds no request left: the recorded calls stay at the eight listed above.
    tick();
    EXPECT_EQ(count_logged("INFO [Vornelt] Unloading plugins..."), 1) << "one reload for both requests";
    EXPECT_EQ(calls_of(reloadable).size(), 8U);
}

TEST_F(PluginManager, APluginsFolderThatCannotBeListedFailsTheReload) {
    Vornelt::Plugins::set_up_plugins();
    std::filesystem::remove_all(plugins_);
    // A plain file under the folder's name makes the listing itself fail, which a missing folder
    // would not show, since setting up creates that.
    VorneltTest::write_file(plugins_, "a file where the folder belongs");
    EXPECT_THROW(run_command("vornelt_reload_plugins"), std::filesystem::filesystem_error);
    std::filesystem::remove(plugins_);
    // Setting up registers the reload command again, so the list is emptied before the second
    // setup.
    Vornelt::commands.clear();
    VorneltTest::write_file(plugins_, "a file where the folder belongs");
    EXPECT_THROW(Vornelt::Plugins::set_up_plugins(), std::filesystem::filesystem_error);
    std::filesystem::remove(plugins_);
}

} // namespace
