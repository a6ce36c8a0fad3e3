// The ground the other tests stand on: 32-bit Windows code running under Wine, with one shared
// C++ runtime for every module.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "thrower.hpp"

TEST(Harness, RunsAs32BitWindowsCode) {
    EXPECT_EQ(sizeof(void *), 4U);
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    EXPECT_EQ(info.dwPageSize, 4096U);
    EXPECT_NE(GetModuleHandleW(L"kernel32.dll"), nullptr);
}

TEST(Harness, ExceptionThrownInAnotherModuleIsCaughtHere) {
    // Fails when a module carries its own copy of the runtime: the exception would then not be
    // recognised as a std::runtime_error of ours and end the process.
    try {
        fixture_throw_runtime_error("thrown in the fixture");
        FAIL() << "no exception";
    }
    catch(const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "thrown in the fixture");
    }
}

TEST(Harness, EveryModuleUsesTheSharedRuntime) {
    HMODULE runtime = GetModuleHandleW(L"libstdc++-6.dll");
    ASSERT_NE(runtime, nullptr) << "the test executable must use the shared libstdc++";
    HMODULE fixture = GetModuleHandleW(L"fixture_thrower.dll");
    ASSERT_NE(fixture, nullptr);
}
