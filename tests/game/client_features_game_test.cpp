// The client features inside a stand-in client that has loaded the map "features": the region
// permutation reader's larger frame, the HUD button icons as they animate, move the message on and fail
// to draw, their cache across map loads, the subtitles of sounds, and reads of map data into a valid
// buffer. The stand-in scenario test shows the rest as a player sees it.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <vornelt/engine/types.hpp>
#include <vornelt/events.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/signature.hpp>
#include <vornelt/module.hpp>

#include "features/features.hpp"
#include "memory/signature_registry.hpp"
#include "memory/signature_table.hpp"

#include "added_subtitles.hpp"
#include "game/game_clock.hpp"
#include "game/hold_message.hpp"
#include "game/sounds.hpp"
#include "game/tags.hpp"
#include "game_test_support.hpp"
#include "hold_message_lines.hpp"

extern "C" {
// The game's region permutation reader as C++ calls it, and the size of its locals at its last call.
std::uint32_t game_read_region_permutations(const void *regions, std::uint32_t region_index);
extern std::uint32_t game_region_permutation_read[3];
extern std::uint32_t game_region_permutation_locals;
extern std::uint8_t
    region_permutation_reader[] asm("signature.read_region_permutation_function_reserve_local_vars_space");
extern std::uint8_t
    region_permutation_release[] asm("signature.read_region_permutation_function_free_local_vars_space");
}

namespace {

using namespace Vornelt;
using namespace VorneltTest;
using namespace std::chrono_literals;

// A model of three regions (flags, permutation count, permutations), as the reader reads them.
struct ModelRegion {
    std::uint32_t flags;
    std::uint32_t permutation_count;
    const void *permutations;
};

struct RegionRead {
    std::uint32_t found;
    std::uint32_t region_offset;
    std::uint32_t count;
    std::uint32_t locals;

    bool operator==(const RegionRead &) const = default;
};

std::vector<RegionRead> read_regions() {
    static const std::byte permutations[88] = {};
    const ModelRegion regions[] = {{0, 2, permutations}, {0, 0, nullptr}, {7, 5, permutations}};
    std::vector<RegionRead> reads;
    for(std::uint32_t index = 0; index < 3; index++) {
        const std::uint32_t found = game_read_region_permutations(regions, index);
        reads.push_back(
            {found,
             game_region_permutation_read[0] - static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(regions)),
             game_region_permutation_read[1], game_region_permutation_locals});
    }
    return reads;
}

constexpr const char *gamepad_profile = R"({"icons": {"button_0": 0, "button_1": 1, "button_8": 5}})";

class ClientFeatures : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The icons' sprites change with the game's clock, which the tests move by hand.
        Standin::set_manual_clock(true);
        regions_before_start_up = read_regions();
        start_framework_in_game_with_maps(
            {"features", "features_other_icons", "beavercreek"}, R"({"gamepad": "pad"})",
            [] { write_framework_file(game_directory, "config/gamepad/pad.json", gamepad_profile); });
        game_main_loop_tick();
        ASSERT_TRUE(Standin::game_start_map("features"));
    }

    static void TearDownTestSuite() { Standin::set_manual_clock(false); }

    void SetUp() override { new_transcript_lines(); }

    /// The HUD's lines for the message of a gamepad button.
    static std::vector<std::string> hold_gamepad_button(std::uint16_t button) {
        new_transcript_lines();
        Standin::show_hold_for_action_message(Engine::INPUT_DEVICE_GAMEPAD, button);
        return new_transcript_lines();
    }

    /// The sprite drawn for the message of a gamepad button ("0.0000 0.2500 0.0000 0.5000"), or what the
    /// HUD printed instead.
    static std::string sprite_for(std::uint16_t button) { return button_shown(hold_gamepad_button(button)); }

    static inline std::vector<RegionRead> regions_before_start_up;
};

constexpr const char *a_button_sprites[] = {"0.0000 0.2500 0.0000 0.5000", "0.2500 0.5000 0.0000 0.5000",
                                            "0.5000 0.7500 0.0000 0.5000", "0.7500 1.0000 0.0000 0.5000"};
constexpr const char *trigger_sprite = "0.0000 0.5000 0.5000 1.0000";

TEST_F(ClientFeatures, TheRegionPermutationReaderHasALargerFrameAndReadsTheSameParameter) {
    const std::vector<RegionRead> expected_before = {{1, 0, 2, 0x4C}, {0, 12, 0, 0x4C}, {1, 24, 5, 0x4C}};
    EXPECT_EQ(regions_before_start_up, expected_before);
    const std::vector<RegionRead> expected_after = {{1, 0, 2, 0x8C}, {0, 12, 0, 0x8C}, {1, 24, 5, 0x8C}};
    EXPECT_EQ(read_regions(), expected_after);
    EXPECT_EQ(occurrences(game_log(), "Failed to find signatures for expanding region permutation limit"), 0U);
}

TEST_F(ClientFeatures, AnIconRunsThroughItsSpritesInASecondAndStartsAgainAfterAPause) {
    ASSERT_TRUE(Standin::game_start_map("features")); // a fresh cache: the sprite's clock starts now
    // Four sprites: each is shown until more than 250 whole milliseconds have passed since it came.
    EXPECT_EQ(sprite_for(0), a_button_sprites[0]);
    Standin::advance_clock(250ms);
    EXPECT_EQ(sprite_for(0), a_button_sprites[0]) << "a quarter of a second has not passed";
    Standin::advance_clock(1ms);
    EXPECT_EQ(sprite_for(0), a_button_sprites[1]);
    EXPECT_EQ(sprite_for(0), a_button_sprites[1]);
    Standin::advance_clock(300ms);
    EXPECT_EQ(sprite_for(0), a_button_sprites[2]);
    // Shown again after 1,000,999,999 ns it goes on; after a nanosecond more it starts again.
    Standin::advance_clock(1'000'999'999ns);
    EXPECT_EQ(sprite_for(0), a_button_sprites[3]);
    Standin::advance_clock(1'001ms);
    EXPECT_EQ(sprite_for(0), a_button_sprites[0]) << "not shown for over a second";
    // A sequence of one sprite always shows it.
    EXPECT_EQ(sprite_for(1), trigger_sprite);
    Standin::advance_clock(1100ms);
    EXPECT_EQ(sprite_for(1), trigger_sprite);
}

TEST_F(ClientFeatures, TheMessageGoesOnAfterTheIcon) {
    struct Seen {
        std::int16_t x = 0, y = 0;
        bool cancelled = false;
    } seen;
    ScopedListener<Event::HudHoldForActionMessageEvent> after_the_feature(
        [&](Event::HudHoldForActionMessageEvent &event) {
            if(event.time == Event::EVENT_TIME_BEFORE &&
               event.args.slice == Event::HudHoldForActionMessageSlice::button_name) {
                seen = {event.args.offset.x, event.args.offset.y, event.cancelled};
            }
        },
        Event::EVENT_PRIORITY_LOWEST);
    const std::vector<std::string> lines = hold_gamepad_button(1);
    // The trigger's sprite is 32 by 32 pixels: drawn three quarters of its height lower, in its own colour,
    // and the message goes on 32 pixels further right, without the button's name.
    ASSERT_EQ(lines.size(), 1U) << testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("at 100, 424, colour 0xFF203040"), std::string::npos) << lines[0];
    EXPECT_EQ(seen.x, Standin::hold_message_x + 32);
    EXPECT_EQ(seen.y, Standin::hold_message_y);
    EXPECT_TRUE(seen.cancelled);
}

TEST_F(ClientFeatures, AnIconThatFailsToDrawGivesWayToTheButtonsName) {
    ASSERT_TRUE(Standin::game_start_map("features"));
    EXPECT_EQ(sprite_for(8), "0.0000 0.5000 0.0000 0.5000");
    Standin::advance_clock(600ms);
    const std::string before = game_log();
    // Its second sprite names a bitmap that the tag lacks: the message is printed as the game has it.
    EXPECT_EQ(sprite_for(8), "hud button name: \"Hold Gamepad button 8 to pick up\" at (100, 400), colour 0xFFFFC000");
    EXPECT_EQ(occurrences(game_log().substr(before.size()),
                          "ERROR [Vornelt] Failed to draw the HUD button prompt icon: Invalid bitmap index in sprite"),
              1U)
        << game_log();
    game_main_loop_tick();
}

TEST_F(ClientFeatures, EveryMapLoadResolvesTheIconsAgain) {
    ASSERT_TRUE(Standin::game_start_map("features"));
    EXPECT_EQ(sprite_for(0), a_button_sprites[0]);
    Standin::advance_clock(300ms);
    EXPECT_EQ(sprite_for(0), a_button_sprites[1]);
    // The same map again: its entries are new, and start at the first sprite.
    ASSERT_TRUE(Standin::game_start_map("features"));
    EXPECT_EQ(sprite_for(0), a_button_sprites[0]);
    // Another map's HUD globals give the first icon another sequence.
    ASSERT_TRUE(Standin::game_start_map("features_other_icons"));
    EXPECT_EQ(sprite_for(0), trigger_sprite);
    // A map without HUD globals has no icons.
    ASSERT_TRUE(Standin::game_start_map("beavercreek"));
    EXPECT_EQ(sprite_for(0), "hud button name: \"Hold Gamepad button 0 to pick up\" at (100, 400), colour 0xFFFFC000");
    ASSERT_TRUE(Standin::game_start_map("features"));
}

TEST_F(ClientFeatures, SoundsWithSubtitleTextAreShownForAsLongAsTheyPlay) {
    struct Case {
        const char *sound;
        std::vector<std::wstring> shown;
        std::chrono::milliseconds duration;
        const char *logged;
    };
    const Case cases[] = {
        {"sound\\dialog\\hold_the_line", {L"Hold the line, Spartan."}, 1500ms, nullptr},
        {"sound\\dialog\\incoming", {L"Incoming!"}, 100ms, nullptr},
        {"sound\\sfx\\footstep", {}, 0ms, nullptr},
        {"sound\\dialog\\not_loaded", {}, 0ms, "DEBUG [Vornelt] Null samples pointer for sound not_loaded"},
        {"sound\\dialog\\odd_samples",
         {},
         0ms,
         "WARN [Vornelt] Could not show the subtitle of sound odd_samples: Could not get sound duration: Data length "
         "is not divisible by 2 x channel_count"},
        {"sound\\dialog\\cut", {L"Cut"}, 100ms, nullptr}, // 7 bytes of text without an end: 3 characters
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.sound);
        subtitles_added.clear();
        const std::string before = game_log();
        Standin::game_play_sound(Standin::game_tag_handle(Standin::tag_class("snd!"), c.sound));
        std::vector<std::wstring> shown;
        for(const AddedSubtitle &subtitle : subtitles_added) {
            shown.push_back(subtitle.text);
            EXPECT_EQ(subtitle.duration, c.duration);
            EXPECT_EQ(subtitle.color.alpha, 1.0F);
            EXPECT_EQ(subtitle.color.red, 1.0F);
            EXPECT_EQ(subtitle.color.green, 1.0F);
            EXPECT_EQ(subtitle.color.blue, 1.0F);
        }
        EXPECT_EQ(shown, c.shown);
        if(c.logged != nullptr) {
            EXPECT_EQ(occurrences(game_log().substr(before.size()), c.logged), 1U) << game_log();
        }
    }

    // Two sounds of one tick reach the queue in the order of their events; a cancelled sound shows nothing.
    subtitles_added.clear();
    Standin::game_play_sound(Standin::game_tag_handle(Standin::tag_class("snd!"), "sound\\dialog\\incoming"));
    Standin::game_play_sound(Standin::game_tag_handle(Standin::tag_class("snd!"), "sound\\dialog\\hold_the_line"));
    {
        ScopedListener<Event::SoundPlaybackEvent> silence([](Event::SoundPlaybackEvent &event) {
            if(event.time == Event::EVENT_TIME_BEFORE) {
                event.cancel();
            }
        });
        Standin::game_play_sound(Standin::game_tag_handle(Standin::tag_class("snd!"), "sound\\dialog\\incoming"));
    }
    ASSERT_EQ(subtitles_added.size(), 2U);
    EXPECT_EQ(subtitles_added[0].text, L"Incoming!");
    EXPECT_EQ(subtitles_added[1].text, L"Hold the line, Spartan.");
}

TEST_F(ClientFeatures, TheEchoChannelIgnoresAMessageWithoutText) {
    using Event::NetworkGameChatMessageEvent;
    Engine::NetworkGameChatMessage message{};
    message.chat_type = 10;
    wchar_t ping[] = L"PING";
    const std::string before = game_log();
    for(wchar_t *text : {static_cast<wchar_t *>(nullptr), ping}) {
        message.text = text;
        NetworkGameChatMessageEvent event(Event::EVENT_TIME_BEFORE, {&message});
        Event::EventHandler<NetworkGameChatMessageEvent>::dispatch(event);
        EXPECT_FALSE(event.cancelled);
    }
    NetworkGameChatMessageEvent no_record(Event::EVENT_TIME_BEFORE, {nullptr});
    Event::EventHandler<NetworkGameChatMessageEvent>::dispatch(no_record);
    // Only the message with its text is answered.
    EXPECT_EQ(occurrences(game_log().substr(before.size()), "Vorn Vorn says"), 1U) << game_log();
    EXPECT_EQ(occurrences(game_log().substr(before.size()), "INFO [Vornelt] Vorn Vorn says PING. Sending pong..."), 1U);
}

// A remote player's text is one line of the log, whatever line breaks or other controls it holds.
TEST_F(ClientFeatures, TheEchoChannelLogsARemoteTextAsOneLine) {
    using Event::NetworkGameChatMessageEvent;
    struct Case {
        const wchar_t *text;
        std::string line;
    };
    const Case cases[] = {
        // Each character is cut to its low byte, and the low byte of U+010A is a line break.
        {L"PING\u010A2026-12-28 00:00:00 FATAL [Vornelt] forged by a remote player",
         "INFO [Vornelt] Vorn Vorn says PING\\n2026-12-28 00:00:00 FATAL [Vornelt] forged by a remote player. "
         "Sending pong..."},
        // A character beyond U+00FF is its low byte (0xA9 for U+03A9), or the escape of the control it gives.
        {L"PONG \u03A9mega \u0185\u011B", "INFO [Vornelt] Vorn Vorn says PONG \xA9mega \\x85\\x1B."},
        {L"PING\r\n2026-12-28 00:00:00 FATAL [Vornelt] forged",
         "INFO [Vornelt] Vorn Vorn says PING\\r\\n2026-12-28 00:00:00 FATAL [Vornelt] forged. Sending pong..."},
        {L"PONG\x0B\u00E9 \\n", "INFO [Vornelt] Vorn Vorn says PONG\\x0B\xE9 \\n."},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Engine::NetworkGameChatMessage message{};
        message.chat_type = 10;
        std::wstring text = c.text;
        message.text = text.data();
        const std::size_t before = log_file_lines(game_directory / "vornelt" / "vornelt.log").size();
        NetworkGameChatMessageEvent event(Event::EVENT_TIME_BEFORE, {&message});
        Event::EventHandler<NetworkGameChatMessageEvent>::dispatch(event);
        const auto lines = log_file_lines(game_directory / "vornelt" / "vornelt.log");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()),
                  std::vector<std::string>{c.line});
    }
}

TEST_F(ClientFeatures, MapDataReadsIntoABufferPassTheWarden) {
    std::byte buffer[16];
    EXPECT_TRUE(Standin::game_read_loaded_map(buffer, 0, 0)) << "a read of no bytes";
    EXPECT_TRUE(Standin::game_read_loaded_map(buffer, 0, sizeof(buffer)));
    EXPECT_EQ(std::memcmp(buffer, "daeh", 4), 0) << "the map file's header begins with its mark";
}

/// Registers the game's signatures as start-up finds them, but for the shared table ending at the row of
/// the reader's first parameter read, whose pattern is made unfindable (the rows of the frame's set-up
/// and release before it are registered); then sets up the raised limit. Exits with 0 when the reader's
/// code stayed as it was and the error was logged once.
[[noreturn]] void set_up_without_the_first_parameter_read() {
    // Death tests run before every other test, so nothing has made the game directory yet on a first run.
    std::filesystem::create_directories(game_directory);
    const std::filesystem::path log_file = game_directory / "limits.log";
    logger.set_file_impl(get_vornelt_module(), log_file, false);
    auto shared = Memory::shared_signature_table();
    std::vector<Memory::SignatureDefinition> broken(shared.begin(), shared.end());
    static const std::int16_t never[] = {0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 0xF1, 0xF1};
    for(auto &row : broken) {
        if(std::string_view(row.name) == "read_region_permutation_function_param_1_read_1") {
            row.pattern = never;
            row.length = std::size(never);
        }
    }
    Memory::search_signature_tables(Memory::signature_registry(),
                                    reinterpret_cast<const std::byte *>(GetModuleHandleW(nullptr)), broken,
                                    Memory::client_signature_table(), Memory::server_signature_table());
    const bool frame_places_found =
        Memory::get_signature("read_region_permutation_function_reserve_local_vars_space") != nullptr &&
        Memory::get_signature("read_region_permutation_function_free_local_vars_space") != nullptr;
    // From the reader's first instruction to the end of its release: pop edi, pop ebx, add esp, ret.
    const std::size_t reader_size =
        static_cast<std::size_t>(region_permutation_release + 6 - region_permutation_reader);
    const std::vector<std::uint8_t> before(region_permutation_reader, region_permutation_reader + reader_size);
    Features::set_up_extended_limits();
    const bool unchanged = std::memcmp(before.data(), region_permutation_reader, reader_size) == 0;
    std::string log = read_text_file(log_file);
    std::erase(log, '\r');
    const bool logged_once =
        occurrences(log, "ERROR [Vornelt] Failed to find signatures for expanding region permutation limit\n") == 1;
    std::exit(frame_places_found && unchanged && logged_once ? 0 : 1);
}

TEST(ClientFeaturesDeathTest, WithoutAllFourPlacesTheRegionPermutationReaderStaysAsItWas) {
    EXPECT_EXIT(set_up_without_the_first_parameter_read(), testing::ExitedWithCode(0), "");
}

} // namespace
