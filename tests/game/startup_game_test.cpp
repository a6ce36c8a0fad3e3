// Start-up and the engine core inside a stand-in game client: the test executable is the game, so the
// framework's start-up finds every signature in it and reaches the game's console, tick data and
// build text for real.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <vornelt/command.hpp>
#include <vornelt/engine/core.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/signature.hpp>
#include <vornelt/module.hpp>
#include <vornelt/side.hpp>

#include "core/initialize.hpp"
#include "memory/signature_registry.hpp"
#include "memory/signature_table.hpp"
#include "game/game.hpp"
#include "standin_runner.hpp"
#include "transcript.hpp"

// Locations that the stand-in marks for its signature rows.
extern "C" char apply_damage_location asm("signature.apply_damage_function");

namespace {

namespace fs = std::filesystem;
using namespace Vornelt;
using VorneltTest::read_text_file;

const fs::path game_directory = VORNELT_TEST_GAME_DIRECTORY;

class StartupGame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        fs::remove_all(game_directory);
        fs::create_directories(game_directory / "vornelt" / "config");
        // A previous run left the in-game echo on: it must not be replayed.
        std::ofstream(game_directory / "vornelt" / "config" / "settings.json")
            << R"({"commands": {"console_debug": ["1"]}})";
        std::ofstream(game_directory / "vornelt" / "vornelt.log") << "a line of the previous run\n";
        Standin::open_transcript((game_directory / "transcript.txt").c_str());
        initialize();
        echo_was_muted_after_start_up = logger.mute_ingame();
    }

    static std::string log() { return read_text_file(game_directory / "vornelt" / "vornelt.log"); }
    static std::string transcript() { return read_text_file(game_directory / "transcript.txt"); }

    static inline bool echo_was_muted_after_start_up = false;
};

TEST_F(StartupGame, StartsAsTheClientAndLogsItsStepsInOrder) {
    EXPECT_EQ(get_vornelt_side(), 0);
    std::string text = log();
    EXPECT_EQ(text.find("a line of the previous run"), std::string::npos) << "the log file is not truncated";
    const char *in_order[] = {"loading client...",
                              "HUD hold-for-action message event: not available",
                              "echo message command: not available",
                              "gamepad pause button: not available",
                              "HUD button prompts: not available",
                              "map data read warden: not available",
                              "extended limits: not available",
                              "sound subtitles: not available",
                              "tag data importing: not available",
                              "loading screen: not available",
                              "map textures preloading: not available",
                              "Initializing plugins...",
                              "initialized successfully!"};
    std::size_t position = 0;
    for(const char *line : in_order) {
        std::size_t found = text.find(line, position);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        position = found;
    }
    EXPECT_EQ(text.find("[Vornelt] \r\n"), std::string::npos) << "the empty line reached the file";
}

TEST_F(StartupGame, SavedConsoleEchoIsNotReplayed) {
    EXPECT_TRUE(echo_was_muted_after_start_up);
}

TEST_F(StartupGame, ConsoleDebugSwitchesTheEcho) {
    struct Case {
        const char *line;
        CommandResult result;
        bool muted_after;
    };
    const Case cases[] = {
        {"vornelt_console_debug 1", COMMAND_RESULT_SUCCESS, false},
        {"vornelt_console_debug TRUE", COMMAND_RESULT_SUCCESS, true},
        {"vornelt_console_debug true", COMMAND_RESULT_SUCCESS, false},
        {"vornelt_console_debug 0", COMMAND_RESULT_SUCCESS, true},
        {"vornelt_console_debug 1", COMMAND_RESULT_SUCCESS, false},
        {"vornelt_console_debug yes", COMMAND_RESULT_SUCCESS, true},
        {"vornelt_console_debug 1 2", COMMAND_RESULT_TOO_MANY_ARGUMENTS, true},
    };
    for(const auto &c : cases) {
        EXPECT_EQ(Command::execute_command_impl(get_vornelt_module(), c.line), c.result) << c.line;
        EXPECT_EQ(logger.mute_ingame(), c.muted_after) << c.line;
    }
    Command::execute_command_impl(get_vornelt_module(), "vornelt_console_debug");
    Command::execute_command_impl(get_vornelt_module(), "vornelt_console_debug true");
    Command::execute_command_impl(get_vornelt_module(), "vornelt_console_debug");
    logger.mute_ingame(true);
    std::string text = log();
    auto off = text.find("console_debug: false");
    auto on = text.find("console_debug: true");
    ASSERT_NE(off, std::string::npos) << text;
    ASSERT_NE(on, std::string::npos) << text;
    EXPECT_LT(off, on);
    // The line logged while the echo was on reached the game console too.
    EXPECT_NE(transcript().find("[Vornelt] console_debug: true"), std::string::npos) << transcript();
}

TEST_F(StartupGame, SignatureLookupsGiveTheFirstRowOfAName) {
    const auto *damage = Memory::get_signature("apply_damage_function");
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(reinterpret_cast<char *>(damage->data()), &apply_damage_location);
    const auto *handler = Memory::get_signature("loading_screen_handler");
    const auto *render = Memory::get_signature("loading_screen_render_function");
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(render, nullptr);
    EXPECT_NE(handler, render);
    EXPECT_EQ(handler->data(), render->data());
}

TEST_F(StartupGame, AMissingSharedRowEndsItsTableWithTheRowsBeforeItRegistered) {
    // The real shared table with "halo_path" made unfindable, searched in this game's own image.
    auto shared = Memory::shared_signature_table();
    std::vector<Memory::SignatureDefinition> broken(shared.begin(), shared.end());
    ASSERT_STREQ(broken[2].name, "halo_path");
    const std::int16_t never[] = {0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 0xF1};
    broken[2].pattern = never;
    broken[2].length = std::size(never);
    Memory::SignatureRegistry registry;
    auto side =
        Memory::search_signature_tables(registry, reinterpret_cast<const std::byte *>(GetModuleHandleA(nullptr)),
                                        broken, Memory::client_signature_table(), Memory::server_signature_table());
    EXPECT_EQ(side, std::nullopt);
    ASSERT_GE(registry.signatures.size(), 2U);
    EXPECT_EQ(registry.signatures[0].name(), "console_out");
    EXPECT_EQ(registry.signatures[1].name(), "engine_type");
    EXPECT_EQ(registry.signatures.size(), 2U + 45U)
        << "the shared table stops at halo_path, the client table completes";
    EXPECT_EQ(registry.missing_signatures.front(), "halo_path");
}

TEST_F(StartupGame, ConsolePrintReachesTheGameConsoleInItsColour) {
    Engine::console_print("100% %s printed as it is", Engine::ColorARGB{1.0F, 0.5F, 0.25F, 0.0F});
    Engine::console_printf(Engine::ColorARGB{0.5F, 1.0F, 1.0F, 1.0F}, "%s|", std::string(300, 'x').c_str());
    std::string text = transcript();
    EXPECT_NE(text.find("console a=1.00 r=0.50 g=0.25 b=0.00: 100% %s printed as it is\n"), std::string::npos) << text;
    EXPECT_NE(text.find("console a=0.50 r=1.00 g=1.00 b=1.00: " + std::string(255, 'x') + "\n"), std::string::npos)
        << "console_printf keeps the first 255 characters";
}

TEST_F(StartupGame, TickCountFollowsTheGame) {
    std::uint32_t before = Engine::get_tick_count();
    EXPECT_EQ(before, Standin::game_tick_count());
    game_main_loop_tick();
    game_main_loop_tick();
    EXPECT_EQ(Engine::get_tick_count(), before + 2);
}

TEST_F(StartupGame, EngineEditionComesFromTheBuildText) {
    struct Case {
        const char *text;
        const char *error;
    };
    for(const auto &c : {Case{"halo", "Unknown engine edition halo"}, Case{"halomx", "Unknown engine edition halomx"},
                         Case{"", "Unknown engine edition "}}) {
        std::strcpy(game_build_text, c.text);
        try {
            Engine::get_engine_edition();
            ADD_FAILURE() << "no error for \"" << c.text << "\"";
        }
        catch(const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), c.error);
        }
    }
    std::strcpy(game_build_text, "halom");
    EXPECT_EQ(Engine::get_engine_edition(), Engine::ENGINE_TYPE_CUSTOM_EDITION);
    std::strcpy(game_build_text, "halor");
    EXPECT_EQ(Engine::get_engine_edition(), Engine::ENGINE_TYPE_CUSTOM_EDITION) << "the edition is read once";
}

// A fresh process for each edition, since the first answer is kept.
void exit_with_engine_edition(const char *build_text) {
    std::strcpy(game_build_text, build_text);
    Memory::find_signatures();
    std::exit(100 + Engine::get_engine_edition());
}

TEST(EngineEditionDeathTest, EachBuildTextGivesItsEdition) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit_with_engine_edition("halom"), testing::ExitedWithCode(100), "");
    EXPECT_EXIT(exit_with_engine_edition("halor"), testing::ExitedWithCode(101), "");
    EXPECT_EXIT(exit_with_engine_edition("halod"), testing::ExitedWithCode(102), "");
}

} // namespace
