// A DLL plugin's commands, seen from vornelt.dll: this test links vornelt.dll as the fixture plugin
// does, so both reach the same registry, and gives the fixture a plugin entry of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <vornelt/command.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>

#include "fake_dll_plugin.hpp"
#include "plugins/plugin_entry_for_testing.hpp"
#include "standin_runner.hpp"

namespace {

template <typename Function>
Function fixture_function(HMODULE fixture, const char *name) {
    auto address = GetProcAddress(fixture, name);
    EXPECT_NE(address, nullptr) << name;
    return reinterpret_cast<Function>(reinterpret_cast<void *>(address));
}

bool succeed(int, const char **) {
    return true;
}

TEST(CommandPlugin, RegistersAndRunsWithItsOwnModule) {
    HMODULE fixture = LoadLibraryW(L"fixture_command_plugin.dll");
    ASSERT_NE(fixture, nullptr);
    auto register_command = fixture_function<void (*)()>(fixture, "fixture_register_command");
    auto execute = fixture_function<int (*)(const char *)>(fixture, "fixture_execute");
    auto calls = fixture_function<int (*)()>(fixture, "fixture_command_calls");
    auto current_module = fixture_function<HMODULE (*)()>(fixture, "fixture_current_module");

    // The header's inline lookup finds the module it is compiled into.
    EXPECT_EQ(current_module(), fixture);
    EXPECT_EQ(Vornelt::get_current_module(), GetModuleHandleW(nullptr));

    auto directory = VorneltTest::fresh_test_directory();
    Vornelt::logger.set_file_impl(Vornelt::get_vornelt_module(), directory / "vornelt.log", false);
    auto *plugin = Vornelt::Plugins::add_plugin_entry_for_testing(
        std::make_unique<VorneltTest::FakeDllPlugin>("Fixture Plugin", fixture, directory));

    register_command();
    ASSERT_FALSE(Vornelt::commands.empty());
    const Vornelt::Command &registered = *Vornelt::commands.back();
    EXPECT_EQ(registered.name, "fixture_command");
    EXPECT_EQ(registered.full_name, "fixture_plugin_fixture_command");
    EXPECT_EQ(registered.plugin, plugin);

    // The owner runs its own command; so does the framework. This executable is no plugin, and the
    // command is not public.
    EXPECT_EQ(execute("fixture_plugin_fixture_command"), Vornelt::COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(Vornelt::Command::execute_command_impl(Vornelt::get_vornelt_module(), "fixture_plugin_fixture_command"),
              Vornelt::COMMAND_RESULT_SUCCESS);
    EXPECT_EQ(Vornelt::Command::execute_command_impl(Vornelt::get_current_module(), "fixture_plugin_fixture_command"),
              Vornelt::COMMAND_RESULT_NOT_FOUND);
    EXPECT_EQ(calls(), 2);

    // A command that this executable registers belongs to no plugin; the fixture may not run it.
    Vornelt::register_command("host_only", "test", "", std::nullopt, succeed, false, 0, 0, true, false);
    EXPECT_EQ(Vornelt::commands.back()->full_name, "vornelt_host_only");
    EXPECT_EQ(Vornelt::commands.back()->plugin, nullptr);
    EXPECT_EQ(execute("vornelt_host_only"), Vornelt::COMMAND_RESULT_NOT_FOUND);

    auto log = VorneltTest::read_text_file(directory / "vornelt.log");
    EXPECT_NE(
        log.find("WARN [Vornelt] Plugin vornelt tried to call command fixture_command from plugin Fixture Plugin"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("WARN [Vornelt] Plugin Fixture Plugin tried to call command host_only from plugin vornelt"),
              std::string::npos)
        << log;
}

} // namespace
