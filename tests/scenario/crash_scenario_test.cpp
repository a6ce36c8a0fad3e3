// A crash in the game ends the run at once: the game (or a test executable) that crashes ends with the
// exception's code, after a line that names the faulting module, and nothing waits for a debugger.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "child_process.hpp"
#include "standin_runner.hpp"

using namespace VorneltTest;
namespace fs = std::filesystem;

namespace {

constexpr int access_violation = static_cast<int>(EXCEPTION_ACCESS_VIOLATION);

class ACrash : public testing::TestWithParam<Side> {};

// A DLL plugin's command writes through a null pointer: the game ends there, with what it did before.
TEST_P(ACrash, InADllPluginEndsTheGameAtOnceNamingTheModule) {
    const fs::path game = fresh_test_directory(std::string("_") + side_name(GetParam()));
    fs::create_directories(game / "vornelt" / "plugins");
    fs::copy_file(binary_directory() / "fixture_crasher.dll", game / "vornelt" / "plugins" / "fixture_crasher.dll");
    const StandinRun run = run_standin({.side = GetParam(),
                                        .script = "tick\nconsole echo before the crash\nconsole crasher_crash\n"
                                                  "console echo after the crash\ntick\nquit\n",
                                        .game_directory = game,
                                        .keep_game_directory = true});
    EXPECT_EQ(run.exit_code, access_violation) << run.transcript;
    const auto crashes = run.transcript_lines_with("crash: ");
    ASSERT_EQ(crashes.size(), 1U) << run.transcript;
    EXPECT_TRUE(crashes[0].starts_with("crash: page fault on write access to 0x00000000 at 0x")) << crashes[0];
    EXPECT_NE(crashes[0].find(" in fixture_crasher.dll+0x"), std::string::npos) << crashes[0];
    EXPECT_NE(run.standard_output.find(crashes[0]), std::string::npos) << run.standard_output;
    EXPECT_TRUE(run.transcript_has("before the crash"));
    EXPECT_FALSE(run.transcript_has("after the crash"));
    EXPECT_FALSE(run.transcript_has("game tick 2"));
}

INSTANTIATE_TEST_SUITE_P(Sides, ACrash, testing::ValuesIn(both_sides),
                         [](const testing::TestParamInfo<Side> &info) { return std::string(side_name(info.param)); });

// A program that reports nothing itself ends with the exception's code too: Wine starts no debugger,
// which would wait on the display.
TEST(ACrashWithoutAReport, EndsTheProgramAtOnce) {
    const fs::path directory = fresh_test_directory();
    EXPECT_EQ(ChildProcess(binary_directory() / "fixture_crashing_program.exe", {}, directory, directory / "output.txt")
                  .wait(),
              access_violation);
}

void write_through_a_null_pointer() {
    *static_cast<volatile int *>(nullptr) = 1;
}

// A test executable that crashes is a quick red that says where it crashed.
TEST(ACrashInATest, EndsItsProcessWithAReport) {
    EXPECT_EXIT(write_through_a_null_pointer(), testing::ExitedWithCode(access_violation),
                "crash: page fault on write access to 0x00000000 at 0x\\w+ in crash_scenario_test\\.exe\\+0x\\w+");
}

} // namespace
