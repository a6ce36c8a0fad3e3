// DLL plugins: the fixture DLL in its variants, loaded into this process by the framework's own code.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin_test_support.hpp"

namespace {

using Vornelt::Plugins::DLLPlugin;
using Strings = std::vector<std::string>;
using VorneltTest::runtime_error_of;

// Plugins are built inside the framework's own global list rather than as locals, so that lookups
// from a module handle, and the commands registered with that handle, lead back to the plugin
// under test.
class DllPlugins : public VorneltTest::PluginsFolderTest {
protected:
    // The list owns the plugin. The reference stays good while the list grows, because the entries
    // are pointers, but it dangles once its entry is erased. The cast holds because the last entry
    // is the one just added. A constructor that throws adds no entry.
    DLLPlugin &construct(const std::filesystem::path &path) {
        Vornelt::Plugins::plugins.push_back(std::make_unique<DLLPlugin>(path));
        return static_cast<DLLPlugin &>(*Vornelt::Plugins::plugins.back());
    }
};

// GetModuleHandleW doesn't raise the library's reference count, so asking can't itself keep the
// library loaded. The full path keeps a module of the same file name in another folder from
// matching.
bool library_loaded(const std::filesystem::path &path) {
    return GetModuleHandleW(path.c_str()) != nullptr;
}

TEST_F(DllPlugins, EachVariantInitialisesAndLoadsAsItsExportsSay) {
    const struct {
        const char *variant;
        const char *name;
        // 0 where the init entry succeeds, 1 where it is called but fails or throws, 2 for
        // no_exports and wrong_api, 3 for no_init. With 2 and 3 no "init" call is recorded, yet
        // load still goes ahead afterwards.
        int init_result;
        Strings calls; ///< after init and load
        Strings log;   ///< what init and load write, after "Initializing plugin" and "Loading plugin"
    } cases[] = {
        {"no_exports",
         "no_exports",
         2,
         {},
         {"WARN [Vornelt] Could not find plugin_metadata function in plugin no_exports.dll.",
          "INFO [Vornelt] Initializing plugin no_exports.dll...", "INFO [Vornelt] Loading plugin no_exports.dll...",
          "WARN [Vornelt] Could not find plugin_load function in plugin no_exports.dll."}},
        {"wrong_api",
         "Wrong API",
         2,
         {"metadata", "load"},
         {"INFO [Vornelt] Initializing plugin wrong_api.dll...", "INFO [Vornelt] Loading plugin wrong_api.dll..."}},
        {"no_init",
         "No Init",
         3,
         {"metadata", "load"},
         {"INFO [Vornelt] Initializing plugin no_init.dll...", "INFO [Vornelt] Loading plugin no_init.dll..."}},
        {"init_false",
         "Init False",
         1,
         {"metadata", "init", "load"},
         {"INFO [Vornelt] Initializing plugin init_false.dll...", "INFO [Vornelt] Loading plugin init_false.dll..."}},
        {"init_throws",
         "Init Throws",
         1,
         {"metadata", "init", "load"},
         {"INFO [Vornelt] Initializing plugin init_throws.dll...",
          "ERROR [Vornelt] Failed to initialize plugin Init Throws: init refused",
          "INFO [Vornelt] Loading plugin init_throws.dll..."}},
        {"load_throws",
         "Load Throws",
         0,
         {"metadata", "init", "load"},
         {"INFO [Vornelt] Initializing plugin load_throws.dll...", "INFO [Vornelt] Loading plugin load_throws.dll...",
          "ERROR [Vornelt] Error while loading plugin Load Throws: load refused"}},
        {"reloadable",
         "Reloadable",
         0,
         {"metadata", "init", "load"},
         {"INFO [Vornelt] Initializing plugin reloadable.dll...", "INFO [Vornelt] Loading plugin reloadable.dll..."}},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        auto path = copy_fixture(c.variant, std::string(c.variant) + ".dll");
        // Counted before the plugin is constructed, so that the comparison below leaves out the
        // lines of earlier cases but would catch anything the constructor writes. For no_exports
        // the missing plugin_metadata warning stands ahead of the "Initializing" line.
        auto log_before = log_lines().size();
        DLLPlugin &plugin = construct(path);
        EXPECT_EQ(plugin.name(), c.name);
        EXPECT_EQ(plugin.filename(), std::string(c.variant) + ".dll");
        EXPECT_EQ(plugin.filepath(), path);
        // The directory follows the name from the metadata, not the file name: wrong_api.dll gets
        // the folder "Wrong API".
        EXPECT_EQ(plugin.directory(), plugins_ / c.name);
        EXPECT_EQ(plugin.handle(), GetModuleHandleW(path.c_str()));
        EXPECT_EQ(plugin.init(), c.init_result);
        // Init alone never marks a plugin as loaded, even where it returned 0.
        EXPECT_FALSE(plugin.loaded());
        plugin.load();
        EXPECT_TRUE(plugin.loaded()) << "a plugin counts as loaded whatever its load entry did";
        EXPECT_EQ(calls_of(path), c.calls);
        auto lines = log_lines();
        EXPECT_EQ(Strings(lines.begin() + static_cast<std::ptrdiff_t>(log_before), lines.end()), c.log);
    }
}

TEST_F(DllPlugins, TheMetadataCrossesTheModuleBoundaryFieldForField) {
    DLLPlugin &plugin = construct(copy_fixture("reloadable", "reloadable.dll"));
    EXPECT_EQ(plugin.author(), "Vornelt tests");
    EXPECT_EQ(plugin.version(), (semver::version{1, 2, 3}));
    EXPECT_EQ(plugin.target_api(), (semver::version{1, 0, 0}));
    EXPECT_TRUE(plugin.reloadable());

    // Without metadata the name falls back to the file name less its extension, and the other
    // fields keep their empty defaults. Such a plugin counts as not reloadable.
    DLLPlugin &without = construct(copy_fixture("no_exports", "Plain Name.dll"));
    EXPECT_EQ(without.name(), "Plain Name");
    EXPECT_EQ(without.author(), "");
    EXPECT_EQ(without.version(), semver::version{});
    EXPECT_EQ(without.target_api(), semver::version{});
    EXPECT_FALSE(without.reloadable());
}

TEST_F(DllPlugins, TheLifeCycleRefusesStepsOutOfOrder) {
    DLLPlugin &plugin = construct(copy_fixture("init_false", "order.dll"));
    EXPECT_EQ(runtime_error_of([&] { plugin.unload(); }), "Plugin not loaded.");
    // Load needs no init before it; only init after load is refused.
    plugin.load();
    EXPECT_EQ(runtime_error_of([&] { plugin.load(); }), "Plugin already loaded.");
    EXPECT_EQ(runtime_error_of([&] { plugin.init(); }), "Plugin cannot be initialized after loading.");
    // The refused steps threw before reaching the DLL: no "unload", no "init" and no second "load"
    // was recorded.
    EXPECT_EQ(calls_of(plugin.filepath()), (Strings{"metadata", "load"}));
}

TEST_F(DllPlugins, UnloadingAReloadablePluginRemovesItsCommandsThenFreesItsLibrary) {
    auto path = copy_fixture("reloadable", "reloadable.dll");
    DLLPlugin &plugin = construct(path);
    // Copied to other.dll, but its metadata name is "Load Throws". Its command below becomes
    // load_throws_theirs, which shows that the prefix doesn't come from the file name.
    auto *other = static_cast<DLLPlugin *>(&construct(copy_fixture("load_throws", "other.dll")));
    auto succeed = [](int, const char **) { return true; };
    Vornelt::Command("first", "test", "", std::nullopt, succeed, false, 0, 0, true, false)
        .register_command_impl(plugin.handle());
    // The framework's own module belongs to no plugin, so this command gets the prefix "vornelt"
    // and must outlive the unloading.
    Vornelt::Command("framework", "test", "", std::nullopt, succeed, false, 0, 0, true, false)
        .register_command_impl(Vornelt::get_vornelt_module());
    Vornelt::Command("theirs", "test", "", std::nullopt, succeed, false, 0, 0, true, false)
        .register_command_impl(other->handle());
    // Registered last on purpose of order: the plugin's two commands now stand at both ends of the
    // list with foreign ones between, so removal has to pick by owner and keep the order of the
    // rest.
    Vornelt::Command("second", "test", "", std::nullopt, succeed, false, 0, 0, true, false)
        .register_command_impl(plugin.handle());
    ASSERT_EQ(Vornelt::commands.size(), 4U);
    EXPECT_EQ(Vornelt::commands.front()->full_name, "reloadable_first");

    plugin.load();
    plugin.unload();
    Strings left;
    for(const auto &command : Vornelt::commands) {
        left.push_back(*command->full_name);
    }
    EXPECT_EQ(left, (Strings{"vornelt_framework", "load_throws_theirs"}));
    // "unload" comes before "freed", so the unload entry still ran with its library in place.
    EXPECT_EQ(calls_of(path), (Strings{"metadata", "load", "unload", "freed"}));
    EXPECT_FALSE(library_loaded(path));
    EXPECT_FALSE(plugin.loaded()) << "unloaded completely";
    EXPECT_TRUE(logged("INFO [Vornelt] Unloading plugin reloadable.dll...")) << log_text();
    // The reloadable plugin was constructed first, so it is the front entry. Erasing it destroys
    // the object behind `plugin`, which must not be used from here on; `other` stays valid.
    Vornelt::Plugins::plugins.erase(Vornelt::Plugins::plugins.begin()); // freed already

    // The library loads afresh, and its commands can be registered again under the same names.
    DLLPlugin &again = construct(path);
    Vornelt::Command("first", "test", "", std::nullopt, succeed, false, 0, 0, true, false)
        .register_command_impl(again.handle());
    EXPECT_EQ(Vornelt::commands.back()->plugin, &again);
}

TEST_F(DllPlugins, APluginThatIsNotReloadableKeepsItsLibraryAndCommands) {
    auto path = copy_fixture("init_false", "kept.dll");
    DLLPlugin &plugin = construct(path);
    Vornelt::Command(
        "kept", "test", "", std::nullopt, [](int, const char **) { return true; }, false, 0, 0, true, false)
        .register_command_impl(plugin.handle());
    plugin.load();
    plugin.unload();
    EXPECT_EQ(Vornelt::commands.size(), 1U);
    EXPECT_TRUE(library_loaded(path));
    // The unload entry runs here too, but no "freed" follows it.
    EXPECT_EQ(calls_of(path), (Strings{"metadata", "load", "unload"}));
}

TEST_F(DllPlugins, AnUnloadEntryThatThrowsKeepsTheLibraryAndThePluginLoaded) {
    auto path = copy_fixture("unload_throws", "unload_throws.dll");
    DLLPlugin &plugin = construct(path);
    Vornelt::Command(
        "kept", "test", "", std::nullopt, [](int, const char **) { return true; }, false, 0, 0, true, false)
        .register_command_impl(plugin.handle());
    plugin.load();
    // The entry's exception doesn't reach the caller: it ends up in the log, unlike the
    // out-of-order errors, which are thrown.
    plugin.unload();
    EXPECT_TRUE(plugin.loaded());
    EXPECT_TRUE(library_loaded(path));
    EXPECT_EQ(Vornelt::commands.size(), 1U) << "its commands still point into the library";
    EXPECT_TRUE(logged("ERROR [Vornelt] Error while unloading plugin Unload Throws: unload refused")) << log_text();
    EXPECT_EQ(calls_of(path), (Strings{"metadata", "load", "unload"}));
}

TEST_F(DllPlugins, WhatWindowsCannotLoadIsNoPlugin) {
    auto text = write_plugin_file("text.dll", "This is a text file, not a library.\r\n");
    // A local plugin suffices, as the constructor is what throws. A file that is no library and a
    // file that doesn't exist give the same message.
    EXPECT_EQ(runtime_error_of([&] { DLLPlugin plugin(text); }), "Could not load DLL plugin.");
    EXPECT_EQ(runtime_error_of([&] { DLLPlugin plugin(plugins_ / "missing.dll"); }), "Could not load DLL plugin.");
}

TEST_F(DllPlugins, TheLookupFindsTheFirstDllPluginOfAModuleOnly) {
    DLLPlugin &first = construct(copy_fixture("no_init", "first.dll"));
    DLLPlugin &second = construct(copy_fixture("init_false", "second.dll"));
    EXPECT_EQ(Vornelt::Plugins::get_dll_plugin(first.handle()), &first);
    EXPECT_EQ(Vornelt::Plugins::get_dll_plugin(second.handle()), &second);
    EXPECT_EQ(Vornelt::Plugins::get_dll_plugin(Vornelt::get_vornelt_module()), nullptr);
    // kernel32 is loaded in every Windows process, so this asks about a real module that simply
    // has no plugin.
    EXPECT_EQ(Vornelt::Plugins::get_dll_plugin(GetModuleHandleW(L"kernel32.dll")), nullptr);
    EXPECT_EQ(Vornelt::Plugins::get_dll_plugin(nullptr), nullptr);
}

TEST_F(DllPlugins, ALibraryUnderAFolderWithAnyLettersLoads) {
    // A path narrowed to code page 1252 would lose the Cyrillic and Japanese letters, so the load
    // works only if the path stays wide.
    auto folder = plugins_ / L"\u00dcber \u0416\u0443\u043a \u65e5\u672c";
    auto path = copy_fixture("reloadable", folder, L"r\u00e9load.dll");
    DLLPlugin &plugin = construct(path);
    EXPECT_EQ(plugin.name(), "Reloadable");
    // The file name comes back as UTF-8: U+00E9 becomes the bytes C3 A9. The escape ends at "l"
    // because that is no hex digit; a letter from a to f there would be read into it.
    EXPECT_EQ(plugin.filename(), "r\xC3\xA9load.dll");
    EXPECT_EQ(plugin.init(), 0);
    EXPECT_EQ(calls_of(path), (Strings{"metadata", "init"}));
}

} // namespace
