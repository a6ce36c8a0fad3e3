#include <cstdio>
#include <iostream>

#include <windows.h>

#include <gtest/gtest.h>

#include "crash/crash_report.hpp"

int main(int argc, char **argv) {
    // A test that crashes is a quick red: the process ends at once, saying where it crashed.
    Standin::end_crashes_with_a_report([](const std::string &description) {
        std::fprintf(stderr, "crash: %s\n", description.c_str());
        std::fflush(stderr);
    });
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The verdict and the XML report are written by now. The process ends without its libraries' detach:
    // Wine's Direct3D over the software renderer now and then corrupts its own (Linux-side) heap while it
    // tears down a device after the test's threads, and glibc then aborts a run whose tests all passed.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // A test executable that is a stand-in game writes how often it entered the framework at each stack
    // alignment, as the stand-in does at its end (standin/game/entries.hpp).
    if(auto write_entry_counts = reinterpret_cast<void (*)()>(
           reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(nullptr), "standin_write_entry_counts")))) {
        write_entry_counts();
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
