// A plugins folder of the test's own, the framework's log of each test, and the fixture DLL plugins.
// The test executables run with "-path <folder>", so the plugins directory is the folder
// "vornelt/plugins" inside it.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/module.hpp>
#include <vornelt/plugins/dll_plugin.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "fake_dll_plugin.hpp"
#include "runtime_error_of.hpp"
#include "plugins/plugin_list.hpp"
#include "standin_runner.hpp"

namespace VorneltTest {

inline void write_file(const std::filesystem::path &path, const std::string &bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class PluginsFolderTest : public testing::Test {
protected:
    void SetUp() override {
        log_directory_ = fresh_test_directory();
        Vornelt::logger.set_file_impl(Vornelt::get_vornelt_module(), log_directory_ / "vornelt.log", false);
        release_plugins();
        Vornelt::commands.clear();
        plugins_ = Vornelt::Plugins::get_plugins_path();
        std::error_code error;
        std::filesystem::remove_all(plugins_, error);
        std::filesystem::create_directories(plugins_);
    }

    void TearDown() override {
        release_plugins();
        Vornelt::commands.clear();
    }

    /// Destroys the listed plugins. Destruction unloads nothing, so the test frees the libraries and
    /// closes the states that are still open itself, and the next test starts afresh.
    static void release_plugins() {
        for(auto &plugin : Vornelt::Plugins::plugins) {
            auto *dll = dynamic_cast<Vornelt::Plugins::DLLPlugin *>(plugin.get());
            if(dll != nullptr && dynamic_cast<FakeDllPlugin *>(dll) == nullptr) {
                FreeLibrary(dll->handle());
            }
            if(auto *lua = dynamic_cast<Vornelt::Plugins::LuaPlugin *>(plugin.get()); lua && lua->state()) {
                lua_close(lua->state());
            }
        }
        Vornelt::Plugins::plugins.clear();
    }

    /// Copies the fixture DLL plugin `variant` (fixture_plugin_<variant>.dll) into `folder` as `file_name`.
    static std::filesystem::path copy_fixture(const std::string &variant, const std::filesystem::path &folder,
                                              const std::filesystem::path &file_name) {
        auto target = folder / file_name;
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(
            binary_directory() /
                std::filesystem::path(L"fixture_plugin_" + std::wstring(variant.begin(), variant.end()) + L".dll"),
            target, std::filesystem::copy_options::overwrite_existing);
        return target;
    }
    std::filesystem::path copy_fixture(const std::string &variant, const std::filesystem::path &file_name) const {
        return copy_fixture(variant, plugins_, file_name);
    }

    std::filesystem::path write_plugin_file(const std::filesystem::path &file_name, const std::string &text) const {
        write_file(plugins_ / file_name, text);
        return plugins_ / file_name;
    }

    /// What the fixture DLL at `library` recorded: one line per call of its entries.
    static std::vector<std::string> calls_of(const std::filesystem::path &library) {
        return lines_of(read_text_file(library.wstring() + L".calls"));
    }

    /// The lines of the framework's log since the test began, without their time stamps.
    std::vector<std::string> log_lines() const { return log_file_lines(log_directory_ / "vornelt.log"); }
    bool logged(const std::string &line) const {
        auto lines = log_lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string log_text() const {
        std::string text;
        for(const auto &line : log_lines()) {
            text += line + "\n";
        }
        return text;
    }

    std::filesystem::path plugins_;
    std::filesystem::path log_directory_;
};

} // namespace VorneltTest
