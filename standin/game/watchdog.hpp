// The watch over a game that hangs, for the tests (`--watchdog SECONDS`, `watch_for_hangs`): a map load
// or a scenario step that makes no progress for the watch's time ends the process with exit code 5,
// after a report on its standard error and in its transcript that names the work and the running case and
// shows the game's flags and the transcript's last lines. Progress is the game's own: a watched piece of
// work beginning or ending, a map read, a tick or frame of a scenario step; the frames that the
// framework's loading screen draws while the game waits for a map are none. The watch keeps real time,
// not the game's clock, which may stand still.
#pragma once

#include <chrono>
#include <string>

namespace Standin {

inline constexpr unsigned hang_exit_code = 5;

/// Turns the watch on (or changes it) for the rest of the process. `running_case`, when given, names the
/// case that runs as each watched piece of work begins (on the thread that begins it); `flags`, when
/// given, adds flags of the caller's to the report (on the watch's own thread, while the game hangs).
void watch_for_hangs(std::chrono::seconds limit, std::string (*running_case)() = nullptr,
                     std::string (*flags)() = nullptr);

/// Ends the watch's thread and waits until it has ended, as the game ends; nothing is watched after it.
void end_the_watch() noexcept;

/// A piece of the game's work that the watch watches while it lives: a map load, a scenario step. Works
/// nest (a scenario step that loads a map); the report names every one, the outermost first.
class WatchedWork {
public:
    explicit WatchedWork(std::string what);
    ~WatchedWork();
    WatchedWork(const WatchedWork &) = delete;
    WatchedWork &operator=(const WatchedWork &) = delete;
};

/// The game's work goes on (a map read, a tick, a frame); safe from any thread.
void note_progress() noexcept;

} // namespace Standin
