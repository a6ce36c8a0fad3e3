// The stand-in's game clock: the runtime's steady clock reads it from the process's start on, moved by
// hand it stands still but for what it is moved by, and work on another thread that waits for it goes on
// once it runs with real time again.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "game/game_clock.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs first: nothing has asked for the clock to be moved by hand yet.
TEST(GameClock, TheRuntimesSteadyClockReadsTheGameClockFromTheStart) {
    HMODULE runtime = GetModuleHandleW(L"libstdc++-6.dll");
    ASSERT_NE(runtime, nullptr);
    const auto *entry =
        reinterpret_cast<const std::uint8_t *>(GetProcAddress(runtime, "_ZNSt6chrono3_V212steady_clock3nowEv"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry[0], 0xE9) << "the runtime's function jumps to the game's clock";

    // Running with real time, it moves on with it.
    const Clock::time_point start = Clock::now();
    Sleep(20);
    EXPECT_GE(Clock::now() - start, 15ms);
}

TEST(GameClock, MovedByHandItStandsStillButForWhatItIsMovedBy) {
    Standin::set_manual_clock(true);
    const Clock::time_point start = Clock::now();
    Sleep(20);
    EXPECT_EQ(Clock::now(), start);
    Standin::advance_clock(5ms);
    EXPECT_EQ(Clock::now(), start + 5ms);
    Standin::set_manual_clock(false);
    EXPECT_GE(Clock::now(), start + 5ms) << "with real time again it goes on from where it stood";
}

DWORD WINAPI pass_a_slow_read(void *) {
    Standin::pass_game_time(100ms);
    return 0;
}

// A slow read on another thread (the framework's loading worker) waits for the game's main thread to move
// the clock; once the clock runs with real time again, it sleeps for the rest of its time and is done,
// long before the two minutes for which a clock that does not move at all is waited for.
TEST(GameClock, WorkWaitingForTheClockGoesOnOnceItRunsWithRealTime) {
    Standin::set_manual_clock(true);
    HANDLE reader = CreateThread(nullptr, 0, pass_a_slow_read, nullptr, 0, nullptr);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(WaitForSingleObject(reader, 200), static_cast<DWORD>(WAIT_TIMEOUT)) << "the clock stands still";
    Standin::set_manual_clock(false);
    EXPECT_EQ(WaitForSingleObject(reader, 60000), WAIT_OBJECT_0);
    CloseHandle(reader);
}

} // namespace
