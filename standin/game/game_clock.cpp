#include "game_clock.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace Standin {

namespace {

using Nanoseconds = std::chrono::nanoseconds;

// The runtime's steady clock, which every module of the process shares.
constexpr const wchar_t *runtime_module = L"libstdc++-6.dll";
constexpr const char *steady_clock_now = "_ZNSt6chrono3_V212steady_clock3nowEv";

// How long a slow read on another thread waits for a clock that does not move at all: long enough for a
// frame of the loading screen on a busy machine.
constexpr std::chrono::seconds clock_standing_still{120};

std::atomic<bool> moved_by_hand{false};
std::atomic<std::int64_t> hand_time_ns{0};
// With real time: the clock is the performance counter's time plus this.
std::atomic<std::int64_t> real_time_offset_ns{0};
std::atomic<std::int64_t> loading_frame_ns{Nanoseconds(default_loading_screen_frame_time).count()};
std::atomic<void (*)(GameClock::time_point)> moved_listener{nullptr};
DWORD main_thread = 0;

// Win32's own lock and condition: the standard library's timed waits read the steady clock, which
// stands still here.
SRWLOCK clock_lock = SRWLOCK_INIT;
CONDITION_VARIABLE clock_moved = CONDITION_VARIABLE_INIT;

struct ClockLock {
    ClockLock() { AcquireSRWLockExclusive(&clock_lock); }
    ~ClockLock() { ReleaseSRWLockExclusive(&clock_lock); }
    ClockLock(const ClockLock &) = delete;
    ClockLock &operator=(const ClockLock &) = delete;
};

std::int64_t performance_counter_ns() noexcept {
    static const std::int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // In two parts, so that the product does not overflow.
    return counter.QuadPart / frequency * 1'000'000'000 + counter.QuadPart % frequency * 1'000'000'000 / frequency;
}

std::int64_t game_time_ns() noexcept {
    return moved_by_hand.load() ? hand_time_ns.load() : performance_counter_ns() + real_time_offset_ns.load();
}

GameClock::time_point game_clock_now() noexcept {
    return GameClock::time_point(Nanoseconds(game_time_ns()));
}

/// The runtime's steady clock jumps to the game's clock from now on; it goes on from the time it stood at.
void redirect_the_runtimes_steady_clock() {
    HMODULE runtime = GetModuleHandleW(runtime_module);
    auto *entry =
        runtime != nullptr ? reinterpret_cast<std::uint8_t *>(GetProcAddress(runtime, steady_clock_now)) : nullptr;
    if(entry == nullptr) {
        throw std::runtime_error("the C++ runtime's steady clock is not in this process");
    }
    real_time_offset_ns = GameClock::now().time_since_epoch().count() - performance_counter_ns();
    // E9 rel32: a jump to the game's clock, which returns the time point as the runtime's function does.
    std::uint8_t jump[5] = {0xE9};
    const auto target = reinterpret_cast<std::intptr_t>(&game_clock_now);
    const auto distance = static_cast<std::int32_t>(target - reinterpret_cast<std::intptr_t>(entry + sizeof(jump)));
    std::memcpy(jump + 1, &distance, sizeof(distance));
    DWORD protection = 0;
    if(!VirtualProtect(entry, sizeof(jump), PAGE_EXECUTE_READWRITE, &protection)) {
        throw std::runtime_error("the C++ runtime's steady clock cannot be redirected");
    }
    std::memcpy(entry, jump, sizeof(jump));
    VirtualProtect(entry, sizeof(jump), protection, &protection);
    FlushInstructionCache(GetCurrentProcess(), entry, sizeof(jump));
}

/// Redirected once, as the game's image starts: no other thread can be reading the clock while its first
/// instruction is rewritten. Why it could not be, when it could not.
const std::string redirect_failure = [] {
    try {
        redirect_the_runtimes_steady_clock();
        return std::string();
    }
    catch(const std::exception &error) {
        return std::string(error.what());
    }
}();

void tell_moved(std::int64_t now_ns) {
    WakeAllConditionVariable(&clock_moved);
    if(auto listener = moved_listener.load()) {
        listener(GameClock::time_point(Nanoseconds(now_ns)));
    }
}

} // namespace

void set_manual_clock(bool manual) {
    if(manual && !redirect_failure.empty()) {
        throw std::runtime_error(redirect_failure);
    }
    {
        ClockLock lock;
        main_thread = GetCurrentThreadId();
        const std::int64_t now = game_time_ns();
        if(manual) {
            hand_time_ns = now;
        }
        else {
            real_time_offset_ns = now - performance_counter_ns();
        }
        moved_by_hand = manual;
    }
    if(!manual) {
        // Work that waits for the clock to be moved goes on with real time.
        WakeAllConditionVariable(&clock_moved);
    }
}

bool manual_clock() {
    return moved_by_hand.load();
}

void advance_clock(GameClock::duration duration) {
    if(!moved_by_hand.load() || duration <= GameClock::duration::zero()) {
        return;
    }
    std::int64_t now = 0;
    {
        ClockLock lock;
        now = hand_time_ns += std::chrono::duration_cast<Nanoseconds>(duration).count();
    }
    tell_moved(now);
}

void pass_game_time(GameClock::duration duration) {
    if(!moved_by_hand.load()) {
        Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(duration).count()));
        return;
    }
    if(GetCurrentThreadId() == main_thread) {
        advance_clock(duration);
        return;
    }
    std::int64_t end = 0;
    std::optional<Nanoseconds> sleep_for;
    {
        ClockLock lock;
        end = hand_time_ns.load() + std::chrono::duration_cast<Nanoseconds>(duration).count();
        std::int64_t seen = hand_time_ns.load();
        ULONGLONG still_since = GetTickCount64();
        while(moved_by_hand.load() && hand_time_ns.load() < end) {
            const auto waited = std::chrono::milliseconds(GetTickCount64() - still_since);
            if(waited >= clock_standing_still) {
                break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(clock_standing_still - waited);
            SleepConditionVariableSRW(&clock_moved, &clock_lock, static_cast<DWORD>(left.count()), 0);
            if(hand_time_ns.load() != seen) {
                seen = hand_time_ns.load();
                still_since = GetTickCount64();
            }
        }
        if(!moved_by_hand.load()) {
            // The clock runs with real time now, from where it stood when it was moved by hand last.
            sleep_for = Nanoseconds(std::max<std::int64_t>(end - hand_time_ns.load(), 0));
        }
        else if(hand_time_ns.load() >= end) {
            return;
        }
        else {
            hand_time_ns = end;
        }
    }
    if(sleep_for) {
        Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(*sleep_for).count()));
        return;
    }
    tell_moved(end);
}

void set_loading_screen_frame_time(GameClock::duration duration) {
    loading_frame_ns = std::chrono::duration_cast<Nanoseconds>(duration).count();
}

GameClock::duration loading_screen_frame_time() {
    return std::chrono::duration_cast<GameClock::duration>(Nanoseconds(loading_frame_ns.load()));
}

void on_clock_moved(void (*listener)(GameClock::time_point now)) {
    moved_listener = listener;
}

} // namespace Standin
