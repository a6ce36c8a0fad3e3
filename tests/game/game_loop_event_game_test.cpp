// The game-loop events inside a stand-in game (built for each side): frames, game input, the camera,
// the HUD's hold-for-action message, object damage and sound playback, raised by the game's own code
// through the framework's hooks. The dedicated server raises only the object damage event.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/events.hpp>
#include <vornelt/module.hpp>
#include <vornelt/side.hpp>

#include "game/input.hpp"
#include "game_test_support.hpp"

extern "C" {
extern std::uint8_t on_frame_site[] asm("signature.on_frame");
extern std::uint8_t keyboard_input_site[] asm("signature.keyboard_input");
}

namespace {

using namespace Vornelt;
using namespace Vornelt::Event;
using namespace VorneltTest;

bool on_client() {
    return get_vornelt_side() == 0;
}

class GameLoopEvents : public testing::Test {
protected:
    static void SetUpTestSuite() {
        start_framework_in_game();
        game_main_loop_tick(); // the first tick: the plugin loader and the deferred installers
    }

    /// Runs a framework command as typed in the console.
    static void run_command(const std::string &line) {
        ASSERT_EQ(Command::execute_command_impl(get_vornelt_module(), line), COMMAND_RESULT_SUCCESS) << line;
    }

    /// What the log gained while `work` ran.
    template <typename Work>
    static std::string logged_by(Work &&work) {
        const std::size_t before = game_log().size();
        work();
        return game_log().substr(before);
    }
};

// ---------------------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------------------

TEST_F(GameLoopEvents, FramesComeInPairsAroundTheGamesFrameRoutine) {
    std::vector<EventTime> seen;
    const auto recorder = EventHandler<FrameEvent>::add_listener_const(
        [&](const FrameEvent &event) {
            seen.push_back(event.time);
            Standin::transcript_printf("listener: frame %s", event_time_to_string(event.time).c_str());
        },
        EVENT_PRIORITY_LOWEST);
    const std::size_t transcript_before = game_transcript().size();
    for(int frame = 0; frame < 3; ++frame) {
        game_main_loop_frame(16);
        game_main_loop_tick(); // ticks and frames interleave
    }
    EventHandler<FrameEvent>::remove_listener(recorder);
    const std::string transcript = game_transcript().substr(transcript_before);

    if(!on_client()) {
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(on_frame_site[0], 0xE8) << "the server's frame call is not hooked";
        EXPECT_EQ(occurrences(transcript, ": 16 ms\n"), 3U) << transcript;
        return;
    }
    ASSERT_EQ(seen.size(), 6U);
    // "before" ahead of the game's call; "after" inside the routine, ahead of the frame's own work.
    std::size_t at = 0;
    for(int frame = 0; frame < 3; ++frame) {
        for(const char *line : {"listener: frame before\n", "listener: frame after\n", ": 16 ms\n", "game tick"}) {
            const std::size_t next = transcript.find(line, at);
            ASSERT_NE(next, std::string::npos) << frame << ": " << line << "\n" << transcript;
            at = next + 1;
        }
        EXPECT_EQ(seen[2 * frame], EVENT_TIME_BEFORE);
        EXPECT_EQ(seen[2 * frame + 1], EVENT_TIME_AFTER);
    }
}

TEST_F(GameLoopEvents, CancellingAFrameFails) {
    std::vector<std::string> errors;
    const auto handle = EventHandler<FrameEvent>::add_listener(
        [&](FrameEvent &event) {
            try {
                event.cancel();
            }
            catch(const std::runtime_error &error) {
                errors.push_back(error.what());
            }
        },
        EVENT_PRIORITY_DEFAULT);
    game_main_loop_frame(16);
    EventHandler<FrameEvent>::remove_listener(handle);
    EXPECT_EQ(errors, on_client() ? std::vector<std::string>(2, "Event is not cancellable") : std::vector<std::string>());
}

// ---------------------------------------------------------------------------------------------
// Game input
// ---------------------------------------------------------------------------------------------

struct InputSeen {
    EventTime time;
    Engine::InputDevice device;
    std::uint32_t button;
    bool mapped;
    bool cancelled;
};

bool operator==(const InputSeen &a, const InputSeen &b) {
    return a.time == b.time && a.device == b.device && a.button == b.button && a.mapped == b.mapped &&
           a.cancelled == b.cancelled;
}

std::ostream &operator<<(std::ostream &stream, const InputSeen &seen) {
    return stream << event_time_to_string(seen.time) << " device " << seen.device << " button " << seen.button
                  << (seen.mapped ? " mapped" : " unmapped") << (seen.cancelled ? " cancelled" : "");
}

TEST_F(GameLoopEvents, InputsReachListenersBeforeTheGameActsOnThem) {
    using Standin::InputDevice;
    enum class Change { none, cancel, rewrite };
    struct Case {
        InputDevice device;
        std::uint32_t button;
        std::uint16_t action; // the binding; unbound_action for none
        Change change;        // made by a listener at the priority highest, at the time before
    };
    const Case cases[] = {
        {InputDevice::keyboard, 30, 5, Change::none},
        {InputDevice::keyboard, 31, 6, Change::cancel},
        {InputDevice::keyboard, 32, Standin::unbound_action, Change::none},
        {InputDevice::keyboard, 33, Standin::unbound_action, Change::cancel},
        {InputDevice::mouse, 2, 7, Change::rewrite},
        {InputDevice::mouse, 0, 8, Change::cancel},
        {InputDevice::gamepad, 3, 9, Change::none},
        {InputDevice::gamepad, 15, 10, Change::cancel},
    };
    const char *device_names[] = {"", "keyboard", "mouse", "gamepad"};
    for(const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << static_cast<int>(c.device) << " button " << c.button);
        std::vector<InputSeen> seen;
        const auto changer = EventHandler<GameInputEvent>::add_listener(
            [&](GameInputEvent &event) {
                if(event.time != EVENT_TIME_BEFORE) {
                    return;
                }
                if(c.change == Change::cancel) {
                    event.cancel();
                }
                if(c.change == Change::rewrite) {
                    event.args = {Engine::INPUT_DEVICE_KEYBOARD, 99, !event.args.mapped};
                }
            },
            EVENT_PRIORITY_HIGHEST);
        const auto recorder = EventHandler<GameInputEvent>::add_listener_const(
            [&](const GameInputEvent &event) {
                seen.push_back({event.time, event.args.device, event.args.button, event.args.mapped, event.cancelled});
            },
            EVENT_PRIORITY_LOWEST);
        std::memset(game_controls, 0, sizeof(game_controls));
        ASSERT_TRUE(Standin::game_bind_input(c.device, c.button, c.action));
        const std::size_t transcript_before = game_transcript().size();
        ASSERT_TRUE(Standin::game_press_input(c.device, c.button));
        EventHandler<GameInputEvent>::remove_listener(changer);
        EventHandler<GameInputEvent>::remove_listener(recorder);

        // The game reads its bindings through EAX after the comparison: had the hook lost EAX, the game
        // would have recorded nothing. A cancelled input leaves the game an action value of 0x7FFF.
        const bool bound = c.action != Standin::unbound_action;
        const bool cancelled = c.change == Change::cancel && on_client();
        const std::string input =
            "game input: " + std::string(device_names[static_cast<int>(c.device)]) + " " + std::to_string(c.button) + ": ";
        const std::string game_did = !bound       ? input + "unbound\n"
                                     : cancelled ? input + "no action (0x7FFF), bound to " + std::to_string(c.action) + "\n"
                                                 : input + "action " + std::to_string(c.action) + "\n";
        EXPECT_EQ(game_transcript().substr(transcript_before), game_did);
        EXPECT_EQ(Standin::game_control_set(c.action), bound && !cancelled);
        if(!on_client()) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        const auto device = static_cast<Engine::InputDevice>(c.device);
        const bool mapped = c.action != Standin::unbound_action;
        std::vector<InputSeen> expected;
        if(c.change == Change::rewrite) {
            // A change reaches later listeners, never the game nor the "after" event.
            expected = {{EVENT_TIME_BEFORE, Engine::INPUT_DEVICE_KEYBOARD, 99, !mapped, false},
                        {EVENT_TIME_AFTER, device, c.button, mapped, false}};
        }
        else if(c.change == Change::cancel) {
            expected = {{EVENT_TIME_BEFORE, device, c.button, mapped, true}};
        }
        else {
            expected = {{EVENT_TIME_BEFORE, device, c.button, mapped, false},
                        {EVENT_TIME_AFTER, device, c.button, mapped, false}};
        }
        EXPECT_EQ(seen, expected);
    }
}

// ---------------------------------------------------------------------------------------------
// The debug toggles and their lines
// ---------------------------------------------------------------------------------------------

TEST_F(GameLoopEvents, DebugTogglesWriteTheirLines) {
    struct Toggle {
        const char *name;
        void (*raise)();
        std::vector<std::string> lines;
        bool client_only;
    };
    const Toggle toggles[] = {
        {"debug_game_input_event",
         [] {
             Standin::game_bind_input(Standin::InputDevice::gamepad, 4, 12);
             Standin::game_press_input(Standin::InputDevice::gamepad, 4);
             Standin::game_press_input(Standin::InputDevice::keyboard, 100);
         },
         {"DEBUG [Vornelt] Game input event (before): device: 3, key code: 4, mapped: true\n",
          "DEBUG [Vornelt] Game input event (after): device: 3, key code: 4, mapped: true\n",
          "DEBUG [Vornelt] Game input event (before): device: 1, key code: 100, mapped: false\n",
          "DEBUG [Vornelt] Game input event (after): device: 1, key code: 100, mapped: false\n"},
         true},
    };
    for(const Toggle &toggle : toggles) {
        SCOPED_TRACE(toggle.name);
        const std::string full_name = std::string("vornelt_") + toggle.name;
        if(toggle.client_only && !on_client()) {
            EXPECT_EQ(Command::execute_command_impl(get_vornelt_module(), full_name), COMMAND_RESULT_NOT_FOUND);
            continue;
        }
        const std::string on = logged_by([&] {
            run_command(full_name + " true");
            toggle.raise();
            run_command(full_name + " false");
            toggle.raise();
        });
        std::string expected = "INFO [Vornelt] " + std::string(toggle.name) + ": true\n";
        for(const std::string &line : toggle.lines) {
            expected += line;
        }
        expected += "INFO [Vornelt] " + std::string(toggle.name) + ": false\n";
        std::string seen;
        for(const std::string &line : lines_of(on)) {
            const std::size_t level = line.find(" DEBUG ") != std::string::npos ? line.find(" DEBUG ") : line.find(" INFO ");
            if(level != std::string::npos) {
                seen += line.substr(level + 1) + "\n";
            }
        }
        EXPECT_EQ(seen, expected);
    }
}

} // namespace
