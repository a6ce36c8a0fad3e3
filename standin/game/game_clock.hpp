// The game's clock: the process's steady clock, which the framework reads wherever it times something
// (fades, subtitles' lives, keep-alive intervals, the loading screen's animation, the HUD icons' sprites)
// through std::chrono::steady_clock::now of the shared C++ runtime. The runtime's function is redirected
// to the game's clock once, as the game's image starts (before any other thread runs), and reads it from
// then on.
//
// It runs with real time unless the game is told to move it by hand (`--manual-clock`,
// `set_manual_clock`). It then stands still but for the game's own time: each tick of the scenario moves
// it 33 ms, each frame 16 ms, a slow map read its delay, and each frame of the loading screen that the
// framework draws while the game waits for a map the loading screen's frame time (250 ms). What the framework
// does in time is then the same at any speed of the machine. The standard library's timed waits read the
// same clock: while it stands still, they never expire.
#pragma once

#include <chrono>

namespace Standin {

using GameClock = std::chrono::steady_clock;

/// The game's clock moved by hand (true) or running with real time (false); either way it goes on from
/// where it stands. The thread that calls it is the game's main thread for `pass_game_time`, and work that
/// waits there for the clock goes on with real time once it runs with real time again. Throws when the
/// runtime's steady clock could not be redirected to the game's clock.
void set_manual_clock(bool manual);

/// Whether the game's clock is moved by hand.
bool manual_clock();

/// Moves a clock that is moved by hand on by `duration`; does nothing to a clock that runs with real time.
void advance_clock(GameClock::duration duration);

/// A piece of the game's work that takes `duration` (a slow map read). With real time the thread sleeps.
/// With a clock moved by hand, on the game's main thread the clock moves on by `duration`; on another
/// thread (the framework's loading worker) the work waits until the game's main thread has moved the
/// clock that far (by the loading screen's frames), and moves it there itself after two minutes of real
/// time in which the clock did not move at all (the main thread then waits without drawing); when the
/// clock runs with real time again meanwhile, the work sleeps for what was left of it.
void pass_game_time(GameClock::duration duration);

/// How much time a frame of the loading screen that the framework draws while a map loads takes on a
/// clock moved by hand: about what such a frame takes on the software renderer here, so that a load
/// draws about as many frames on the game's clock as it does with real time.
inline constexpr std::chrono::milliseconds default_loading_screen_frame_time{250};
void set_loading_screen_frame_time(GameClock::duration duration);
GameClock::duration loading_screen_frame_time();

/// Called (on any thread) each time a clock moved by hand has moved, with the time it stands at now.
void on_clock_moved(void (*listener)(GameClock::time_point now));

} // namespace Standin
