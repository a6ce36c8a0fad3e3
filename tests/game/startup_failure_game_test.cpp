// Start-up ends when an event's hook cannot be installed (inside a stand-in game, built for each side,
// whose sites another mod patched in ways the framework cannot follow) or when a step throws any other
// exception. Each case starts the framework in a child process of its own, which start-up ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <vornelt/command.hpp>
#include <vornelt/module.hpp>

#include "game_test_support.hpp"

extern "C" {
extern std::uint8_t on_tick_site[] asm("signature.on_tick");
extern std::uint8_t console_command_site[] asm("signature.execute_console_command_function_call");
extern std::uint8_t tab_completion_site[] asm("signature.console_tab_completion_function_call");
}

namespace {

using namespace VorneltTest;

/// Another mod's jump at `site` into a patch whose code 9 bytes in (and everywhere else) is a
/// return, which no hook can relocate.
void jump_into_unhookable_patch(std::uint8_t *site) {
    auto *mod = static_cast<std::uint8_t *>(VirtualAlloc(nullptr, 64, MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    std::memset(mod, 0xC3, 64);
    std::uint8_t jump[5] = {0xE9};
    const auto offset = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(mod) -
                                                  reinterpret_cast<std::uintptr_t>(site + sizeof(jump)));
    std::memcpy(jump + 1, &offset, sizeof(offset));
    patch_game_code(site, jump, sizeof(jump));
}

void start_with_tick_site_moving_a_value() {
    const std::uint8_t move[5] = {0xB8, 0x01, 0x00, 0x00, 0x00}; // mov eax, 1: neither a call nor a jump
    patch_game_code(on_tick_site, move, sizeof(move));
    start_framework_in_game();
}

void start_with_console_site_leading_into_an_unhookable_patch() {
    jump_into_unhookable_patch(console_command_site);
    start_framework_in_game();
}

void start_with_tab_completion_site_leading_into_an_unhookable_patch() {
    jump_into_unhookable_patch(tab_completion_site);
    start_framework_in_game();
}

bool refuse_the_replay(int, const char **) {
    throw std::logic_error("replay refused");
}

/// A framework command whose saved arguments start-up replays, and whose function throws an exception that
/// is no runtime error.
void start_with_a_replayed_command_throwing_a_logic_error() {
    std::filesystem::remove_all(game_directory);
    std::filesystem::create_directories(game_directory / "vornelt" / "config");
    std::ofstream(game_directory / "vornelt" / "config" / "settings.json") << R"({"commands": {"refuser": ""}})";
    Vornelt::Command("refuser", "test", "Refuses.", std::nullopt, refuse_the_replay, true, 0, 0, true, false)
        .register_command_impl(Vornelt::get_vornelt_module());
    Standin::open_transcript((game_directory / "transcript.txt").c_str());
    Vornelt::initialize();
}

TEST(StartupFailureDeathTest, AHookThatCannotBeInstalledOrAnyExceptionEndsStartUp) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        void (*start)();
        const char *fatal_line;
    };
    const Case cases[] = {
        {start_with_tick_site_moving_a_value,
         "FATAL [Vornelt] failed to initialize: failed to initialize tick event: no call or jump at 0x"},
        {start_with_console_site_leading_into_an_unhookable_patch,
         "FATAL [Vornelt] failed to initialize: Could not hook console command event: Unable to build cave: "
         "unsupported instruction."},
        {start_with_tab_completion_site_leading_into_an_unhookable_patch,
         "FATAL [Vornelt] failed to initialize: Could not hook tab completion function: Unable to build cave: "
         "unsupported instruction."},
        {start_with_a_replayed_command_throwing_a_logic_error, "FATAL [Vornelt] failed to initialize: replay refused"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.fatal_line);
        EXPECT_EXIT(
            c.start(), [](int code) { return code != 0; }, "");
        const std::string log = game_log();
        EXPECT_NE(log.find(c.fatal_line), std::string::npos) << log;
        EXPECT_EQ(log.find("initialized successfully!"), std::string::npos) << log;
    }
}

} // namespace
