#include <cstdio>
#include <iostream>

#include <windows.h>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The verdict and the XML report are written by now. The process ends without its libraries' detach:
    // Wine's Direct3D over the software renderer now and then corrupts its own (Linux-side) heap while it
    // tears down a device after the test's threads, and glibc then aborts a run whose tests all passed.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
    return result;
}
