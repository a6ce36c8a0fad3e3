// A clean command registry and plugin list for each test, with the game console recorded.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/engine/types.hpp>

#include "engine/console_sink.hpp"
#include "fake_dll_plugin.hpp"
#include "runtime_error_of.hpp"
#include "plugins/plugin_list.hpp"

namespace VorneltTest {

// Tests built on the fixture start with empty global commands, plugins and console_lines, and
// console output goes to a recorder that console_texts reads back without the colours. A derived
// fixture that overrides SetUp or TearDown must call the base version, or state leaks between
// tests. TearDown leaves console_lines for the next SetUp to clear.
struct ConsoleLine {
    std::string text;
    Vornelt::Engine::ColorARGB color;
};

inline std::vector<ConsoleLine> console_lines;

inline void record_console_line(const std::string &text, const Vornelt::Engine::ColorARGB &color) noexcept {
    // An exception leaving a noexcept function would end the process, so a line that cannot be
    // stored is dropped.
    try {
        console_lines.push_back({text, color});
    }
    catch(...) {
    }
}

// Compares exactly, so a channel of 0.999F fails.
inline bool is_opaque_white(const Vornelt::Engine::ColorARGB &color) {
    return color.alpha == 1.0F && color.red == 1.0F && color.green == 1.0F && color.blue == 1.0F;
}

class CommandRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        Vornelt::commands.clear();
        Vornelt::Plugins::plugins.clear();
        console_lines.clear();
        // Kept so that TearDown can put it back.
        previous_sink = Vornelt::Engine::set_console_sink(record_console_line);
    }

    void TearDown() override {
        Vornelt::Engine::set_console_sink(previous_sink);
        Vornelt::commands.clear();
        Vornelt::Plugins::plugins.clear();
    }

    FakeDllPlugin *add_plugin(std::string name, HMODULE module, std::filesystem::path directory = {}) {
        auto plugin = std::make_unique<FakeDllPlugin>(std::move(name), module, std::move(directory));
        // Taken before the move empties the unique_ptr; the list owns the plugin, so the pointer
        // dangles once plugins is cleared.
        FakeDllPlugin *added = plugin.get();
        Vornelt::Plugins::plugins.push_back(std::move(plugin));
        return added;
    }

    static std::vector<std::string> console_texts() {
        std::vector<std::string> texts;
        for(const auto &line : console_lines) {
            texts.push_back(line.text);
        }
        return texts;
    }

private:
    Vornelt::Engine::ConsoleSink previous_sink = nullptr;
};

} // namespace VorneltTest
