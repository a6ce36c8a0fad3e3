// The scenario commands of the network game and the widgets in both builds of the stand-in game:
// hosting, joining and leaving a game, remote players in slots; a widget tree opened from the map's
// "DeLa" definitions and printed, and the game's own pause menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin_runner.hpp"

using namespace VorneltTest;

namespace {

/// Checks that the lines come in this order in the transcript.
void expect_in_order(const StandinRun &run, const std::vector<std::string> &lines) {
    // The position moves behind each match, so a line listed twice, such as "widget tree:", must
    // also occur twice. Other lines may stand between.
    std::size_t at = 0;
    for(const auto &line : lines) {
        // The added line break fixes the end of the line: "server slot 3: player 7" does not match
        // a line that goes on with "player 70". The beginning is not fixed.
        std::size_t found = run.transcript.find(line + "\n", at);
        // A failure here leaves this helper alone; the calling test goes on with its next
        // statement.
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.transcript;
        at = found + line.size();
    }
}

} // namespace

// The parameter is the side to run, so each test below runs once as client and once as dedicated
// server.
class UserInterfaceScenario : public testing::TestWithParam<Side> {};

// Both sides get the same script and differ in one line: the client joins the game, while the
// dedicated server refuses and goes on to the remaining commands.
TEST_P(UserInterfaceScenario, NetworkGamesAndRemotePlayers) {
    auto run = run_standin({.side = GetParam(),
                            .script = "host\n"
                                      "add_player 2 alice\n"
                                      "server_slot 3 7\n"
                                      "server_slot 3 none\n"
                                      "join\n"
                                      "leave\n"
                                      "game_type 3 team\n"
                                      "quit\n"});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    const bool client = GetParam() == Side::client;
    // Slot 2 shows player 0 from add_player. Slot 3 is first set to 7 and then to none, which is
    // printed as 255. The game_type command has no line in this list.
    expect_in_order(run,
                    {
                        "network game hosted",
                        "player 0xEC700000 \"alice\" spawned with object 0xFFFFFFFF",
                        "server slot 2: player 0",
                        "server slot 3: player 7",
                        "server slot 3: player 255",
                        client ? "network game joined" : "network game not joined: a dedicated server joins no game",
                        "network game left",
                        "game quit",
                    });
}

TEST_P(UserInterfaceScenario, AWidgetTreeFromTheMapsDefinitions) {
    // The tree is printed three times: with no widget open, after the main menu is opened, and
    // after the pause menu command. The unknown widget in between must be refused without ending
    // the run.
    auto run = run_standin({.side = GetParam(),
                            .script = "widgets\n"
                                      "map ui_test\n"
                                      "open_widget ui\\shell\\main_menu\\main_menu\n"
                                      "widgets\n"
                                      "open_widget ui\\shell\\nothing\n"
                                      "pause_menu\n"
                                      "widgets\n"
                                      "quit\n",
                            .maps = {"ui_test"}});
    EXPECT_EQ(run.exit_code, 0) << run.transcript;
    // Two more spaces of indent mean one level deeper. The focus is marked per parent, not once
    // for the tree: the button inside quit is focused although quit itself is not. The last
    // "widget tree:" is the heading of the pause menu, whose content is compared below.
    expect_in_order(run, {
                             "widget tree: no widget open",
                             "map ui_test loaded: 18 tags",
                             "widget ui\\shell\\main_menu\\main_menu opened",
                             "widget tree:",
                             "  ui\\shell\\main_menu\\main_menu: type 0 at 20, 10, bitmap 0",
                             "    ui\\shell\\main_menu\\buttons: type 3 at 20, 40, focused, bitmap 0",
                             "      ui\\shell\\main_menu\\button: type 1 at 0, 0, focused, bitmap 0",
                             "      ui\\shell\\main_menu\\button: type 1 at 0, 30, bitmap 0",
                             "      ui\\shell\\main_menu\\quit: type 1 at 0, 60, bitmap 0",
                             "        ui\\shell\\main_menu\\button: type 1 at 0, 0, focused, bitmap 0",
                             "    ui\\shell\\main_menu\\logo: type 1 at 5, 5, bitmap 0",
                             "      ui\\shell\\main_menu\\button: type 1 at 2, 2, focused, bitmap 0",
                             "widget ui\\shell\\nothing not opened: no such definition",
                             "widget tree:",
                         });
    // No widget open: the game opens its pause menu, the multiplayer one on the dedicated server.
    const std::vector<std::string> solo_menu = {
        "  ui\\shell\\solo_game\\pause_menu\\pause_menu: type 3 at 50, 100, bitmap 0",
        "    ui\\shell\\main_menu\\button: type 1 at 0, 0, focused, bitmap 0",
        "    ui\\shell\\main_menu\\button: type 1 at 0, 30, bitmap 0",
        "game quit",
    };
    const std::vector<std::string> multiplayer_menu = {
        "  ui\\shell\\multiplayer_game\\pause_menu\\pause_menu: type 0 at 50, 100, bitmap 0",
        "    ui\\shell\\main_menu\\quit: type 1 at 0, 0, focused, bitmap 0",
        "      ui\\shell\\main_menu\\button: type 1 at 0, 0, focused, bitmap 0",
        "game quit",
    };
    // The refusal directly followed by the heading occurs at the third print, which tells it from
    // the earlier trees.
    const std::string pause = "widget ui\\shell\\nothing not opened: no such definition\nwidget tree:\n";
    const std::string after = run.transcript.substr(run.transcript.find(pause) + pause.size());
    std::string expected;
    // The lines are joined into one text up to "game quit", so that an extra widget fails the
    // comparison, which the ordered search above would let pass.
    for(const std::string &line : GetParam() == Side::client ? solo_menu : multiplayer_menu) {
        expected += line + "\n";
    }
    EXPECT_EQ(after.substr(0, expected.size()), expected) << run.transcript;
}

// The side's name becomes the end of the test's name, so a failure shows which build it came from.
INSTANTIATE_TEST_SUITE_P(BothSides, UserInterfaceScenario, testing::ValuesIn(both_sides),
                         [](const auto &info) { return std::string(side_name(info.param)); });
