// Start-up and the engine core inside a stand-in game client: the test executable is the game, so the
// framework's start-up finds every signature in it and reaches the game's console, tick data and
// build text for real.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <vornelt/command.hpp>
#include <vornelt/engine/core.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/code_write.hpp>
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

// The linker sends start-up's calls of the on-screen text set-up and of the chat message event's installer
// here (see CMakeLists.txt): on this game's first ticks they fail. The subtitles' set-ups are counted.
namespace {
bool first_ticks_fail = false;
int text_hook_set_ups = 0;
int subtitles_set_ups = 0;
int chat_event_installs = 0;
} // namespace
extern "C" void __real__ZN7Vornelt16set_up_subtitlesEv();
extern "C" void __wrap__ZN7Vornelt16set_up_subtitlesEv() {
    ++subtitles_set_ups;
    __real__ZN7Vornelt16set_up_subtitlesEv();
}
extern "C" void __real__ZN7Vornelt16set_up_text_hookEv();
extern "C" void __wrap__ZN7Vornelt16set_up_text_hookEv() {
    ++text_hook_set_ups;
    if(first_ticks_fail) {
        throw std::runtime_error("text hook refused");
    }
    __real__ZN7Vornelt16set_up_text_hookEv();
}
extern "C" void __real__ZN7Vornelt5Event12EventHandlerINS0_27NetworkGameChatMessageEventEE4initEv();
extern "C" void __wrap__ZN7Vornelt5Event12EventHandlerINS0_27NetworkGameChatMessageEventEE4initEv() {
    ++chat_event_installs;
    if(first_ticks_fail) {
        throw std::runtime_error("chat hook refused");
    }
    __real__ZN7Vornelt5Event12EventHandlerINS0_27NetworkGameChatMessageEventEE4initEv();
}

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
            << R"({"commands": {"console_debug": "1"}})";
        std::ofstream(game_directory / "vornelt" / "vornelt.log") << "a line of the previous run\n";
        Standin::open_transcript((game_directory / "transcript.txt").c_str());
        // The game's image as the framework found it, before start-up hooked any of its places.
        const auto *image = reinterpret_cast<const std::byte *>(GetModuleHandleA(nullptr));
        const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(
            image + reinterpret_cast<const IMAGE_DOS_HEADER *>(image)->e_lfanew);
        image_before_start_up.assign(image, image + headers->OptionalHeader.SizeOfImage);
        initialize();
        echo_was_muted_after_start_up = logger.mute_ingame();
        search_with_a_missing_shared_row();
        // The first three ticks, with a failing first-tick set-up and a failing first-tick installer. (They
        // hook the game's Direct3D 9 calls, so that their rows no longer match: the search above comes first.)
        first_ticks_fail = true;
        for(int tick = 0; tick < 3; ++tick) {
            game_main_loop_tick();
        }
        first_ticks_fail = false;
    }

    /// The real shared table with "halo_path" made unfindable, searched in this game's own image as
    /// start-up found it (start-up hooks places whose rows then no longer match).
    static void search_with_a_missing_shared_row() {
        auto shared = Memory::shared_signature_table();
        std::vector<Memory::SignatureDefinition> broken(shared.begin(), shared.end());
        ASSERT_STREQ(broken[2].name, "halo_path");
        static const std::int16_t never[] = {0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 0xF1};
        broken[2].pattern = never;
        broken[2].length = std::size(never);
        side_with_a_missing_row =
            Memory::search_signature_tables(registry_with_a_missing_row, image_before_start_up.data(), broken,
                                            Memory::client_signature_table(), Memory::server_signature_table());
    }

    static inline Memory::SignatureRegistry registry_with_a_missing_row;
    static inline std::optional<int> side_with_a_missing_row;

    static std::size_t logged(const std::string &line) {
        const std::string text = log();
        std::size_t count = 0;
        for(auto at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) {
            ++count;
        }
        return count;
    }

    static std::string log() { return read_text_file(game_directory / "vornelt" / "vornelt.log"); }
    static std::string transcript() { return read_text_file(game_directory / "transcript.txt"); }

    static inline bool echo_was_muted_after_start_up = false;
    static inline std::vector<std::byte> image_before_start_up;
};

TEST_F(StartupGame, StartsAsTheClientAndLogsItsStepsInOrder) {
    EXPECT_EQ(get_vornelt_side(), 0);
    std::string text = log();
    EXPECT_EQ(text.find("a line of the previous run"), std::string::npos) << "the log file is not truncated";
    const char *in_order[] = {"loading client...",
                              "Setting up echo message command...",
                              "Setting up gamepad pause button...",
                              "Setting up HUD button prompts...",
                              "Setting up map data read warden...",
                              "Setting up extended limits...",
                              "Setting up sound subtitles...",
                              "Setting up tag data importing...",
                              "Setting up loading screen...",
                              "Setting up map textures preloading...",
                              "Initializing plugins...",
                              "initialized successfully!"};
    std::size_t position = 0;
    for(const char *line : in_order) {
        std::size_t found = text.find(line, position);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        position = found;
    }
    EXPECT_EQ(text.find("[Vornelt] \r\n"), std::string::npos) << "the empty line reached the file";
    EXPECT_EQ(text.find("not available"), std::string::npos) << text;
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
    // The line logged while the echo was on reached the game console too, as one line: the game's console
    // shows a line that ends in a line break without an empty line after it.
    EXPECT_NE(transcript().find("[Vornelt] console_debug: true\n"), std::string::npos) << transcript();
    EXPECT_EQ(transcript().find("[Vornelt] console_debug: true\n\n"), std::string::npos) << transcript();
}

TEST_F(StartupGame, SignatureLookupsGiveTheFirstRowOfAName) {
    // Rows 44 and 49 share the name and the pattern: the lookup gives row 44's signature.
    const auto *damage = Memory::get_signature("apply_damage_function");
    ASSERT_NE(damage, nullptr);
    EXPECT_EQ(reinterpret_cast<char *>(damage->data()), &apply_damage_location);
    const auto &registered = Memory::signature_registry().signatures;
    ASSERT_GT(registered.size(), 48U);
    ASSERT_EQ(registered[48].name(), "apply_damage_function");
    EXPECT_EQ(damage, &registered[43]);
    const auto *handler = Memory::get_signature("loading_screen_handler");
    const auto *render = Memory::get_signature("loading_screen_render_function");
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(render, nullptr);
    EXPECT_NE(handler, render);
    EXPECT_EQ(handler->data(), render->data());
}

TEST_F(StartupGame, AMissingSharedRowEndsItsTableWithTheRowsBeforeItRegistered) {
    const Memory::SignatureRegistry &registry = registry_with_a_missing_row;
    EXPECT_EQ(side_with_a_missing_row, std::nullopt);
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

TEST_F(StartupGame, AFirstTickSetUpThatThrowsIsReportedOnceAndNotTriedAgain) {
    EXPECT_EQ(text_hook_set_ups, 1);
    EXPECT_EQ(logged("ERROR [Vornelt] A listener of the tick event failed: text hook refused"), 1U) << log();
    EXPECT_EQ(subtitles_set_ups, 0) << "the set-ups after it did not run";
}

TEST_F(StartupGame, AFirstTickInstallerThatThrowsIsReportedAndItsEventStaysOff) {
    // The failing set-up above ended the "before" dispatch of the first tick; the deferred installer ran
    // at its "after", once.
    EXPECT_EQ(chat_event_installs, 1);
    EXPECT_EQ(logged("ERROR [Vornelt] chat hook refused"), 1U) << log();
    EXPECT_EQ(logged("network game chat message event: not available"), 0U);
    // The installers of the same tick that did not fail hooked their calls.
    for(const char *site : {"d3d9_call_begin_scene", "d3d9_call_end_scene", "d3d9_call_reset"}) {
        const auto *signature = Memory::get_signature(site);
        ASSERT_NE(signature, nullptr) << site;
        EXPECT_TRUE(Memory::already_hooked(signature->data())) << site;
    }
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
