// The tick and console command events inside a stand-in game (built for each side): the framework's
// start-up hooks the game's own code, and the test drives the game.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/config.hpp>
#include <vornelt/events.hpp>
#include <vornelt/module.hpp>
#include <vornelt/side.hpp>

#include "game/game_clock.hpp"
#include "game_test_support.hpp"

namespace {

using namespace Vornelt;
using namespace Vornelt::Event;
using namespace VorneltTest;

// Holds copies of the event's values, because the event itself is gone by the time a test compares
// them.
struct TickSeen {
    EventTime time;
    std::uint32_t delta_time_ms;
    std::uint32_t tick_count;
};

// The tests share one running game, started once for the suite. They read what was stored at
// start-up or drive further ticks and console lines, so the game's tick count, its log and its
// transcript keep growing from test to test. A test therefore compares against a count or a length
// that it took itself, and removes its listeners before it ends: many of them hold references to
// its local variables.
class EventGame : public testing::Test {
protected:
    // The process's first ticks are played here, once, so that what they carry does not depend on
    // the order of the tests.
    static void SetUpTestSuite() {
        start_framework_in_game();
        // The log and the command registry are sampled between start-up and the first tick. The
        // deferred installer runs on that tick, so a later sample could not tell what was
        // installed at once from what was installed late.
        log_at_start_up = game_log();
        chat_toggle_at_start_up = has_chat_toggle();
        for(const auto &command : commands) {
            // Keeps the order of the registry, which the test of the installers' order relies on;
            // other debug commands are left out by the ending of the name.
            if(command->category == "debug" && command->name.ends_with("_event")) {
                toggles_at_start_up.push_back(command->name);
            }
        }
        // Has to be added before the first tick, or the events whose special delta times are
        // tested would be missed. The lambda captures nothing, as the vector it fills is static.
        const auto recorder = EventHandler<TickEvent>::add_listener_const(
            [](const TickEvent &event) {
                first_ticks.push_back({event.time, event.args.delta_time_ms, event.args.tick_count});
            },
            EVENT_PRIORITY_LOWEST);
        // On the game's clock, moved by hand, the ticks come exactly this far apart.
        Standin::set_manual_clock(true);
        // Plays three ticks with the clock at 0, 40 and 80 ms from its start. The "after" events
        // are therefore 40 ms apart, and the first one has no predecessor to be measured from.
        for(int tick = 0; tick < 3; ++tick) {
            if(tick != 0) {
                Standin::advance_clock(std::chrono::milliseconds(tick_sleep_ms));
            }
            game_main_loop_tick();
        }
        // The hand-moved clock serves only these three ticks; the tests that follow do not depend
        // on exact delta times.
        Standin::set_manual_clock(false);
        // If the recorder stayed, the ticks played by later tests would be appended too, and the
        // number of recorded events would no longer be six.
        EventHandler<TickEvent>::remove_listener(recorder);
    }

    /// Whether the toggle of the chat message event, which its installer registers, exists.
    static bool has_chat_toggle() {
        // Walks the whole registry at each call, so the answer is that of the moment: false before
        // the deferred installer has run, true afterwards.
        for(const auto &command : commands) {
            if(command->full_name == "vornelt_debug_network_game_chat_message_event") {
                return true;
            }
        }
        return false;
    }

    // Serves both as the step of the clock and as the delta time expected. It must not be 0, or a
    // measured time could not be told from the 0 of the first events.
    static constexpr std::uint32_t tick_sleep_ms = 40;
    static inline std::string log_at_start_up;
    static inline bool chat_toggle_at_start_up = false;
    static inline std::vector<std::string> toggles_at_start_up;
    // Two entries for each of the first three ticks: the "before" of tick n, counted from 0,
    // stands at 2n and its "after" at 2n + 1.
    static inline std::vector<TickSeen> first_ticks;
};

TEST_F(EventGame, TicksComeInPairsAroundTheGamesTick) {
    // Ends the test here if an event is lacking, since the fixed indices up to 5 below would reach
    // past the end of the vector.
    ASSERT_EQ(first_ticks.size(), 6U);
    for(std::size_t tick = 0; tick < 3; ++tick) {
        // For tick 1 these are entries 2 and 3. Were the events not strictly alternating, the two
        // time checks would fail.
        const TickSeen &before = first_ticks[2 * tick];
        const TickSeen &after = first_ticks[2 * tick + 1];
        EXPECT_EQ(before.time, EVENT_TIME_BEFORE) << tick;
        EXPECT_EQ(after.time, EVENT_TIME_AFTER) << tick;
        // "before" sees the count ahead of the game's tick, "after" the count the tick left.
        EXPECT_EQ(before.tick_count, tick) << tick;
        EXPECT_EQ(after.tick_count, tick + 1) << tick;
    }
    const std::string transcript = game_transcript();
    // The events alone do not show that the game's own code still runs behind the hook; its line
    // in the transcript does.
    EXPECT_NE(transcript.find("game tick 3"), std::string::npos) << transcript;

    // Both events of the first tick and the "before" of the second carry 0; then the time between
    // the "after" events, which "before" of the next tick repeats.
    EXPECT_EQ(first_ticks[0].delta_time_ms, 0U);
    EXPECT_EQ(first_ticks[1].delta_time_ms, 0U);
    EXPECT_EQ(first_ticks[2].delta_time_ms, 0U);
    // Entries 3 and 5 are the "after" events of the second and third ticks, each one clock step of
    // 40 ms behind the "after" in front of it.
    for(std::size_t after : {3U, 5U}) {
        EXPECT_EQ(first_ticks[after].delta_time_ms, tick_sleep_ms) << after;
    }
    // Entry 4 is the "before" of the third tick. It carries the 40 ms measured at the end of the
    // second, not a time of its own.
    EXPECT_EQ(first_ticks[4].delta_time_ms, first_ticks[3].delta_time_ms);
}

// Compares the samples taken before the first tick with the state now. It plays no tick itself and
// relies on those of the suite's set-up.
TEST_F(EventGame, SetUpRunsTheInstallersInOrderAndTheDeferredOnesOnTheFirstTick) {
    // Every event is hooked, none reports itself missing; the installers register their debug toggles as
    // they run, so the toggles stand in the command registry in the installers' order.
    EXPECT_EQ(log_at_start_up.find("event: not available"), std::string::npos) << log_at_start_up;
    const std::vector<std::string> client_toggles = {"debug_tick_event",
                                                     "debug_game_input_event",
                                                     "debug_map_file_load_event",
                                                     "debug_sound_playback_event",
                                                     "debug_map_file_data_read_event",
                                                     "debug_console_command_event",
                                                     "debug_camera_event",
                                                     "debug_server_connect_event",
                                                     "debug_object_damage_event",
                                                     "debug_rcon_message_event",
                                                     "debug_map_load_event",
                                                     "debug_hud_element_bitmap_render_event",
                                                     "debug_widget_background_render_event"};
    const std::vector<std::string> server_toggles = {"debug_tick_event",
                                                     "debug_map_file_load_event",
                                                     "debug_map_file_data_read_event",
                                                     "debug_console_command_event",
                                                     "debug_object_damage_event",
                                                     "debug_map_load_event"};
    // Vectors are equal only with the same elements in the same order, so an installer that runs
    // too early or too late fails this as surely as one that is missing. Side 0 is the one held to
    // the client's list.
    EXPECT_EQ(toggles_at_start_up, get_vornelt_side() == 0 ? client_toggles : server_toggles);
    // The chat message event is installed by the deferred installer, on the first tick.
    EXPECT_FALSE(chat_toggle_at_start_up);
    // Together with the check above it this fixes the moment of the installation: the toggle was
    // absent before the first tick and is there now.
    EXPECT_TRUE(has_chat_toggle());
    const std::string log = game_log();
    // However many ticks other tests have played by now, the line may stand in the log once on
    // side 0 and not at all on the other.
    EXPECT_EQ(occurrences(log, "First tick"), get_vornelt_side() == 0 ? 1U : 0U) << log;
}

// The exception is caught inside the listener, so the test can read its text and the dispatch goes
// on undisturbed.
TEST_F(EventGame, CancellingATickFails) {
    std::string error;
    // The listener is called for both events of the tick, and a later message overwrites an
    // earlier one. The text expected is that of a type that cannot be cancelled, not the one for
    // cancelling too late, which a console command event gives.
    const auto handle = EventHandler<TickEvent>::add_listener(
        [&](TickEvent &event) {
            try {
                event.cancel();
            }
            catch(const std::runtime_error &thrown) {
                error = thrown.what();
            }
        },
        EVENT_PRIORITY_DEFAULT);
    game_main_loop_tick();
    EventHandler<TickEvent>::remove_listener(handle);
    EXPECT_EQ(error, "Event is not cancellable");
}

// A listener that throws ahead of the game's tick must neither stop that tick nor let the
// exception reach the caller. The failure goes to the log instead, with the name of the event and
// the exception's text.
TEST_F(EventGame, AListenersExceptionStaysOutOfTheGame) {
    const auto handle = EventHandler<TickEvent>::add_listener_const(
        [](const TickEvent &event) {
            if(event.time == EVENT_TIME_BEFORE) {
                throw std::runtime_error("listener out of order");
            }
        },
        EVENT_PRIORITY_HIGHEST);
    // Taken as a starting value because the count depends on the tests that ran earlier; only the
    // rise by one matters.
    const std::uint32_t count = Standin::game_tick_count();
    game_main_loop_tick();
    EventHandler<TickEvent>::remove_listener(handle);
    EXPECT_EQ(Standin::game_tick_count(), count + 1) << "the game's tick ran";
    EXPECT_NE(game_log().find("ERROR [Vornelt] A listener of the tick event failed: listener out of order"),
              std::string::npos)
        << game_log();
}

// The toggle convention, for each toggle of this build: what its command does, the one line per
// event of its listener, and the saved argument.
TEST_F(EventGame, DebugTogglesLogEveryEventOfTheirType) {
    struct Toggle {
        std::string name;
        void (*raise_one)(); // one game activity: a "before" and an "after" event
        // The tick's lines end before the number, as the time between ticks varies here. The
        // console's lines run up to the line break, so the command has to match in full.
        std::string before_line;
        std::string after_line;
    };
    const Toggle toggles[] = {
        {"debug_tick_event", [] { game_main_loop_tick(); },
         "DEBUG [Vornelt] Tick event (before): delta time: ", "DEBUG [Vornelt] Tick event (after): delta time: "},
        {"debug_console_command_event", [] { enter_console_line("echo toggled"); },
         "DEBUG [Vornelt] Console command event (before): command: echo toggled\n",
         "DEBUG [Vornelt] Console command event (after): command: echo toggled\n"},
    };
    // One call of the toggle's command and whether its listener is to be active afterwards.
    struct Step {
        const char *argument; // null: none
        bool on_after;
    };
    // "1" and "true" switch on; "0", "TRUE" and "yes" switch off, so the case of the letters
    // counts. Without an argument the state is reported and kept. The "true" that follows "1"
    // finds the toggle already on and must not add a second listener, and the later "true" shows
    // that it can be switched on again.
    const Step steps[] = {{"1", true},      {"true", true}, {nullptr, true}, {"TRUE", false},
                          {nullptr, false}, {"0", false},   {"true", true},  {"yes", false}};
    for(const Toggle &toggle : toggles) {
        // The steps build on each other: a step without an argument expects the state that the
        // step in front of it left, so they cannot be reordered freely.
        for(const Step &step : steps) {
            // Gives "vornelt_debug_tick_event 1" with an argument and the bare name without one,
            // with no trailing space.
            const std::string line =
                "vornelt_" + toggle.name + (step.argument != nullptr ? std::string(" ") + step.argument : "");
            SCOPED_TRACE(line);
            const std::string before = game_log();
            ASSERT_EQ(Command::execute_command_impl(get_vornelt_module(), line), COMMAND_RESULT_SUCCESS);
            toggle.raise_one();
            // Cuts off what the log held before the command, so the counts below cover one status
            // line and one game activity.
            const std::string after = game_log().substr(before.size());
            const std::string status = toggle.name + ": " + (step.on_after ? "true" : "false") + "\n";
            EXPECT_EQ(occurrences(after, "INFO [Vornelt] " + status), 1U) << after;
            const std::size_t lines = step.on_after ? 1 : 0; // never doubled
            EXPECT_EQ(occurrences(after, toggle.before_line), lines) << after;
            EXPECT_EQ(occurrences(after, toggle.after_line), lines) << after;
        }
        // The last argument is saved for the next start: "yes", which switches the toggle off.
        EXPECT_EQ(Config::get_config().get<std::string>("commands." + toggle.name), "yes");
    }
}

TEST_F(EventGame, TheTogglesAreFrameworkDebugCommands) {
    for(const char *name : {"vornelt_debug_tick_event", "vornelt_debug_console_command_event"}) {
        SCOPED_TRACE(name);
        // Borrowed from the registry, which keeps owning the command.
        const Command *found = nullptr;
        for(const auto &command : commands) {
            if(command->full_name == name) {
                found = command.get();
            }
        }
        // Stops the test before the null pointer is used if the command is not registered.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->plugin, nullptr);
        EXPECT_EQ(found->category, "debug");
        EXPECT_EQ(found->params, "[enable: boolean]");
        EXPECT_TRUE(found->autosave);
        // None or one argument is accepted, in line with the optional parameter in the help text;
        // the call with two at the end of the test is refused.
        EXPECT_EQ(found->min_args, 0U);
        EXPECT_EQ(found->max_args, 1U);
        EXPECT_TRUE(found->can_call_from_console);
        EXPECT_FALSE(found->is_public);
    }
    EXPECT_EQ(Command::execute_command_impl(get_vornelt_module(), "vornelt_debug_tick_event 1 2"),
              COMMAND_RESULT_TOO_MANY_ARGUMENTS);
}

// The command is kept as a string of its own, so a rewrite by a listener or the end of the event
// cannot change what was recorded.
struct ConsoleSeen {
    EventTime time;
    std::string command;
    bool cancelled;
};

// Two listeners enclose the others: the changer at the highest priority acts first and the
// recorder at the lowest sees the outcome. The transcript then tells what the game's interpreter
// made of the line.
TEST_F(EventGame, ConsoleCommandEventsAroundTheInterpreter) {
    enum class Change { none, cancel, rewrite };
    struct Case {
        const char *line;
        Change change; // made by a listener at the priority highest, before the game's interpreter
        std::vector<std::string> seen_later; // what a later listener sees, before and after
        const char *printed;                 // what the game prints; null: nothing
    };
    // A rewritten line changes what the later listeners of that dispatch see; "after" copies the
    // game's line afresh, and the game runs the line it passed.
    const Case cases[] = {
        {"echo hello", Change::none, {"echo hello", "echo hello"}, "hello"},
        {"echo secret", Change::cancel, {"echo secret"}, nullptr},
        {"echo original", Change::rewrite, {"echo rewritten", "echo original"}, "original"},
        {"", Change::none, {"", ""}, "Requested function \"\" does not exist."},
    };
    // For "echo secret" the changer cancels, yet the recorder is still called, with the cancelled
    // mark set. The interpreter is skipped and no "after" follows, so one entry is seen. The lines
    // that are not cancelled give two.
    for(const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<ConsoleSeen> seen;
        const auto changer = EventHandler<ConsoleCommandEvent>::add_listener(
            [&](ConsoleCommandEvent &event) {
                // The "after" event is left alone: cancelling there would throw, and a rewrite
                // would hide that it carries the game's own line.
                if(event.time != EVENT_TIME_BEFORE) {
                    return;
                }
                if(c.change == Change::cancel) {
                    event.cancel();
                }
                if(c.change == Change::rewrite) {
                    event.args.command = "echo rewritten";
                }
            },
            EVENT_PRIORITY_HIGHEST);
        const auto recorder = EventHandler<ConsoleCommandEvent>::add_listener_const(
            [&](const ConsoleCommandEvent &event) {
                seen.push_back({event.time, event.args.command, event.cancelled});
            },
            EVENT_PRIORITY_LOWEST);
        // Remembers the length, so that just the text printed for this line is searched below.
        const std::size_t transcript_before = game_transcript().size();
        enter_console_line(c.line);
        // Both listeners go before the first assertion. A failing ASSERT leaves the function at
        // once, and listeners left behind would refer to variables that no longer exist.
        EventHandler<ConsoleCommandEvent>::remove_listener(changer);
        EventHandler<ConsoleCommandEvent>::remove_listener(recorder);

        ASSERT_EQ(seen.size(), c.seen_later.size());
        for(std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].time, i == 0 ? EVENT_TIME_BEFORE : EVENT_TIME_AFTER);
            EXPECT_EQ(seen[i].command, c.seen_later[i]);
            EXPECT_EQ(seen[i].cancelled, c.change == Change::cancel);
        }
        const std::string printed = game_transcript().substr(transcript_before);
        if(c.printed != nullptr) {
            // The ": " in front and the line break behind make the text match as a whole message,
            // not as part of a longer one.
            EXPECT_NE(printed.find(std::string(": ") + c.printed + "\n"), std::string::npos) << printed;
        }
        else {
            EXPECT_EQ(printed.find("console a="), std::string::npos) << "the interpreter ran:\n" << printed;
        }
    }
}

// The throwing listener comes first, so the recorder never gets the "before" event. Whether the
// line runs depends on the cancel made ahead of the throw, not on the throw itself.
TEST_F(EventGame, AFailingBeforeListenerIsLoggedAndWhatItCancelledStaysCancelled) {
    struct Case {
        const char *line;
        bool cancels; // before it throws
        bool game_runs_the_line;
    };
    // The same failure with both decisions: "echo despite" is not cancelled and runs, "echo
    // refused" is cancelled first and does not.
    const Case cases[] = {{"echo despite", false, true}, {"echo refused", true, false}};
    for(const Case &c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<ConsoleSeen> seen;
        const auto failing = EventHandler<ConsoleCommandEvent>::add_listener(
            [&](ConsoleCommandEvent &event) {
                if(event.time == EVENT_TIME_BEFORE) {
                    if(c.cancels) {
                        event.cancel();
                    }
                    throw std::runtime_error("listener refused");
                }
            },
            EVENT_PRIORITY_HIGHEST);
        const auto recorder = EventHandler<ConsoleCommandEvent>::add_listener_const(
            [&](const ConsoleCommandEvent &event) {
                seen.push_back({event.time, event.args.command, event.cancelled});
            },
            EVENT_PRIORITY_LOWEST);
        const std::size_t log_before = game_log().size();
        const std::size_t transcript_before = game_transcript().size();
        enter_console_line(c.line);
        EventHandler<ConsoleCommandEvent>::remove_listener(failing);
        EventHandler<ConsoleCommandEvent>::remove_listener(recorder);

        // The failure ends the "before" dispatch; the game follows what was decided until then.
        EXPECT_EQ(occurrences(game_log().substr(log_before),
                              "ERROR [Vornelt] A listener of the console command event failed: listener refused"),
                  1U);
        const std::string printed = game_transcript().substr(transcript_before);
        // Skips the five characters of "echo ", so that "despite" or "refused" is looked for with
        // its line break, as the game would print it.
        EXPECT_EQ(printed.find(std::string(c.line + 5) + "\n") != std::string::npos, c.game_runs_the_line) << printed;
        ASSERT_EQ(seen.size(), c.game_runs_the_line ? 1U : 0U) << "only the \"after\" of a line the game ran";
        if(!seen.empty()) {
            EXPECT_EQ(seen[0].time, EVENT_TIME_AFTER);
            // The "after" event starts without a cancelled mark, and the exception in the dispatch
            // ahead of it leaves no trace there.
            EXPECT_FALSE(seen[0].cancelled);
        }
    }
}

// The installer already ran at start-up, so this second call must return without hooking again.
TEST_F(EventGame, TheTickInstallerInstallsOnce) {
    EXPECT_NO_THROW(EventHandler<TickEvent>::init()) << "a second hook of the site would be refused";
    std::vector<EventTime> times;
    const auto recorder = EventHandler<TickEvent>::add_listener_const(
        [&](const TickEvent &event) { times.push_back(event.time); }, EVENT_PRIORITY_LOWEST);
    game_main_loop_tick();
    EventHandler<TickEvent>::remove_listener(recorder);
    // Exactly one pair for one tick: an event raised twice would show up as further entries.
    EXPECT_EQ(times, (std::vector<EventTime>{EVENT_TIME_BEFORE, EVENT_TIME_AFTER}));
}

TEST_F(EventGame, CancellingAfterTheGamesCodeFails) {
    std::string error;
    const auto handle = EventHandler<ConsoleCommandEvent>::add_listener(
        [&](ConsoleCommandEvent &event) {
            // Waits for the "after" event, because a cancel in "before" would succeed and no
            // "after" would follow.
            if(event.time == EVENT_TIME_AFTER) {
                try {
                    event.cancel();
                }
                catch(const std::runtime_error &thrown) {
                    error = thrown.what();
                }
            }
        },
        EVENT_PRIORITY_DEFAULT);
    enter_console_line("echo late");
    EventHandler<ConsoleCommandEvent>::remove_listener(handle);
    // Compared letter for letter, unusual wording included, so a change to the framework's message
    // has to be made here too.
    EXPECT_EQ(error, "Cannot cancel an event after is has been occurred");
}

} // namespace
