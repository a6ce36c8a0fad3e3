// Printing to the game console: the text as given, printf-style output cut to 255 characters, and the sink
// that start-up connects to the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vornelt/engine/core.hpp>

#include "engine/console_sink.hpp"
#include "engine/game_console.hpp"

using namespace Vornelt::Engine;

namespace {

// Checks console printing by standing in as the receiver and reading back what arrives.
// set_console_sink exchanges the connected function and returns the one before it, so the fixture
// connects record for the length of a test and then puts the earlier sink back. Lines printed in
// between end up in the shared list printed, which is emptied before each test so that its size
// counts that test's lines alone.
struct Printed {
    std::string text;
    ColorARGB color;
};
std::vector<Printed> printed;

void record(const std::string &text, const ColorARGB &color) noexcept {
    printed.push_back({text, color});
}

class ConsolePrint : public testing::Test {
protected:
    void SetUp() override {
        printed.clear();
        previous_ = set_console_sink(record);
    }
    void TearDown() override { set_console_sink(previous_); }

    ConsoleSink previous_ = nullptr;
};

} // namespace

TEST_F(ConsolePrint, TextIsPrintedLiterallyInItsColour) {
    // The per cent signs must arrive untouched: taken as a format, %s would fetch an argument that
    // was not passed.
    console_print("100% sure: %s %d %n", {0.5F, 1.0F, 0.25F, 0.125F});
    ASSERT_EQ(printed.size(), 1U);
    EXPECT_EQ(printed[0].text, "100% sure: %s %d %n");
    EXPECT_EQ(printed[0].color.alpha, 0.5F);
    EXPECT_EQ(printed[0].color.red, 1.0F);
    EXPECT_EQ(printed[0].color.green, 0.25F);
    EXPECT_EQ(printed[0].color.blue, 0.125F);
}

TEST_F(ConsolePrint, FormattedOutputIsCutTo255Characters) {
    const ColorARGB white{1.0F, 1.0F, 1.0F, 1.0F};
    std::string long_text(300, 'y');
    console_printf(white, "%s", long_text.c_str());
    console_printf(white, "Vornelt version %s", "1.1.0-rc.1");
    console_printf(white, "plain");
    ASSERT_EQ(printed.size(), 3U);
    EXPECT_EQ(printed[0].text, std::string(255, 'y'));
    EXPECT_EQ(printed[1].text, "Vornelt version 1.1.0-rc.1");
    EXPECT_EQ(printed[2].text, "plain");
}

TEST_F(ConsolePrint, WithoutASinkLinesGoNowhere) {
    // The exchange returns record here and null below, which shows that no sink was connected
    // while the line was printed; the empty list then shows that it was not kept for the next
    // sink.
    EXPECT_EQ(set_console_sink(nullptr), record);
    console_print("dropped", {1.0F, 1.0F, 1.0F, 1.0F});
    EXPECT_EQ(set_console_sink(record), nullptr);
    EXPECT_TRUE(printed.empty());
}

TEST(GameCallStub, ReturnsWithoutCallingWhenItsSignatureIsAbsent) {
    // No signature was searched in this process: the stub must not call through a null target.
    const Vornelt::Engine::ColorARGB color{1.0F, 1.0F, 1.0F, 1.0F};
    console_print_asm(&color, "never printed");
    // Calls again so that the path after the first look-up runs too; the test passes by returning
    // from both.
    console_print_asm(&color, "the absent target is looked up once");
    SUCCEED();
}
