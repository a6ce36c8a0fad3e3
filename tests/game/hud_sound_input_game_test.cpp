// The HUD, sounds and input inside a stand-in game (built for each side) that has loaded the map
// "ui_test": the HUD globals and the sprites of a bitmap tag drawn with the game's HUD bitmap drawing,
// sounds played through the game with its master volume, the game's control and keyboard state and
// its button names. On the dedicated server nothing is drawn or played and the volume is 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vornelt/engine/hud.hpp>
#include <vornelt/engine/sound.hpp>
#include <vornelt/engine/user_interface.hpp>

#include "game/sounds.hpp"
#include "runtime_error_of.hpp"
#include "user_interface_test_support.hpp"

extern "C" {
extern std::uint8_t game_controls[];
extern std::uint8_t game_keyboard_keys[];
}

namespace {

using namespace Vornelt::Engine;
using namespace VorneltTest;

#ifdef STANDIN_CLIENT
constexpr bool client = true;
#else
constexpr bool client = false;
#endif

const std::string icons = "ui\\hud\\bitmaps\\hud_msg_icons";
const std::string pcm_sound = "sound\\test\\pcm_mono_22050";

TagDefinitions::Bitmap *icons_bitmap() {
    return reinterpret_cast<TagDefinitions::Bitmap *>(loaded_tag(TAG_CLASS_BITMAP, icons).data);
}

class HudSoundInput : public testing::Test {
protected:
    static void SetUpTestSuite() { start_game_with_user_interface_map(); }

    void SetUp() override { new_transcript_lines(); }
};

TEST_F(HudSoundInput, TheHudGlobalsAreTheLoadedMaps) {
    if(!client) {
        EXPECT_EQ(runtime_error_of([] { get_hud_globals(); }),
                  "Could not find signature for hud icon messages tag handle");
        return;
    }
    EXPECT_EQ(static_cast<void *>(get_hud_globals()), loaded_tag(TAG_CLASS_HUD_GLOBALS, "ui\\hud\\default").data);
}

TEST_F(HudSoundInput, SpritesAreMeasuredInPixelsOfTheirBitmap) {
    struct Case {
        std::size_t sequence, sprite;
        std::uint16_t width, height;
        const char *error;
    };
    const Case cases[] = {
        {0, 0, 32, 32, nullptr},   // a quarter of 128 wide, half of 64 high
        {0, 1, 128, 128, nullptr}, // of the second bitmap, 256 by 256
        {0, 2, 25, 7, nullptr},    // 25.6 and 7.68 pixels cut toward zero
        {0, 3, 0, 0, "Invalid sprite index"},
        {1, 0, 0, 0, "Invalid bitmap index in sprite"}, // its bitmap index is the bitmap count
        {2, 0, 0, 0, "Invalid sprite index"},           // a sequence without sprites
        {3, 0, 0, 0, "Invalid sequence index"},
        {0xFFFFFFFF, 0, 0, 0, "Invalid sequence index"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.sequence) + " " + std::to_string(c.sprite));
        if(c.error == nullptr) {
            Resolution size = get_bitmap_sprite_resolution(icons_bitmap(), c.sequence, c.sprite);
            EXPECT_EQ(size.width, c.width);
            EXPECT_EQ(size.height, c.height);
        }
        else {
            EXPECT_EQ(runtime_error_of([&] { get_bitmap_sprite_resolution(icons_bitmap(), c.sequence, c.sprite); }),
                      c.error);
            EXPECT_EQ(runtime_error_of([&] {
                          draw_hud_message_sprite(icons_bitmap(), c.sequence, c.sprite, {0, 0}, {});
                      }),
                      c.error);
        }
    }
    EXPECT_EQ(runtime_error_of([] { get_bitmap_sprite_resolution(nullptr, 0, 0); }), "Invalid bitmap");
    EXPECT_TRUE(new_transcript_lines().empty()); // nothing drawn for a sprite that is not there
}

TEST_F(HudSoundInput, SpritesAreDrawnWithTheGamesHudBitmapDrawing) {
    draw_hud_message_sprite(icons_bitmap(), 0, 1, {10, -4}, {0x40, 0x80, 0x20, 0xFF});
    draw_hud_message_sprite(icons_bitmap(), 0, 0, {-300, 700}, {1, 2, 3, 4});
    const std::vector<std::string> drawn = {
        "hud bitmap drawn: bitmap 256x256, sprite 0.5000 1.0000 0.2500 0.7500, at 10, -4, colour 0xFF208040 "
        "(words 2 1.00 0, ecx 0)",
        "hud bitmap drawn: bitmap 128x64, sprite 0.0000 0.2500 0.0000 0.5000, at -300, 700, colour 0x04030201 "
        "(words 2 1.00 0, ecx 0)",
    };
    EXPECT_EQ(new_transcript_lines(), client ? drawn : std::vector<std::string>{});
}

TEST_F(HudSoundInput, SoundsArePlayedThroughTheGame) {
    const ResourceHandle sound = loaded_tag(TAG_CLASS_SOUND, pcm_sound).handle;
    play_sound(sound);
    std::vector<std::string> played = new_transcript_lines();
    if(client) {
        ASSERT_EQ(played.size(), 1U);
        EXPECT_EQ(played[0].rfind("sound played: " + pcm_sound + ", permutation at 0x", 0), 0U);
        EXPECT_NE(played[0].find(", record 0 1.00 1.00"), std::string::npos);
    }
    else {
        EXPECT_TRUE(played.empty());
    }

    const std::uint32_t tag_count = get_tag_data_address()->tag_count;
    const ResourceHandle not_sounds[] = {
        {0xFFFFFFFF},
        {tag_count},                                // past the last tag
        loaded_tag(TAG_CLASS_BITMAP, icons).handle, // a tag, but no sound
    };
    for(const ResourceHandle &handle : not_sounds) {
        SCOPED_TRACE(handle.handle);
        EXPECT_EQ(runtime_error_of([&] { play_sound(handle); }), "Invalid sound tag");
    }
    EXPECT_TRUE(new_transcript_lines().empty());
    // As in every lookup by handle, the index names the tag, whatever the id.
    play_sound(ResourceHandle{0xABCD0000 | sound.index()});
    EXPECT_EQ(new_transcript_lines().size(), client ? 1U : 0U);
}

TEST_F(HudSoundInput, TheMasterVolumeIsTheGamesByte) {
    for(std::uint8_t volume : {0, 77, 255}) {
        Standin::game_set_master_volume(volume);
        EXPECT_EQ(get_master_volume(), client ? volume : 0);
    }
}

TEST_F(HudSoundInput, InputStateAndButtonNamesAreTheGames) {
    EXPECT_EQ(static_cast<void *>(get_controls()), static_cast<void *>(game_controls));
    EXPECT_EQ(static_cast<void *>(get_keyboard_keys()), static_cast<void *>(game_keyboard_keys));
    struct Case {
        InputDevice device;
        std::uint32_t button;
        std::wstring name;
    };
    const Case cases[] = {
        {INPUT_DEVICE_KEYBOARD, 30, L"Key 30"},
        {INPUT_DEVICE_MOUSE, 1, L"Mouse button 1"},
        {INPUT_DEVICE_GAMEPAD, 12, L"Gamepad button 12"},
        {InputDevice{9}, 65535, L"Input 65535"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(get_button_name(c.device, c.button), c.name);
    }
}

} // namespace
