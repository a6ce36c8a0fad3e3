// The game-loop events inside a stand-in game (built for each side): frames, game input, the camera,
// the HUD's hold-for-action message, object damage and sound playback, raised by the game's own code
// through the framework's hooks. The dedicated server raises only the object damage event.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/engine/game_state.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/module.hpp>
#include <vornelt/side.hpp>

#include "game/hold_message.hpp"
#include "counting_allocator.hpp"
#include "engine/tag_data/tag_data_spaces.hpp"
#include "event/sound_playback_event.hpp"
#include "game/entries.hpp"
#include "game/input.hpp"
#include "game/objects.hpp"
#include "game/sounds.hpp"
#include "game_test_support.hpp"
#include "user_interface_test_support.hpp"

extern "C" {
// The asm label binds the array to a symbol with a dot in its name, which no C++ identifier can
// spell. Declared as an array, its name is the address of the code bytes themselves, so a test can
// read the instruction that stands there.
extern std::uint8_t on_frame_site[] asm("signature.on_frame");
extern std::uint8_t keyboard_input_site[] asm("signature.keyboard_input");

// The HUD button prompts feature, which rewrites the hold-for-action message's pieces, is left out
// (see CMakeLists.txt): these tests see the event as the game raises it.
void __wrap__ZN7Vornelt8Features25set_up_hud_button_promptsEv() {}
}

namespace {

using namespace Vornelt;
using namespace Vornelt::Event;
using namespace VorneltTest;

/// Runs a framework command as typed in the console.
void run_command(const std::string &line) {
    // A failed ASSERT returns from this helper only: the test is marked as failed, but the code
    // that called it goes on with its next line. ASSERT macros also need a function that returns
    // void, which this one does.
    ASSERT_EQ(Command::execute_command_impl(get_vornelt_module(), line), COMMAND_RESULT_SUCCESS) << line;
}

/// What the log gained while `work` ran.
template <typename Work>
std::string logged_by(Work &&work) {
    // Only the size is kept, not a copy, and the text past it is the gain. This needs a log that
    // does not shrink while `work` runs: with a size smaller than `before`, substr would throw
    // std::out_of_range.
    const std::size_t before = game_log().size();
    work();
    return game_log().substr(before);
}

/// Starts the framework in the game with the maps of the tests, once per process, and plays the first
/// tick (the plugin loader and the deferred installers run on it).
void start_game() {
    // The initialiser of a function's static runs on the first call only, so both fixtures can
    // call this from their set-up and whichever runs first pays for it. Both maps are handed over
    // here because each fixture later starts its own by name.
    static const bool started = [] {
        start_framework_in_game_with_maps({"scene", "ui_test"});
        game_main_loop_tick();
        return true;
    }();
    (void)started;
}

// Fixture for the tests in the map "scene". The game keeps running from one test to the next, with
// its objects, input bindings and camera, so tests compare only what the transcript or the log
// gained since a size they took themselves.
class GameLoopEvents : public testing::Test {
protected:
    // Runs once, ahead of the first test of the suite. The map is started before the tags are
    // looked up, and both pointers are checked before their handles are read. A failed ASSERT
    // leaves the function early, with the handles below still at their defaults.
    static void SetUpTestSuite() {
        start_game();
        ASSERT_TRUE(Standin::game_start_map("scene"));
        const Engine::Tag *cyborg = Engine::get_tag("characters\\cyborg\\cyborg", Engine::TAG_CLASS_BIPED);
        const Engine::Tag *bullet = Engine::get_tag("weapons\\assault rifle\\bullet", Engine::TAG_CLASS_DAMAGE_EFFECT);
        ASSERT_NE(cyborg, nullptr);
        ASSERT_NE(bullet, nullptr);
        biped = cyborg->handle;
        damage_effect = bullet->handle;
    }

    // Static, so that the static set-up can fill them and lambdas without captures can read them.
    // The debug toggles' test depends on the latter, as its lambdas become plain function
    // pointers.
    static inline Engine::ResourceHandle biped{};
    static inline Engine::ResourceHandle damage_effect{};
};

// ---------------------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------------------

TEST_F(GameLoopEvents, FramesComeInPairsAroundTheGamesFrameRoutine) {
    // Two records of the same events: `seen` proves their number and times, while the line written
    // to the game's transcript proves where each one fell between the game's own lines.
    std::vector<EventTime> seen;
    const auto recorder = EventHandler<FrameEvent>::add_listener_const(
        [&](const FrameEvent &event) {
            seen.push_back(event.time);
            Standin::transcript_printf("listener: frame %s", event_time_to_string(event.time).c_str());
        },
        EVENT_PRIORITY_LOWEST);
    const std::size_t transcript_before = game_transcript().size();
    // The tick after each frame leaves a "game tick" line, which closes that frame's group in the
    // transcript and lets the search below tell one frame's lines from the next.
    for(int frame = 0; frame < 3; ++frame) {
        game_main_loop_frame(16);
        game_main_loop_tick(); // ticks and frames interleave
    }
    // The listener holds `seen` by reference, so it has to be removed before the test returns.
    // Left in place, the next frame of any later test would write to a vector that is gone.
    EventHandler<FrameEvent>::remove_listener(recorder);
    const std::string transcript = game_transcript().substr(transcript_before);

    if(!on_client()) {
        EXPECT_TRUE(seen.empty());
        // 0xE8 is the opcode of the x86 near relative call. On the server the first byte at the
        // site has to be that opcode, and the three frames must still have run, one "16 ms" line
        // each.
        EXPECT_EQ(on_frame_site[0], 0xE8) << "the server's frame call is not hooked";
        EXPECT_EQ(occurrences(transcript, ": 16 ms\n"), 3U) << transcript;
        return;
    }
    // Fatal, because the loop below indexes `seen` without a check: frame 2 reads elements 4 and
    // 5, the last of the six.
    ASSERT_EQ(seen.size(), 6U);
    // "before" ahead of the game's call; "after" inside the routine, ahead of the frame's own work.
    std::size_t at = 0;
    for(int frame = 0; frame < 3; ++frame) {
        for(const char *line : {"listener: frame before\n", "listener: frame after\n", ": 16 ms\n", "game tick"}) {
            // Each search starts just past the previous hit, and `at` is carried over from frame
            // to frame. The twelve lines must therefore occur in exactly this relative order; a
            // line that came too early is behind `at` and is not found again.
            const std::size_t next = transcript.find(line, at);
            ASSERT_NE(next, std::string::npos) << frame << ": " << line << "\n" << transcript;
            at = next + 1;
        }
        EXPECT_EQ(seen[2 * frame], EVENT_TIME_BEFORE);
        EXPECT_EQ(seen[2 * frame + 1], EVENT_TIME_AFTER);
    }
}

// The game's code keeps the stack at 4-byte alignment: its entries (the tick, the frame and the console's
// input here) take the four alignments in turn, each entry of its own, as the stack pointer really has
// them at each call.
TEST_F(GameLoopEvents, TheGamesEntriesTakeTheFourStackAlignmentsInTurn) {
    // The counts are running totals that earlier tests have already raised, so only the difference
    // says anything about this test.
    const std::array<std::uint32_t, 4> before = Standin::entries_by_alignment();
    // Four turns of three entries make 12 calls. Each entry goes through the four alignments on
    // its own, so wherever it stands at the start, four calls in a row meet each alignment once.
    // Three entries then add 3 to each count.
    for(std::size_t turn = 0; turn < Standin::stack_alignments.size(); turn++) {
        game_main_loop_tick();
        game_main_loop_frame(16);
        enter_console_line("echo aligned");
    }
    const std::array<std::uint32_t, 4> after = Standin::entries_by_alignment();
    for(std::size_t alignment = 0; alignment < after.size(); alignment++) {
        EXPECT_EQ(after[alignment] - before[alignment], 3U) << "entries at " << Standin::stack_alignments[alignment];
    }
}

TEST_F(GameLoopEvents, CancellingAFrameOrTheCameraFails) {
    std::vector<std::string> errors;
    // The generic parameter lets one lambda listen to both event types. It catches the exception
    // itself, so the listener returns normally and the dispatcher's own handling of failures plays
    // no part here.
    const auto try_to_cancel = [&](auto &event) {
        try {
            event.cancel();
        }
        catch(const std::runtime_error &error) {
            errors.push_back(error.what());
        }
    };
    const auto frame = EventHandler<FrameEvent>::add_listener(try_to_cancel, EVENT_PRIORITY_DEFAULT);
    const auto camera = EventHandler<CameraEvent>::add_listener(try_to_cancel, EVENT_PRIORITY_DEFAULT);
    // One frame is enough for both listeners: it raises the frame event twice and, when the game
    // reads the camera inside it, the camera event twice. That gives four refusals on the client
    // and none on the server.
    game_main_loop_frame(16);
    EventHandler<FrameEvent>::remove_listener(frame);
    EventHandler<CameraEvent>::remove_listener(camera);
    // The frame's two events, then the camera's, read inside the frame.
    EXPECT_EQ(errors,
              on_client() ? std::vector<std::string>(4, "Event is not cancellable") : std::vector<std::string>());
}

// What a listener throws ends its dispatch and is logged with the event's name; the game goes on.
TEST_F(GameLoopEvents, AListenersExceptionIsLoggedAndTheGameGoesOn) {
    // Generic again, so that the same lambda fails for five event types. At the highest priority
    // it throws in both the "before" and the "after" dispatch.
    const auto fail = [](const auto &) { throw std::runtime_error("out of order"); };
    // The order of this array is what the removals below go by: each handle has to be given back
    // to the EventHandler of its own event type, so a new entry needs its removal at the same
    // index.
    const std::uint32_t handles[] = {
        EventHandler<FrameEvent>::add_listener_const(fail, EVENT_PRIORITY_HIGHEST),
        EventHandler<CameraEvent>::add_listener_const(fail, EVENT_PRIORITY_HIGHEST),
        EventHandler<GameInputEvent>::add_listener_const(fail, EVENT_PRIORITY_HIGHEST),
        EventHandler<HudHoldForActionMessageEvent>::add_listener_const(fail, EVENT_PRIORITY_HIGHEST),
        EventHandler<ObjectDamageEvent>::add_listener_const(fail, EVENT_PRIORITY_HIGHEST),
    };
    // The object and the key binding are made before the transcript is measured, so whatever they
    // write stays out of the text searched below.
    const std::uint32_t target = Standin::game_create_object(biped.handle, 2, 2, 0, Standin::no_handle);
    Standin::game_bind_input(Standin::InputDevice::keyboard, 40, 3);
    const std::size_t transcript_before = game_transcript().size();
    // Four calls raise the five events, since the frame brings the camera's event with it. All of
    // them run in one piece of work, which also shows that a failure in one event does not keep
    // the later ones from being raised.
    const std::string logged = logged_by([&] {
        game_main_loop_frame(16);
        Standin::game_press_input(Standin::InputDevice::keyboard, 40);
        Standin::show_hold_for_action_message(1, 40);
        Standin::game_damage_object(target, damage_effect.handle, 1, Standin::no_handle);
    });
    EventHandler<FrameEvent>::remove_listener(handles[0]);
    EventHandler<CameraEvent>::remove_listener(handles[1]);
    EventHandler<GameInputEvent>::remove_listener(handles[2]);
    EventHandler<HudHoldForActionMessageEvent>::remove_listener(handles[3]);
    EventHandler<ObjectDamageEvent>::remove_listener(handles[4]);

    struct Failure {
        const char *event;
        std::size_t times; // each time of each occurrence
        const char *game_went_on;
    };
    // An exception does not count as a cancellation: the game carries on and raises "after" as
    // well, hence 2 for a single occurrence. The message comes in three pieces, each with a
    // "before" and an "after", hence 6. The damage of 25.00 is the effect's 25 times the
    // multiplier 1.
    const Failure failures[] = {
        {"frame", 2, ": 16 ms\n"},
        {"camera", 2, "camera read: "},
        {"game input", 2, "game input: keyboard 40: action 3\n"},
        {"HUD hold-for-action message", 6, "hud print: \" to pick up\""},
        {"object damage", 2, "damaged by 25.00"},
    };
    const std::string transcript = game_transcript().substr(transcript_before);
    for(const Failure &failure : failures) {
        SCOPED_TRACE(failure.event);
        // Compared through a string_view because `==` on two `const char *` compares addresses,
        // not text.
        const bool raised = on_client() || std::string_view(failure.event) == "object damage";
        const std::string line =
            "ERROR [Vornelt] A listener of the " + std::string(failure.event) + " event failed: out of order\n";
        // The count is exact on both sides: for an event that the server does not raise, the error
        // line must be absent, rather than the check being skipped.
        EXPECT_EQ(occurrences(logged, line), raised ? failure.times : 0U) << logged;
        if(raised) {
            EXPECT_NE(transcript.find(failure.game_went_on), std::string::npos) << transcript;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Game input
// ---------------------------------------------------------------------------------------------

struct InputSeen {
    // A copy of what the listener was shown, taken during the dispatch. Holding the event itself
    // would not do, since it is handed to the listener by reference and a later listener or the
    // dispatcher may change it.
    EventTime time;
    Engine::InputDevice device;
    std::uint32_t button;
    bool mapped;
    bool cancelled;
};

// Comparing two vectors with EXPECT_EQ compares their elements with this operator. A field added
// to InputSeen has to be added here too, or a difference in it goes unnoticed.
bool operator==(const InputSeen &a, const InputSeen &b) {
    return a.time == b.time && a.device == b.device && a.button == b.button && a.mapped == b.mapped &&
           a.cancelled == b.cancelled;
}

// GoogleTest prints the elements of a failed comparison through this operator; without it a
// mismatch would show up as raw bytes.
std::ostream &operator<<(std::ostream &stream, const InputSeen &seen) {
    return stream << event_time_to_string(seen.time) << " device " << seen.device << " button " << seen.button
                  << (seen.mapped ? " mapped" : " unmapped") << (seen.cancelled ? " cancelled" : "");
}

TEST_F(GameLoopEvents, InputsReachListenersBeforeTheGameActsOnThem) {
    using Standin::InputDevice;
    enum class Change { none, cancel, rewrite };
    // Each case is run on both sides. The fields say what is pressed, what it is bound to and what
    // a listener does about it; the expected transcript and the expected events are derived from
    // them further down instead of being spelled out per case.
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
    // Indexed by the device's number, which starts at 1 for the keyboard, so the first entry only
    // fills the place of 0.
    const char *device_names[] = {"", "keyboard", "mouse", "gamepad"};
    for(const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "device " << static_cast<int>(c.device) << " button " << c.button);
        std::vector<InputSeen> seen;
        const auto changer = EventHandler<GameInputEvent>::add_listener(
            [&](GameInputEvent &event) {
                // Changes are made at "before" only. This way the "after" event that the recorder
                // sees is purely what the dispatcher handed on, and a rewrite showing up there
                // would be a real leak.
                if(event.time != EVENT_TIME_BEFORE) {
                    return;
                }
                if(c.change == Change::cancel) {
                    event.cancel();
                }
                if(c.change == Change::rewrite) {
                    // All three fields are changed at once. Mouse button 2, bound to action 7,
                    // then reaches the recorder as keyboard button 99, unmapped, while the game
                    // must still carry out action 7.
                    event.args = {Engine::INPUT_DEVICE_KEYBOARD, 99, !event.args.mapped};
                }
            },
            EVENT_PRIORITY_HIGHEST);
        const auto recorder = EventHandler<GameInputEvent>::add_listener_const(
            [&](const GameInputEvent &event) {
                // At the lowest priority the recorder sees what the changer left behind. A
                // cancelled event still gets here, with its flag set, so cancelling stops the game
                // and the "after" event but not the remaining listeners.
                seen.push_back({event.time, event.args.device, event.args.button, event.args.mapped, event.cancelled});
            },
            EVENT_PRIORITY_LOWEST);
        // Cleared for each case, so that the check on the game's controls below can only find what
        // this one press set.
        std::memset(game_controls, 0, sizeof(game_controls));
        ASSERT_TRUE(Standin::game_bind_input(c.device, c.button, c.action));
        const std::size_t transcript_before = game_transcript().size();
        ASSERT_TRUE(Standin::game_press_input(c.device, c.button));
        // Both listeners refer to this turn's `seen` and `c`, and the server's path leaves the
        // turn early with `continue`. Removing them right after the press keeps the next case from
        // calling them.
        EventHandler<GameInputEvent>::remove_listener(changer);
        EventHandler<GameInputEvent>::remove_listener(recorder);

        // The game reads its bindings through EAX after the comparison: had the hook lost EAX, the game
        // would have recorded nothing. A cancelled input leaves the game an action value of 0x7FFF.
        const bool bound = c.action != Standin::unbound_action;
        // On the server no input event is raised, so a cancelling listener is not called and the
        // game acts as if it were not there.
        const bool cancelled = c.change == Change::cancel && on_client();
        const std::string input = "game input: " + std::string(device_names[static_cast<int>(c.device)]) + " " +
                                  std::to_string(c.button) + ": ";
        // The missing binding is tested first and wins over the cancellation. Keyboard 33, unbound
        // and cancelled, gives "unbound" on both sides; keyboard 31, bound to 6 and cancelled,
        // gives "no action (0x7FFF), bound to 6" on the client and "action 6" on the server.
        const std::string game_did = !bound ? input + "unbound\n"
                                     : cancelled
                                         ? input + "no action (0x7FFF), bound to " + std::to_string(c.action) + "\n"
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
            // No "after" entry: once "before" is cancelled, the input has not happened as far as
            // listeners are concerned.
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
// The HUD's hold-for-action message
// ---------------------------------------------------------------------------------------------

struct HoldMessageSeen {
    // The event's optional button is flattened into `has_button` and four numbers. The flag is
    // needed because 0 is a valid value, as in the gamepad button's kind, so zeros alone would not
    // tell an absent button from a present one.
    EventTime time;
    HudHoldForActionMessageSlice slice;
    std::int16_t x, y;
    std::uint32_t color;
    std::wstring text;
    bool has_button;
    std::uint16_t button_device, button_kind, button_index, button_direction;
    bool cancelled;
};

bool operator==(const HoldMessageSeen &a, const HoldMessageSeen &b) {
    return a.time == b.time && a.slice == b.slice && a.x == b.x && a.y == b.y && a.color == b.color &&
           a.text == b.text && a.has_button == b.has_button && a.button_device == b.button_device &&
           a.button_kind == b.button_kind && a.button_index == b.button_index &&
           a.button_direction == b.button_direction && a.cancelled == b.cancelled;
}

std::ostream &operator<<(std::ostream &stream, const HoldMessageSeen &seen) {
    stream << event_time_to_string(seen.time) << " slice " << static_cast<int>(seen.slice) << " at (" << seen.x << ", "
           << seen.y << ") colour " << std::hex << seen.color << std::dec << " \"";
    // Each character is narrowed by hand because a narrow stream does not write a wchar_t as text.
    // The texts of these tests are plain ASCII, so nothing is lost.
    for(wchar_t character : seen.text) {
        stream << static_cast<char>(character);
    }
    stream << '"';
    if(seen.has_button) {
        stream << " button " << seen.button_device << "/" << seen.button_kind << "/" << seen.button_index << "/"
               << seen.button_direction;
    }
    return stream << (seen.cancelled ? " cancelled" : "");
}

std::uint32_t color_number(Engine::ColorARGBInt color) {
    // Alpha takes the top byte and blue the lowest, so alpha 0xFF with 0xE0 for red, green and
    // blue gives 0xFFE0E0E0. The components are made unsigned before the shift, since 0xFF shifted
    // by 24 does not fit a signed int.
    return static_cast<std::uint32_t>(color.alpha) << 24 | static_cast<std::uint32_t>(color.red) << 16 |
           static_cast<std::uint32_t>(color.green) << 8 | color.blue;
}

TEST_F(GameLoopEvents, TheHoldForActionMessageIsRaisedAroundEachPiece) {
    using Slice = HudHoldForActionMessageSlice;
    constexpr EventTime before = EVENT_TIME_BEFORE;
    constexpr EventTime after = EVENT_TIME_AFTER;
    constexpr std::uint32_t text_color = 0xFFE0E0E0;
    constexpr std::uint32_t name_color = 0xFFFFC000;
    struct Case {
        const char *what;
        std::function<void(HudHoldForActionMessageEvent &)> change; // at the priority highest, "before" only
        std::vector<HoldMessageSeen> seen;                          // by a listener at the priority lowest
        const char *printed;                                        // what the game printed
    };
    // Builds the record of the button's name, with all that stays the same from case to case
    // filled in. Only the time, the x position and the cancellation differ; the fourth case
    // changes more and writes its records out in full.
    const auto button = [](EventTime time, std::int16_t x, bool cancelled = false) {
        return HoldMessageSeen{time, Slice::button_name, x, 400, name_color, L"Gamepad button 3", true, 3, 0, 3,
                               1,    cancelled};
    };
    // The zeros for the button match what the recorder stores for a piece without one, so the
    // comparison holds for every field.
    const auto piece = [](EventTime time, Slice slice, std::int16_t x, std::wstring text, bool cancelled = false) {
        return HoldMessageSeen{time, slice, x, 400, text_color, std::move(text), false, 0, 0, 0, 0, cancelled};
    };
    // The positions follow from a width of 6 per character. "Hold " has 5 characters and moves x
    // from 100 to 130, "Gamepad button 3" has 16 and moves it by 96 to 226, and " to pick up" has
    // 11 and moves it by 66 to 292. A new text in a case needs its later positions worked out the
    // same way.
    const Case cases[] = {
        {"as the game prints it",
         [](HudHoldForActionMessageEvent &) {},
         // Each "after" sees the position that printing its piece moved on.
         {piece(before, Slice::left_quote, 100, L"Hold "), piece(after, Slice::left_quote, 130, L"Hold "),
          button(before, 130), button(after, 226), piece(before, Slice::right_quote, 226, L" to pick up"),
          piece(after, Slice::right_quote, 292, L" to pick up")},
         "hud print: \"Hold \" at (100, 400), colour 0xFFE0E0E0\n"
         "hud button: device 3, kind 0, index 3, direction 1\n"
         "hud button name: \"Gamepad button 3\" at (130, 400), colour 0xFFFFC000\n"
         "hud print: \" to pick up\" at (226, 400), colour 0xFFE0E0E0\n"},
        {"the button's name cancelled",
         [](HudHoldForActionMessageEvent &event) {
             // Cancelling one piece drops both the button and its name, and x is not moved on: the
             // right-hand text starts at 130 instead of 226 and ends at 130 + 66 = 196. The other
             // two pieces keep their events.
             if(event.args.slice == Slice::button_name) {
                 event.cancel();
             }
         },
         {piece(before, Slice::left_quote, 100, L"Hold "), piece(after, Slice::left_quote, 130, L"Hold "),
          button(before, 130, true), piece(before, Slice::right_quote, 130, L" to pick up"),
          piece(after, Slice::right_quote, 196, L" to pick up")},
         "hud print: \"Hold \" at (100, 400), colour 0xFFE0E0E0\n"
         "hud print: \" to pick up\" at (130, 400), colour 0xFFE0E0E0\n"},
        {"texts replaced, one by an empty text",
         [](HudHoldForActionMessageEvent &event) {
             // An empty text is not a cancellation. The game still prints it, as "", and "after"
             // is still raised; x just stays at 100, so the button's name starts there and ends at
             // 196.
             if(event.args.slice == Slice::left_quote) {
                 event.args.text.clear();
             }
             if(event.args.slice == Slice::right_quote) {
                 event.args.text = L" to grab it";
             }
         },
         {piece(before, Slice::left_quote, 100, L""), piece(after, Slice::left_quote, 100, L""), button(before, 100),
          button(after, 196), piece(before, Slice::right_quote, 196, L" to grab it"),
          piece(after, Slice::right_quote, 262, L" to grab it")},
         "hud print: \"\" at (100, 400), colour 0xFFE0E0E0\n"
         "hud button: device 3, kind 0, index 3, direction 1\n"
         "hud button name: \"Gamepad button 3\" at (100, 400), colour 0xFFFFC000\n"
         "hud print: \" to grab it\" at (196, 400), colour 0xFFE0E0E0\n"},
        {"moved, recoloured, another button",
         [](HudHoldForActionMessageEvent &event) {
             // The change runs at the "before" of all three pieces and each one builds on the
             // last. In x: 100 + 10 = 110, printed to 140, + 10 = 150, printed to 246, + 10 = 256,
             // printed to 322. In y: 380, 360, 340. The casts bring the int results back to 16
             // bits.
             event.args.offset.x = static_cast<std::int16_t>(event.args.offset.x + 10);
             event.args.offset.y = static_cast<std::int16_t>(event.args.offset.y - 20);
             event.args.color = {0, 0, 0, 0};
             // The two text pieces carry no button, so the optional has to be checked before it is
             // written through. The game still draws index 3, and "after" reports 3 again.
             if(event.args.button) {
                 event.args.button->index = 7;
             }
         },
         // The position flows back, the colour and the button reach later listeners only.
         {HoldMessageSeen{before, Slice::left_quote, 110, 380, 0, L"Hold ", false, 0, 0, 0, 0, false},
          HoldMessageSeen{after, Slice::left_quote, 140, 380, text_color, L"Hold ", false, 0, 0, 0, 0, false},
          HoldMessageSeen{before, Slice::button_name, 150, 360, 0, L"Gamepad button 3", true, 3, 0, 7, 1, false},
          HoldMessageSeen{after, Slice::button_name, 246, 360, name_color, L"Gamepad button 3", true, 3, 0, 3, 1,
                          false},
          HoldMessageSeen{before, Slice::right_quote, 256, 340, 0, L" to pick up", false, 0, 0, 0, 0, false},
          HoldMessageSeen{after, Slice::right_quote, 322, 340, text_color, L" to pick up", false, 0, 0, 0, 0, false}},
         "hud print: \"Hold \" at (110, 380), colour 0xFFE0E0E0\n"
         "hud button: device 3, kind 0, index 3, direction 1\n"
         "hud button name: \"Gamepad button 3\" at (150, 360), colour 0xFFFFC000\n"
         "hud print: \" to pick up\" at (256, 340), colour 0xFFE0E0E0\n"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HoldMessageSeen> seen;
        const auto changer = EventHandler<HudHoldForActionMessageEvent>::add_listener(
            [&](HudHoldForActionMessageEvent &event) {
                if(event.time == EVENT_TIME_BEFORE) {
                    c.change(event);
                }
            },
            EVENT_PRIORITY_HIGHEST);
        const auto recorder = EventHandler<HudHoldForActionMessageEvent>::add_listener_const(
            [&](const HudHoldForActionMessageEvent &event) {
                const auto &args = event.args;
                // A piece without a button gives a value-initialised one, whose zeros are what the
                // expected records hold in these fields.
                const auto button = args.button.value_or(HudHoldToActionMessageButton{});
                seen.push_back({event.time, args.slice, args.offset.x, args.offset.y, color_number(args.color),
                                args.text, args.button.has_value(), button.device, button.kind, button.index,
                                button.direction, event.cancelled});
            },
            EVENT_PRIORITY_LOWEST);
        const std::size_t transcript_before = game_transcript().size();
        Standin::show_hold_for_action_message(3, 3);
        EventHandler<HudHoldForActionMessageEvent>::remove_listener(changer);
        EventHandler<HudHoldForActionMessageEvent>::remove_listener(recorder);
        const std::string printed = game_transcript().substr(transcript_before);
        // The cases are still gone through on the server: whatever the listener would have done,
        // the game's own line must be the same and no event may be seen.
        if(!on_client()) {
            EXPECT_EQ(printed, "hold-for-action message: the dedicated server has no HUD\n");
            EXPECT_TRUE(seen.empty());
            continue;
        }
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(seen, c.seen);
    }
}

// ---------------------------------------------------------------------------------------------
// The camera
// ---------------------------------------------------------------------------------------------

TEST_F(GameLoopEvents, TheCameraEventHandsOnTheLiveCameraAroundTheGamesRead) {
    // The camera is kept as a pointer, to check that listeners are given the live one, but x is
    // copied during the event: read through the pointer afterwards, both entries would show the
    // same latest value.
    struct CameraSeen {
        EventTime time;
        Engine::CameraData *camera;
        Engine::CameraType type;
        float x;
    };
    std::vector<CameraSeen> seen;
    // A known starting point, since earlier tests may have left the camera anywhere. The 1 is what
    // the listener replaces; the 2 and 3 must come through to the game's read untouched.
    Standin::game_move_camera(1, 2, 3);
    Standin::game_set_camera_type(Engine::CAMERA_VEHICLE);
    // At "before" a listener moves the camera and the game changes its mode; "after" reads the mode afresh.
    const auto mover = EventHandler<CameraEvent>::add_listener(
        [](CameraEvent &event) {
            if(event.time == EVENT_TIME_BEFORE) {
                // Written through the pointer, this changes the game's own camera, so the read
                // that follows prints 10.00 in place of 1.00.
                event.args.camera->position.x = 10;
                event.args.type = Engine::CAMERA_DEBUG; // a copy: changes nothing in the game
                // Three different modes tell the sources apart: vehicle was set before the frame,
                // debug is in the listener's copy, cinematic is set in the game between the
                // events. Only a type read anew for "after" can come out as cinematic.
                Standin::game_set_camera_type(Engine::CAMERA_CINEMATIC);
            }
        },
        EVENT_PRIORITY_HIGHEST);
    const auto recorder = EventHandler<CameraEvent>::add_listener_const(
        [&](const CameraEvent &event) {
            seen.push_back({event.time, event.args.camera, event.args.type, event.args.camera->position.x});
        },
        EVENT_PRIORITY_LOWEST);
    const std::size_t transcript_before = game_transcript().size();
    game_main_loop_frame(16);
    EventHandler<CameraEvent>::remove_listener(mover);
    EventHandler<CameraEvent>::remove_listener(recorder);
    const std::string transcript = game_transcript().substr(transcript_before);

    if(!on_client()) {
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(transcript.find("camera read"), std::string::npos) << "the server reads no camera";
        return;
    }
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[0].time, EVENT_TIME_BEFORE);
    EXPECT_EQ(seen[1].time, EVENT_TIME_AFTER);
    EXPECT_EQ(seen[0].camera, &Engine::get_camera_data());
    EXPECT_EQ(seen[1].camera, seen[0].camera);
    EXPECT_EQ(seen[0].type, Engine::CAMERA_DEBUG) << "later listeners see the changed copy";
    EXPECT_EQ(seen[1].type, Engine::CAMERA_CINEMATIC);
    EXPECT_EQ(seen[0].x, 10.0F);
    EXPECT_EQ(seen[1].x, 10.0F);
    EXPECT_NE(transcript.find("camera read: position (10.00, 2.00, 3.00)"), std::string::npos) << transcript;
    // The mode outlives the test. DebugTogglesWriteTheirLines expects camera type 0 in its lines
    // and sets no mode of its own, so cinematic must not be left behind.
    Standin::game_set_camera_type(Engine::CAMERA_FIRST_PERSON);
}

// ---------------------------------------------------------------------------------------------
// Object damage
// ---------------------------------------------------------------------------------------------

struct DamageSeen {
    EventTime time;
    ObjectDamageEventArgs args;
    bool cancelled;
};

bool operator==(const DamageSeen &a, const DamageSeen &b) {
    // The multipliers are compared exactly. That is sound for the values used here, 1.5 and 100,
    // which a float holds without rounding; a value such as 0.1 would need care to be written as a
    // float on both sides.
    return a.time == b.time && a.args.object == b.args.object && a.args.damage_effect == b.args.damage_effect &&
           a.args.multiplier == b.args.multiplier && a.args.causer_player == b.args.causer_player &&
           a.args.causer_object == b.args.causer_object && a.cancelled == b.cancelled;
}

std::ostream &operator<<(std::ostream &stream, const DamageSeen &seen) {
    // Handles are easier to read in hexadecimal. The stream is set back to decimal afterwards,
    // because the setting sticks and would otherwise carry over into whatever is printed next.
    return stream << event_time_to_string(seen.time) << std::hex << " object " << seen.args.object.handle << " effect "
                  << seen.args.damage_effect.handle << " player " << seen.args.causer_player.handle << " causer "
                  << seen.args.causer_object.handle << std::dec << " multiplier " << seen.args.multiplier
                  << (seen.cancelled ? " cancelled" : "");
}

TEST_F(GameLoopEvents, DamageIsRaisedAroundTheGamesDamageRoutine) {
    using Engine::ResourceHandle;
    // The player is tied to the shooter's object here. The game's own damage call below is passed
    // only that object, yet the expected events name the player too, so the link between the two
    // is part of what is tested.
    const ResourceHandle shooter{Standin::game_create_object(biped.handle, 0, 0, 0, Standin::no_handle)};
    const ResourceHandle player{Standin::game_spawn_player("Shooter", shooter.handle)};
    enum class Change { none, cancel, multiplier, fail };
    struct Case {
        const char *what;
        Change change;          // by a listener at the priority highest, at the time before
        bool through_framework; // the framework's apply_damage rather than the game's own damage
        float health_after;     // of a fresh biped, 25 damage times 1.5 of 100
    };
    // The effect's 25 times 1.5 is 37.5, which takes 37.5 / 100 off a full health of 1 and leaves
    // 0.625. The same holds when a listener sets the multiplier to 100, because the game goes by
    // its own value, and when a listener fails. Only cancelling keeps the health at 1.
    const Case cases[] = {
        {"the game's damage", Change::none, false, 1.0F - 37.5F / 100},
        {"the framework's damage", Change::none, true, 1.0F - 37.5F / 100},
        {"cancelled", Change::cancel, false, 1.0F},
        {"a multiplier changed by a listener", Change::multiplier, false, 1.0F - 37.5F / 100},
        {"a listener failing", Change::fail, false, 1.0F - 37.5F / 100},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so that the damage of one does not carry over into the
        // health expected of the next.
        const ResourceHandle target{Standin::game_create_object(biped.handle, 5, 0, 0, Standin::no_handle)};
        std::vector<DamageSeen> seen;
        const auto changer = EventHandler<ObjectDamageEvent>::add_listener(
            [&](ObjectDamageEvent &event) {
                if(event.time != EVENT_TIME_BEFORE) {
                    return;
                }
                if(c.change == Change::cancel) {
                    event.cancel();
                }
                if(c.change == Change::multiplier) {
                    event.args.multiplier = 100;
                }
                if(c.change == Change::fail) {
                    // Leaves the dispatch of "before" at once, so the recorder, which has a lower
                    // priority, misses that event. The damage itself is still dealt.
                    throw std::runtime_error("no damage today");
                }
            },
            EVENT_PRIORITY_HIGHEST);
        const auto recorder = EventHandler<ObjectDamageEvent>::add_listener_const(
            [&](const ObjectDamageEvent &event) {
                seen.push_back({event.time, event.args, event.cancelled});
            },
            EVENT_PRIORITY_LOWEST);
        const std::size_t transcript_before = game_transcript().size();
        const std::size_t log_before = game_log().size();
        if(c.through_framework) {
            // Here the player is passed explicitly, unlike in the game's own call. Both ways have
            // to give the same pair of events with the same arguments, and one pair only.
            Engine::apply_damage(target, damage_effect, 1.5F, player, shooter);
        }
        else {
            Standin::game_damage_object(target.handle, damage_effect.handle, 1.5F, shooter.handle);
        }
        EventHandler<ObjectDamageEvent>::remove_listener(changer);
        EventHandler<ObjectDamageEvent>::remove_listener(recorder);

        const Engine::BaseObject *object = Engine::get_object_table().get_object(target);
        ASSERT_NE(object, nullptr);
        // The game and the test reach the value through different sums, so the comparison allows
        // for a few units of rounding.
        EXPECT_FLOAT_EQ(object->vitals.health, c.health_after);
        const std::string transcript = game_transcript().substr(transcript_before);
        // Compares two truths: the routine's line must be there when the damage was not cancelled
        // and must be missing when it was.
        EXPECT_EQ(transcript.find("apply damage:") != std::string::npos, c.change != Change::cancel) << transcript;
        // The game's code that dealt the damage goes on with the EAX, ECX and EDX it had at the call.
        EXPECT_EQ(transcript.find("caller of apply_damage_function:"), std::string::npos) << transcript;
        // `args` is what the recorder finds at "before", behind the changer; `game_args` is what
        // "after" reports, built from the game's values. They differ in the multiplier case only,
        // with 100 against 1.5. There is no early return for the server, as this event is raised
        // on both sides.
        const ObjectDamageEventArgs args{target, damage_effect, c.change == Change::multiplier ? 100.0F : 1.5F, player,
                                         shooter};
        const ObjectDamageEventArgs game_args{target, damage_effect, 1.5F, player, shooter};
        if(c.change == Change::cancel) {
            EXPECT_EQ(seen, (std::vector<DamageSeen>{{EVENT_TIME_BEFORE, args, true}}));
        }
        else if(c.change == Change::fail) {
            // The failure ends the dispatch of "before" ahead of the recorder; "after" reaches it.
            EXPECT_EQ(seen, (std::vector<DamageSeen>{{EVENT_TIME_AFTER, game_args, false}}));
            EXPECT_NE(game_log().find("ERROR [Vornelt] A listener of the object damage event failed: no damage today",
                                      log_before),
                      std::string::npos);
        }
        else {
            EXPECT_EQ(seen, (std::vector<DamageSeen>{{EVENT_TIME_BEFORE, args, false},
                                                     {EVENT_TIME_AFTER, game_args, false}}));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The debug toggles and their lines
// ---------------------------------------------------------------------------------------------

std::uint32_t debug_target = 0;

TEST_F(GameLoopEvents, DebugTogglesWriteTheirLines) {
    // `raise` is a plain function pointer, so its lambdas cannot capture. An empty `lines` marks
    // the object damage toggle, whose text depends on a handle that is not known until `raise` has
    // run.
    struct Toggle {
        const char *name;
        void (*raise)();
        std::vector<std::string> lines;
        bool client_only;
    };
    const Toggle toggles[] = {
        {"debug_game_input_event",
         [] {
             // Button 4 is bound and so reported as mapped; keyboard 100 is bound by no test here
             // and has to stay that way for its "mapped: false".
             Standin::game_bind_input(Standin::InputDevice::gamepad, 4, 12);
             Standin::game_press_input(Standin::InputDevice::gamepad, 4);
             Standin::game_press_input(Standin::InputDevice::keyboard, 100);
         },
         {"DEBUG [Vornelt] Game input event (before): device: 3, key code: 4, mapped: true\n",
          "DEBUG [Vornelt] Game input event (after): device: 3, key code: 4, mapped: true\n",
          "DEBUG [Vornelt] Game input event (before): device: 1, key code: 100, mapped: false\n",
          "DEBUG [Vornelt] Game input event (after): device: 1, key code: 100, mapped: false\n"},
         true},
        {"debug_camera_event",
         [] {
             // The values are set in the live camera just before the frame that reads it. All of
             // them are exact in binary, so their printed form is predictable: six decimals for
             // the fov, the shortest form for the vectors.
             Engine::CameraData &camera = Engine::get_camera_data();
             camera.position = {1.5F, -2, 3.25F};
             camera.orientation[0] = {1, 0, 0};
             camera.orientation[1] = {0, 0, 1};
             camera.fov = 1.25F;
             game_main_loop_frame(16);
         },
         {"DEBUG [Vornelt] Camera event (before): camera type: 0, camera fov: 1.250000, camera position: ((1.5, -2, "
          "3.25)), camera orientation: ((1, 0, 0)) ((0, 0, 1))\n",
          "DEBUG [Vornelt] Camera event (after): camera type: 0, camera fov: 1.250000, camera position: ((1.5, -2, "
          "3.25)), camera orientation: ((1, 0, 0)) ((0, 0, 1))\n"},
         true},
        {"debug_object_damage_event",
         [] {
             // `raise` runs twice, with the toggle on and then off. The object is created the
             // first time only, so both runs damage the same one and its handle stays the one in
             // the expected lines.
             if(debug_target == 0) {
                 debug_target = Standin::game_create_object(biped.handle, 1, 1, 0, Standin::no_handle);
             }
             Standin::game_damage_object(debug_target, damage_effect.handle, 0.5F, Standin::no_handle);
             // A handle that names no tag of the map: dispatched all the same, the line says so.
             Standin::game_damage_object(debug_target, 0x1234FFF0, 2, Standin::no_handle);
         },
         {},
         false},
    };
    for(const Toggle &toggle : toggles) {
        SCOPED_TRACE(toggle.name);
        const std::string full_name = std::string("vornelt_") + toggle.name;
        if(toggle.client_only && !on_client()) {
            // On the server the command of a client-only event does not exist. It is called
            // directly because run_command accepts nothing but success.
            EXPECT_EQ(Command::execute_command_impl(get_vornelt_module(), full_name), COMMAND_RESULT_NOT_FOUND);
            continue;
        }
        // The event is raised once with the toggle on and once after it is off. The second time
        // must add nothing, which is why the expected text holds the lines once, between the two
        // INFO lines.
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
        // This has to come after the toggle was run: `debug_target` gets its value in there, and
        // text built earlier would name object 0. The causers print as 4294967295, all 32 bits
        // set, because the damage was dealt with no causing object.
        if(toggle.lines.empty()) { // the object damage lines name the object made while they were on
            for(const char *time : {"before", "after"}) {
                expected += "DEBUG [Vornelt] Object damage event (" + std::string(time) +
                            "): object: " + std::to_string(debug_target) +
                            ", damage tag: weapons\\assault rifle\\bullet, multiplier: 0.5, causer player: "
                            "4294967295, causer object: 4294967295\n";
            }
            for(const char *time : {"before", "after"}) {
                expected += "DEBUG [Vornelt] Object damage event (" + std::string(time) +
                            "): object: " + std::to_string(debug_target) +
                            ", damage tag: no tag (0x1234FFF0), multiplier: 2, causer player: 4294967295, causer "
                            "object: 4294967295\n";
            }
        }
        expected += "INFO [Vornelt] " + std::string(toggle.name) + ": false\n";
        std::string seen;
        // Cuts off whatever the log puts ahead of the level, so the comparison does not depend on
        // it. The search includes the spaces around the word, and `level + 1` skips the first of
        // them. Lines with neither level are left out.
        for(const std::string &line : lines_of(on)) {
            const std::size_t level =
                line.find(" DEBUG ") != std::string::npos ? line.find(" DEBUG ") : line.find(" INFO ");
            if(level != std::string::npos) {
                seen += line.substr(level + 1) + "\n";
            }
        }
        EXPECT_EQ(seen, expected);
    }
}

// ---------------------------------------------------------------------------------------------
// Sound playback, in a map of sounds
// ---------------------------------------------------------------------------------------------

class SoundPlaybackEvents : public testing::Test {
protected:
    static void SetUpTestSuite() {
        start_game();
        ASSERT_TRUE(Standin::game_start_map("ui_test"));
    }

    static constexpr const char *sound_path = "sound\\test\\pcm_mono_22050";

    static Engine::Tag &sound() { return loaded_tag(Engine::TAG_CLASS_SOUND, sound_path); }

    /// The permutation that the game plays of the sound: the first of its first pitch range.
    static std::byte *played_permutation() { return permutation_of("pcm_mono_22050", 0, 0); }
};

TEST_F(SoundPlaybackEvents, SoundsAreRaisedAroundTheGamesQueueing) {
    for(const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "played");
        // Both pointers are only compared with the addresses in the loaded map, not read through.
        struct SoundSeen {
            EventTime time;
            void *sound;
            void *permutation;
        };
        std::vector<SoundSeen> seen;
        const auto canceller = EventHandler<SoundPlaybackEvent>::add_listener(
            [&](SoundPlaybackEvent &event) {
                // The same listener is registered in both passes and cancels in the second only,
                // so the two runs differ in nothing but the cancellation.
                if(cancel && event.time == EVENT_TIME_BEFORE) {
                    event.cancel();
                }
            },
            EVENT_PRIORITY_HIGHEST);
        const auto recorder = EventHandler<SoundPlaybackEvent>::add_listener_const(
            [&](const SoundPlaybackEvent &event) {
                seen.push_back({event.time, event.args.sound, event.args.permutation});
                Standin::transcript_printf("listener: sound %s", event_time_to_string(event.time).c_str());
            },
            EVENT_PRIORITY_LOWEST);
        const std::size_t transcript_before = game_transcript().size();
        Standin::game_play_sound(sound().handle.handle);
        EventHandler<SoundPlaybackEvent>::remove_listener(canceller);
        EventHandler<SoundPlaybackEvent>::remove_listener(recorder);
        const std::string transcript = game_transcript().substr(transcript_before);

        if(!on_client()) {
            EXPECT_TRUE(seen.empty());
            EXPECT_EQ(transcript, "sound: the dedicated server plays no sound\n");
            continue;
        }
        char played[128];
        // The addresses are those of a 32-bit process, so the pointer fits an unsigned and eight
        // hexadecimal digits. The line is put together at run time because the permutation's
        // address depends on where the map's data lies.
        std::snprintf(played, sizeof(played), "sound played: %s, permutation at 0x%08X, record 0 1.00 1.00\n",
                      sound_path, static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(played_permutation())));
        // The game's caller goes on with its registers as it made the call: had they changed, the game would
        // have lost the record it hands on, or its way back, and the caller would have recorded which of
        // EAX, ECX and EDX came back changed.
        EXPECT_EQ(transcript, cancel ? std::string("listener: sound before\n")
                                     : "listener: sound before\n" + std::string(played) + "listener: sound after\n");
        ASSERT_EQ(seen.size(), cancel ? 1U : 2U);
        for(const SoundSeen &event : seen) {
            EXPECT_EQ(event.sound, static_cast<void *>(sound().data));
            EXPECT_EQ(event.permutation, static_cast<void *>(played_permutation()));
        }
    }
}

TEST_F(SoundPlaybackEvents, APermutationWithoutItsSoundIsPlayedWithoutEventsAndTheToggleNamesBoth) {
    std::byte *permutation = played_permutation();
    // Written into the loaded map itself, so the debug lines have a known name to show. The 8
    // bytes are the seven letters and the terminating zero.
    std::memcpy(permutation, "default", 8); // its name, zero-padded
    int calls = 0;
    const auto counter = EventHandler<SoundPlaybackEvent>::add_listener_const(
        [&](const SoundPlaybackEvent &) { ++calls; }, EVENT_PRIORITY_DEFAULT);
    // Only the client has this command; run_command would fail on the server.
    if(on_client()) {
        run_command("vornelt_debug_sound_playback_event 1");
    }
    const std::string with_its_sound = logged_by([&] { Standin::game_play_sound(sound().handle.handle); });
    // Keeps the sound's handle, 0x34 bytes into the permutation, so it can be put back. It is
    // copied bytewise because the permutation is only known here as raw bytes, and the lambda lets
    // the result be const.
    const Engine::ResourceHandle own = [&] {
        Engine::ResourceHandle handle;
        std::memcpy(&handle, permutation + 0x34, sizeof(handle));
        return handle;
    }();
    const Engine::ResourceHandle none{Engine::ResourceHandle::none};
    // With no sound named in the permutation, the dispatcher has no tag to put into the event. The
    // sound is still played by its own handle, so the game's side of the work is unchanged.
    std::memcpy(permutation + 0x34, &none, sizeof(none));
    const std::size_t transcript_before = game_transcript().size();
    const std::string without = logged_by([&] { Standin::game_play_sound(sound().handle.handle); });
    const std::string transcript = game_transcript().substr(transcript_before);
    // Put back before anything is checked, because the other tests of this suite use the same
    // permutation and count on its events being raised.
    std::memcpy(permutation + 0x34, &own, sizeof(own));
    EventHandler<SoundPlaybackEvent>::remove_listener(counter);
    if(!on_client()) {
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(Command::execute_command_impl(get_vornelt_module(), "vornelt_debug_sound_playback_event"),
                  COMMAND_RESULT_NOT_FOUND);
        return;
    }
    run_command("vornelt_debug_sound_playback_event 0");
    // Two plays would make four calls. Two means that the first gave its "before" and "after" and
    // the second gave none.
    EXPECT_EQ(calls, 2) << "the events of the sound with its tag only";
    for(const char *time : {"before", "after"}) {
        EXPECT_NE(with_its_sound.find(std::string("DEBUG [Vornelt] Sound playback event (") + time +
                                      "): sound name: sound\\test\\pcm_mono_22050, permutation name: default\n"),
                  std::string::npos)
            << with_its_sound;
        EXPECT_NE(without.find(std::string("DEBUG [Vornelt] Could not find tag for permutation default in "
                                           "dispatch_sound_playback_event_") +
                               time + "\n"),
                  std::string::npos)
            << without;
    }
    EXPECT_EQ(without.find("Sound playback event ("), std::string::npos) << without;
    EXPECT_NE(transcript.find("sound played: "), std::string::npos) << "the game queued it all the same";
}

TEST_F(SoundPlaybackEvents, APermutationOutsideTheTagDataIsNotReadAndRaisesNoEvent) {
    // Permutations where a read faults: at 0x1000, and 0x30 bytes before the end of the tag data region,
    // whose name would lie in the region but its sound's handle behind it, where nothing may be read.
    const std::uintptr_t region_end = Engine::tag_data_region_address + Engine::tag_data_region_size;
    MEMORY_BASIC_INFORMATION page{};
    // Free memory behind the region is reserved without access, so that nothing else can be placed
    // there and a read past the end is bound to fault. Memory already in use is left as it is.
    // VirtualQuery returns 0 when it fails, and `page` then says nothing.
    if(VirtualQuery(reinterpret_cast<const void *>(region_end), &page, sizeof(page)) != 0 && page.State == MEM_FREE) {
        VirtualAlloc(reinterpret_cast<void *>(region_end), 0x10000, MEM_RESERVE, PAGE_NOACCESS);
    }
    int calls = 0;
    const auto counter = EventHandler<SoundPlaybackEvent>::add_listener_const(
        [&calls](const SoundPlaybackEvent &) { ++calls; }, EVENT_PRIORITY_DEFAULT);
    if(on_client()) {
        run_command("vornelt_debug_sound_playback_event 1");
    }
    // The second address is the telling one: the handle at offset 0x34 would lie at region_end +
    // 4. Checking only that the permutation starts inside the region would let that read through.
    for(const std::uintptr_t address : {std::uintptr_t{0x1000}, region_end - 0x30}) {
        SCOPED_TRACE(testing::Message() << "a permutation at 0x" << std::hex << address);
        auto *permutation = reinterpret_cast<Engine::TagDefinitions::SoundPermutation *>(address);
        const std::string logged = logged_by([&] {
            // The dispatchers are called directly, since no sound in the map has its permutation
            // at these addresses. The pointer is made from a bare number and the test itself does
            // not read through it.
            EXPECT_FALSE(dispatch_sound_playback_event_before(permutation));
            dispatch_sound_playback_event_after(permutation);
        });
        if(on_client()) {
            for(const char *time : {"before", "after"}) {
                // The two spaces in a row are meant: the name is not read, so nothing is printed
                // between them.
                EXPECT_NE(logged.find(std::string("DEBUG [Vornelt] Could not find tag for permutation  in "
                                                  "dispatch_sound_playback_event_") +
                                      time + "\n"),
                          std::string::npos)
                    << logged;
            }
        }
    }
    if(on_client()) {
        run_command("vornelt_debug_sound_playback_event 0");
    }
    EventHandler<SoundPlaybackEvent>::remove_listener(counter);
    EXPECT_EQ(calls, 0);
}

TEST_F(SoundPlaybackEvents, ItsDispatchersAllocateNothing) {
    int calls = 0;
    // Registered before the counting starts, as adding a listener may allocate. The listener
    // itself only increments a number, so an allocation counted below would come from the
    // dispatchers.
    const auto counter = EventHandler<SoundPlaybackEvent>::add_listener_const(
        [&calls](const SoundPlaybackEvent &) { ++calls; }, EVENT_PRIORITY_DEFAULT);
    auto *permutation = reinterpret_cast<Engine::TagDefinitions::SoundPermutation *>(played_permutation());
    int allocations = 0;
    {
        // The counter lives in a block of its own around the two calls, and its result is copied
        // out before the block ends. Removing the listener and the checks of the test framework
        // stay outside, where they may allocate.
        const AllocationCount counted;
        dispatch_sound_playback_event_before(permutation);
        dispatch_sound_playback_event_after(permutation);
        allocations = counted.allocations();
    }
    EventHandler<SoundPlaybackEvent>::remove_listener(counter);
    EXPECT_EQ(allocations, 0);
    // Shows that the events really reached a listener, without which 0 allocations would prove
    // little. It holds on the server too, because the dispatchers are called here directly and not
    // through the game.
    EXPECT_EQ(calls, 2);
}

} // namespace
