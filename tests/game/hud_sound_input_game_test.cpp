// The HUD, sounds and input inside a stand-in game (built for each side) that has loaded the map
// "ui_test": the HUD globals and the sprites of a bitmap tag drawn with the game's HUD bitmap drawing,
// sounds played through the game with its master volume, the game's control and keyboard state and
// its button names. On the dedicated server nothing is drawn or played and the volume is 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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

constexpr bool client = game_is_client;

const std::string icons = "ui\\hud\\bitmaps\\hud_msg_icons";
const std::string pcm_sound = "sound\\test\\pcm_mono_22050";

/// The duration of a permutation, or the error it raises.
std::string duration_of(std::byte *permutation) {
    try {
        auto *record = reinterpret_cast<TagDefinitions::SoundPermutation *>(permutation);
        return std::to_string(get_sound_permutation_samples_duration(record).count()) + " ms";
    }
    catch(const std::runtime_error &error) {
        return error.what();
    }
}

template <typename T>
void put(std::byte *record, std::size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof(value));
}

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
    // As in every lookup by handle, the index names the tag, whatever the id: the framework hands the
    // handle on, and the game, which compares ids too, plays nothing.
    const ResourceHandle stale{0xABCD0000 | sound.index()};
    play_sound(stale);
    char refused[64];
    std::snprintf(refused, sizeof(refused), "sound not played: 0x%08X is no sound", stale.handle);
    EXPECT_EQ(new_transcript_lines(), client ? std::vector<std::string>{refused} : std::vector<std::string>{});
}

TEST_F(HudSoundInput, PermutationsLastWhatTheirSamplesHold) {
    // The game reads a sound's samples when it first plays it (the dedicated server plays none).
    EXPECT_EQ(duration_of(permutation_of("ogg_mono_44100", 0, 0)), "Samples not loaded yet");
    for(const char *sound : {"pcm_mono_22050", "pcm_stereo_44100", "adpcm_mono_22050", "adpcm_stereo_44100",
                             "ogg_mono_44100", "ogg_stereo_22050", "ima_adpcm"}) {
        play_sound(loaded_tag(TAG_CLASS_SOUND, std::string("sound\\test\\") + sound).handle);
    }
    if(!client) {
        EXPECT_EQ(duration_of(permutation_of("pcm_mono_22050", 0, 0)), "Samples not loaded yet");
        return;
    }
    struct Case {
        const char *sound;
        std::uint32_t pitch_range, permutation;
        std::string duration;
    };
    const Case cases[] = {
        {"pcm_mono_22050", 0, 0, "1500 ms"},   // 66150 bytes: 33075 samples at 22050 Hz
        {"pcm_mono_22050", 1, 0, "100 ms"},    // the second pitch range's
        {"pcm_stereo_44100", 0, 0, "500 ms"},  // 88200 bytes: 22050 frames of two channels at 44100 Hz
        {"adpcm_mono_22050", 0, 0, "291 ms"},  // 100 blocks of 64 samples: 290.25 ms, rounded up
        {"adpcm_stereo_44100", 0, 0, "73 ms"}, // 50 pairs of blocks: 3200 frames, 72.56 ms
        {"ogg_mono_44100", 0, 0, "1001 ms"},   // 44105 frames at 44100 Hz: 1.0001 s
        {"ogg_stereo_22050", 0, 0, "1000 ms"}, // exactly one second
        {"pcm_mono_22050", 0, 1, "Could not get sound duration: Data length is not divisible by 2 x channel_count"},
        {"adpcm_mono_22050", 0, 1,
         "Could not get sound duration: Data length is not divisible by Xbox ADPCM block size"},
        {"ima_adpcm", 0, 0, "Could not get sound duration: Invalid sound format"},
        // Its sound tag's handle names another sound, whose pitch ranges do not hold it.
        {"adpcm_stereo_44100", 0, 1, "Permutation not found in sound"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sound) + " " + std::to_string(c.pitch_range) + " " + std::to_string(c.permutation));
        EXPECT_EQ(duration_of(permutation_of(c.sound, c.pitch_range, c.permutation)), c.duration);
    }
    EXPECT_EQ(duration_of(nullptr), "Invalid permutation");
}

TEST_F(HudSoundInput, PermutationDurationsCheckTheirSound) {
    std::byte *permutation = permutation_of("pcm_stereo_44100", 0, 0);
    auto *sound = static_cast<std::byte *>(loaded_tag(TAG_CLASS_SOUND, "sound\\test\\pcm_stereo_44100").data);
    std::byte saved_permutation[124], saved_sound[164];
    std::memcpy(saved_permutation, permutation, sizeof(saved_permutation));
    std::memcpy(saved_sound, sound, sizeof(saved_sound));

    put<std::uint32_t>(permutation, 0x34, 0xFFFFFFFF);
    EXPECT_EQ(duration_of(permutation), "Invalid sound tag in permutation");
    put<std::uint32_t>(permutation, 0x34, loaded_tag(TAG_CLASS_BITMAP, icons).handle.handle);
    EXPECT_EQ(duration_of(permutation), "Invalid sound tag in permutation");
    std::memcpy(permutation, saved_permutation, sizeof(saved_permutation));
    put<std::uint16_t>(sound, 0x6C, 2);
    EXPECT_EQ(duration_of(permutation), "Invalid channel count in sound");
    put<std::uint16_t>(sound, 0x6C, 1);
    put<std::uint16_t>(sound, 0x06, 2);
    EXPECT_EQ(duration_of(permutation), "Invalid sample rate in sound");
    put<std::uint16_t>(sound, 0x06, 1);

    // 5,000,000 bytes of two-channel 16-bit samples at 44100 Hz: 28344.7 ms. Times 1000 the byte count
    // is past 32 bits.
    std::vector<std::byte> long_samples(5'000'000);
    put<std::uint32_t>(permutation, 0x30,
                       static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(long_samples.data())));
    put<std::uint32_t>(permutation, 0x40, static_cast<std::uint32_t>(long_samples.size()));
    EXPECT_EQ(duration_of(permutation), "28345 ms");
    std::memcpy(permutation, saved_permutation, sizeof(saved_permutation));
    std::memcpy(sound, saved_sound, sizeof(saved_sound));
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
