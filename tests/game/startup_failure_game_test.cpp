// Start-up ends when an event's hook cannot be installed (inside a stand-in game, built for each side,
// whose sites another mod patched in ways the framework cannot follow) or when a step throws any other
// exception. Each case starts the framework in a child process of its own, which start-up ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include <vornelt/command.hpp>
#include <vornelt/events.hpp>
#include <vornelt/memory/hook.hpp>
#include <vornelt/module.hpp>

#include "game/input.hpp"
#include "game_test_support.hpp"

extern "C" {
extern std::uint8_t on_tick_site[] asm("signature.on_tick");
extern std::uint8_t console_command_site[] asm("signature.execute_console_command_function_call");
extern std::uint8_t tab_completion_site[] asm("signature.console_tab_completion_function_call");
extern std::uint8_t on_frame_site[] asm("signature.on_frame");
extern std::uint8_t apply_damage_site[] asm("signature.apply_damage_function");
extern std::uint8_t mouse_input_site[] asm("signature.mouse_input");
#ifdef STANDIN_CLIENT
extern std::uint8_t button_name_site[] asm("signature.hold_for_weapon_hud_button_name_draw");
extern std::uint8_t camera_data_read_site[] asm("signature.camera_data_read");
extern std::uint8_t enqueue_sound_site[] asm("signature.enqueue_sound_function");
#endif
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

/// Puts `mov eax, 1` at `site`: neither a call nor a jump.
void move_a_value_at(std::uint8_t *site) {
    const std::uint8_t move[5] = {0xB8, 0x01, 0x00, 0x00, 0x00};
    patch_game_code(site, move, sizeof(move));
}

/// Claims `site` for a hook of its own, not yet applied, so that the game's bytes (which the signatures
/// match) stay: the framework's hook there is then refused as already hooked.
void hook_first(std::uint8_t *site) {
    Vornelt::Memory::hooks.push_back(std::make_unique<Vornelt::Memory::Hook>(site));
}

void start_with_tick_site_moving_a_value() {
    move_a_value_at(on_tick_site);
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
        {[] {
             hook_first(apply_damage_site + 6);
             start_framework_in_game();
         },
         "FATAL [Vornelt] failed to initialize: Could not hook object damage event: address already hooked"},
#ifdef STANDIN_CLIENT
        {[] {
             move_a_value_at(on_frame_site);
             start_framework_in_game();
         },
         "FATAL [Vornelt] failed to initialize: Could not hook frame event: no call or jump at 0x"},
        {[] {
             move_a_value_at(camera_data_read_site);
             start_framework_in_game();
         },
         "FATAL [Vornelt] failed to initialize: Could not hook camera event: no call or jump at 0x"},
        {[] {
             hook_first(button_name_site);
             start_framework_in_game();
         },
         "FATAL [Vornelt] failed to initialize: Could not hook hold for action hud message event: address already "
         "hooked"},
        {[] {
             hook_first(enqueue_sound_site);
             start_framework_in_game();
         },
         "FATAL [Vornelt] failed to initialize: Could not hook sound playback event: address already hooked"},
#endif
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

// A game input hook that cannot be installed is logged; start-up goes on, and the inputs of the paths
// hooked before it are still reported. The game runs in a child process, which tells what it saw in the
// transcript.
TEST(StartupFailureDeathTest, AnInputHookThatCannotBeInstalledLeavesTheEventPartlyOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            hook_first(mouse_input_site);
            start_framework_in_game();
            using namespace Vornelt::Event;
            EventHandler<GameInputEvent>::add_listener_const(
                [](const GameInputEvent &event) {
                    Standin::transcript_printf("listener: device %d button %u", static_cast<int>(event.args.device),
                                               event.args.button);
                },
                EVENT_PRIORITY_DEFAULT);
            Standin::game_press_input(Standin::InputDevice::keyboard, 30);
            Standin::game_press_input(Standin::InputDevice::mouse, 1);
            Standin::game_press_input(Standin::InputDevice::gamepad, 2);
            Vornelt::Command::execute_command_impl(Vornelt::get_vornelt_module(), "vornelt_debug_game_input_event");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    const std::string log = game_log();
    const std::string transcript = game_transcript();
#ifndef STANDIN_CLIENT
    EXPECT_EQ(transcript.find("listener:"), std::string::npos) << transcript;
    return;
#endif
    EXPECT_NE(log.find("ERROR [Vornelt] Failed to set up input event hooks: address already hooked\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("initialized successfully!"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO [Vornelt] debug_game_input_event: false\n"), std::string::npos) << log;
    EXPECT_EQ(occurrences(transcript, "listener: device 1 button 30\n"), 2U) << transcript;
    EXPECT_EQ(transcript.find("listener: device 2"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("listener: device 3"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("game input: gamepad 2: unbound"), std::string::npos) << transcript;
}

} // namespace
