/*
 * Ends the process with a report when registered work goes too long without progress. WatchedWork
 * objects push and pop a stack of running works, and they and note_progress stamp the time of the
 * last progress. A thread started by watch_for_hangs wakes once a second, compares that time with
 * the limit while work is registered, and reports from a copy of the stack. The settings and the
 * stack share one lock; the progress time is atomic, so noting progress needs no lock.
 */
#include "watchdog.hpp"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "../transcript.hpp"
#include "game_clock.hpp"
#include "maps.hpp"
#include "renderer.hpp"

#ifdef STANDIN_CLIENT
extern "C" std::uint32_t game_loading_screen_state;
#endif

namespace Standin {

namespace {

constexpr std::size_t reported_lines = 20;
constexpr DWORD look_every_ms = 1000;

struct Work {
    std::string what;
    std::string running_case;
};

// The watch's settings and the works that run, behind one lock. A Win32 lock and thread: the standard
// library's timed waits read the game's clock, which may stand still.
SRWLOCK watch_lock = SRWLOCK_INIT;
ULONGLONG limit_ms = 0;
std::string (*name_running_case)() = nullptr;
std::string (*caller_flags)() = nullptr;
std::vector<Work> works;
// Stays true after end_the_watch, so a later watch_for_hangs changes the settings but starts no
// second thread.
bool watching = false;
HANDLE watch_thread = nullptr;
// Set when the game ends: the watch's thread ends at its next look.
HANDLE watch_ended = nullptr;

std::atomic<ULONGLONG> last_progress{0};

struct WatchLock {
    WatchLock() { AcquireSRWLockExclusive(&watch_lock); }
    ~WatchLock() { ReleaseSRWLockExclusive(&watch_lock); }
    WatchLock(const WatchLock &) = delete;
    WatchLock &operator=(const WatchLock &) = delete;
};

std::string game_flags() {
    std::string flags;
#ifdef STANDIN_CLIENT
    flags += "waiting for a map " + std::to_string(game_waiting_for_map() ? 1 : 0) + ", loading screen stage " +
             std::to_string(game_loading_screen_state) + ", loading screen frames drawn " +
             std::to_string(game_loading_screen_frame_count()) + ", ";
#endif
    flags += manual_clock() ? "the game's clock moved by hand" : "the game's clock running with real time";
    return flags;
}

[[noreturn]] void report_and_end(ULONGLONG stalled_ms, const std::vector<Work> &running, std::string (*flags)()) {
    std::string work;
    std::string running_case;
    // The works come outermost first, so a step that loads a map reads "step > map". The case
    // named is the first that is not empty, which is the outermost work's.
    for(const Work &piece : running) {
        work += (work.empty() ? "" : " > ") + piece.what;
        if(running_case.empty()) {
            running_case = piece.running_case;
        }
    }
    std::vector<std::string> lines;
    lines.push_back("hang: no progress for " + std::to_string(stalled_ms / 1000) + " s in " + work +
                    (running_case.empty() ? "" : "; running case: " + running_case));
    lines.push_back("hang: flags: " + game_flags() + (flags != nullptr ? "; " + flags() : ""));
    const std::vector<std::string> tail = transcript_tail(reported_lines);
    lines.push_back(tail.empty() ? "hang: the transcript's last lines: (none, or held by a thread that hangs)"
                                 : "hang: the transcript's last lines:");
    for(const std::string &line : tail) {
        lines.push_back("hang:   " + line);
    }
    for(const std::string &line : lines) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    // TerminateProcess does not flush the C library's streams, so the report must be pushed out
    // here.
    std::fflush(stderr);
    // Into the transcript as well, unless a thread that hangs holds it.
    if(!tail.empty()) {
        for(const std::string &line : lines) {
            transcript_line(line);
        }
    }
    // Ends the process without running destructors or exit handlers, which could wait on the
    // thread that hangs.
    TerminateProcess(GetCurrentProcess(), hang_exit_code);
    for(;;) {
        Sleep(INFINITE);
    }
}

DWORD WINAPI watch_the_game(void *) {
    // The wait doubles as the pause between looks: a timeout means look again, while the event
    // ends the loop at once.
    while(WaitForSingleObject(watch_ended, look_every_ms) == WAIT_TIMEOUT) {
        std::vector<Work> running;
        ULONGLONG stalled = 0;
        std::string (*flags)() = nullptr;
        {
            WatchLock lock;
            stalled = GetTickCount64() - last_progress.load();
            if(works.empty() || stalled < limit_ms) {
                continue;
            }
            // Copied so that the report runs without the lock: the caller's flags function is
            // foreign code and may take its time or need locks of its own.
            running = works;
            flags = caller_flags;
        }
        report_and_end(stalled, running, flags);
    }
    return 0;
}

} // namespace

void watch_for_hangs(std::chrono::seconds limit, std::string (*running_case)(), std::string (*flags)()) {
    WatchLock lock;
    limit_ms = static_cast<ULONGLONG>(std::chrono::milliseconds(limit).count());
    name_running_case = running_case;
    caller_flags = flags;
    // Work that already runs gets the whole new limit, counted from now.
    last_progress = GetTickCount64();
    if(!watching) {
        if(watch_ended == nullptr) {
            // A manual-reset event, so once set it stays set. It is kept if the thread cannot
            // start, and the next call tries again with it.
            watch_ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        }
        HANDLE thread =
            watch_ended != nullptr ? CreateThread(nullptr, 0, watch_the_game, nullptr, 0, nullptr) : nullptr;
        if(thread != nullptr) {
            watch_thread = thread;
            watching = true;
        }
        else {
            std::fprintf(stderr, "the watch over a game that hangs could not start: error %lu\n", GetLastError());
        }
    }
}

void end_the_watch() noexcept {
    HANDLE thread = nullptr;
    {
        WatchLock lock;
        // Taking the handle out under the lock leaves it to one caller to wait and close; a second
        // call finds null and returns. The lock is released before the wait, because the watch's
        // thread needs it to finish a look and would otherwise never end.
        thread = std::exchange(watch_thread, nullptr);
    }
    if(thread == nullptr) {
        return;
    }
    SetEvent(watch_ended);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

WatchedWork::WatchedWork(std::string what) {
    // The test's hook runs outside the lock: it may take locks of its own.
    std::string (*namer)() = nullptr;
    {
        WatchLock lock;
        namer = name_running_case;
    }
    std::string running_case = namer != nullptr ? namer() : std::string();
    WatchLock lock;
    works.push_back({std::move(what), std::move(running_case)});
    // Stamped under the same lock as the push, so the watch cannot see the new work together with
    // an old time and count the idle stretch before it as a stall.
    last_progress = GetTickCount64();
}

WatchedWork::~WatchedWork() {
    WatchLock lock;
    // Removes the newest work, whichever object is destroyed, so works must end in the reverse
    // order of their beginning.
    works.pop_back();
    last_progress = GetTickCount64();
}

void note_progress() noexcept {
    last_progress = GetTickCount64();
}

} // namespace Standin
