// The client features, the sound duration, the tag lookups and the rewrite of tag references in a client
// that loads the hostile maps of tests/maps/hostile_maps.json (and the tag importing maps importing_base
// and depot, one after the other): each map breaks one address, count or handle of an otherwise valid
// map, which the game itself loads and handles. The framework follows what the maps give only inside the
// tag data, logs what it refuses, and the game goes on. A read outside the tag data would meet memory
// that faults (a crash is a red test): the addresses the maps give below 64 KiB, and the 64 KiB past the
// tag data region, which the test reserves without access.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vornelt/engine/map.hpp>
#include <vornelt/engine/sound.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/features/tag_data_importing.hpp>

#include "added_subtitles.hpp"
#include "engine/tag_data/tag_data_spaces.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"
#include "game/hold_message.hpp"
#include "game/sounds.hpp"
#include "game_test_support.hpp"
#include "hold_message_lines.hpp"
#include "runtime_error_of.hpp"

namespace {

using namespace Vornelt;
using namespace Vornelt::Engine::TagDefinitions;
using namespace VorneltTest;
using namespace std::chrono_literals;
using Engine::ResourceHandle;
using Engine::Tag;

constexpr std::uint32_t region_end = 0x40440000 + Engine::tag_data_region_size;

const std::vector<std::string> hostile_maps = {"hostile_base",
                                               "hostile_icons_past_region",
                                               "hostile_sequences_past_region",
                                               "hostile_sprites_low",
                                               "hostile_bitmap_data_low",
                                               "hostile_hud_globals_in_process",
                                               "hostile_icon_bitmap_in_process",
                                               "hostile_subtitle_low",
                                               "hostile_subtitle_in_process",
                                               "hostile_owner_root_low",
                                               "hostile_owner_pitch_ranges_low",
                                               "hostile_weapon_block_low",
                                               "hostile_root_on_header",
                                               "hostile_tag_array_at_region_end"};

// Button 0 shows the A button's icon (icon 0), button 1 the trigger's (icon 1), button 3 icon 3, which
// the valid map does not have.
constexpr const char *gamepad_profile = R"({"icons": {"button_0": 0, "button_1": 1, "button_3": 3}})";

constexpr const char *a_button_sprite = "0.0000 0.5000 0.0000 0.5000";
constexpr const char *trigger_sprite = "0.0000 0.5000 0.5000 1.0000";

std::string button_name(int button) {
    return "hud button name: \"Hold Gamepad button " + std::to_string(button) +
           " to pick up\" at (100, 400), colour 0xFFFFC000";
}

/// Whether a read of the byte at `address` would succeed.
bool readable(std::uintptr_t address) {
    MEMORY_BASIC_INFORMATION page;
    return VirtualQuery(reinterpret_cast<const void *>(address), &page, sizeof(page)) != 0 &&
           page.State == MEM_COMMIT && (page.Protect & (PAGE_NOACCESS | PAGE_GUARD)) == 0;
}

/// What a plugin's map load listener asks for at the next map load's "before".
std::function<void()> requests;

class HostileMaps : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<std::string> maps = hostile_maps;
        maps.insert(maps.end(), {"hostile_indexed_sounds", "importing_base", "depot"});
        start_framework_in_game_with_maps(maps, R"({"gamepad": "pad", "loading_screen": {"enable": false}})", [] {
            write_framework_file(game_directory, "config/gamepad/pad.json", gamepad_profile);
        });
        static ScopedListener<Event::MapLoadEvent> plugin([](Event::MapLoadEvent &event) {
            if(event.time == Event::EVENT_TIME_BEFORE && requests) {
                requests();
            }
        });
        if(!readable(region_end) &&
           VirtualAlloc(reinterpret_cast<void *>(region_end), 0x10000, MEM_RESERVE, PAGE_NOACCESS) == nullptr) {
            // Whatever lies there already may not be read either, which the tests check.
        }
        game_main_loop_tick();
    }

    void SetUp() override {
        for(std::uintptr_t address : {std::uintptr_t{0x10}, std::uintptr_t{0x1000}, std::uintptr_t{0x2000},
                                      std::uintptr_t{region_end}, std::uintptr_t{region_end + 0xFFFF}}) {
            ASSERT_FALSE(readable(address)) << "a read at 0x" << std::hex << address << " would not fault";
        }
        new_log();
    }

    /// Loads a map as the game does; `make` makes the requests of a plugin's map load listener.
    static void load(const std::string &map, std::function<void()> make = {}) {
        requests = std::move(make);
        const bool loaded = Standin::game_start_map(map.c_str());
        requests = {};
        ASSERT_TRUE(loaded) << map;
    }

    /// What the log gained since the last call.
    static std::string new_log() {
        static std::size_t seen = 0;
        const std::string log = game_log();
        const std::string gained = log.substr(std::min(seen, log.size()));
        seen = log.size();
        return gained;
    }

    /// The sprite drawn for the message of a gamepad button, or the line the HUD printed instead.
    static std::string hold_gamepad_button(std::uint16_t button) {
        new_transcript_lines();
        Standin::show_hold_for_action_message(Engine::INPUT_DEVICE_GAMEPAD, button);
        return button_shown(new_transcript_lines());
    }

    /// The tag of a path and class, found by the framework's bounded lookups by index (the game's own
    /// lookup by path reads as many entries as the map's header counts); null when there is none.
    static Tag *find_tag(const char *path, Engine::TagClassInt tag_class) {
        for(std::uint32_t index = 0; Tag *tag = Engine::get_tag(index); index++) {
            if(tag->primary_class == tag_class && Engine::tag_path(*tag) == std::optional<std::string_view>(path)) {
                return tag;
            }
        }
        return nullptr;
    }

    static Tag &tag_of(const char *path, Engine::TagClassInt tag_class) {
        Tag *tag = find_tag(path, tag_class);
        if(tag == nullptr) {
            throw std::runtime_error(std::string("no tag ") + path);
        }
        return *tag;
    }

    /// The game plays a sound of the loaded map, when it has it: the subtitles shown and the permutation
    /// played.
    static std::vector<std::wstring> play(const char *path, SoundPermutation **played = nullptr) {
        subtitles_added.clear();
        ScopedListener<Event::SoundPlaybackEvent> catcher([played](Event::SoundPlaybackEvent &event) {
            if(played != nullptr && event.time == Event::EVENT_TIME_AFTER) {
                *played = event.args.permutation;
            }
        });
        if(const Tag *sound = find_tag(path, Engine::TAG_CLASS_SOUND)) {
            Standin::game_play_sound(sound->handle.handle);
        }
        std::vector<std::wstring> shown;
        for(const AddedSubtitle &subtitle : subtitles_added) {
            shown.push_back(subtitle.text);
        }
        return shown;
    }

    /// The playing time of a permutation, or the error it raises.
    static std::string duration_of(SoundPermutation *permutation) {
        try {
            return std::to_string(Engine::get_sound_permutation_samples_duration(permutation).count()) + " ms";
        }
        catch(const std::runtime_error &error) {
            return error.what();
        }
    }

    /// Plays a game tick and expects it in the transcript: the game went on.
    static void expect_the_game_goes_on() {
        new_transcript_lines();
        game_main_loop_tick();
        const std::vector<std::string> lines = new_transcript_lines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
            return line.starts_with("game tick ");
        })) << testing::PrintToString(lines);
    }

    template <typename T>
    static T &root(const Tag &tag) {
        return *reinterpret_cast<T *>(tag.data);
    }

    /// The first permutation of a sound of the loaded map, as the map wrote it.
    static SoundPermutation &first_permutation(const char *path) {
        return root<Sound>(tag_of(path, Engine::TAG_CLASS_SOUND)).pitch_ranges.elements[0].permutations.elements[0];
    }
};

TEST_F(HostileMaps, HudButtonIconsFollowTheMapsBlocksOnlyInsideTheTagData) {
    struct Case {
        const char *map;
        std::uint16_t button;
        std::string shown; // the sprite drawn, or the button's name
        const char *logged;
    };
    const std::string outside = "WARN [Vornelt] Cannot show the HUD button icon of icons.button_";
    const std::string sprite_size = "WARN [Vornelt] Failed to get sprite size from buttons icons bitmap: ";
    const Case cases[] = {
        {"hostile_base", 0, a_button_sprite, nullptr},
        {"hostile_base", 1, trigger_sprite, nullptr},
        {"hostile_base", 3, button_name(3), nullptr}, // no icon 3
        {"hostile_icons_past_region", 3, button_name(3), "3: the HUD globals' button icons lie outside the tag data"},
        {"hostile_icons_past_region", 0, button_name(0), "0: the HUD globals' button icons lie outside the tag data"},
        {"hostile_sequences_past_region", 1, button_name(1), "1: the icon bitmap's sequences lie outside the tag data"},
        {"hostile_sprites_low", 0, button_name(0), "The sequence's sprites lie outside the tag data"},
        {"hostile_sprites_low", 1, trigger_sprite, nullptr}, // the trigger's sprites are the map's
        {"hostile_bitmap_data_low", 0, button_name(0), "The bitmap's bitmap data lie outside the tag data"},
        {"hostile_hud_globals_in_process", 0, button_name(0), "0: the HUD globals lie outside the tag data"},
        {"hostile_icon_bitmap_in_process", 0, button_name(0), "0: the icon bitmap's data lie outside the tag data"},
        // The bitmap's entry would lie past the tag data region: the map has no such tag.
        {"hostile_tag_array_at_region_end", 0, button_name(0), nullptr},
    };
    // The feature puts a name between the quotes of the message it printed last: it learns them first.
    load("hostile_base");
    hold_gamepad_button(3);
    for(const Case &c : cases) {
        SCOPED_TRACE(std::string(c.map) + " button " + std::to_string(c.button));
        load(c.map);
        new_log();
        EXPECT_EQ(hold_gamepad_button(c.button), c.shown);
        const std::string log = new_log();
        if(c.logged != nullptr) {
            const std::string line =
                (std::string_view(c.logged).starts_with("The ") ? sprite_size : outside) + c.logged;
            EXPECT_EQ(occurrences(log, line), 1U) << log;
        }
        else {
            EXPECT_EQ(occurrences(log, "WARN"), 0U) << log;
        }
        expect_the_game_goes_on();
    }
}

TEST_F(HostileMaps, SubtitlesAndDurationsFollowTheMapsAddressesOnlyInsideTheTagData) {
    struct Case {
        const char *map;
        std::vector<std::wstring> shown;
        const char *logged;
        const char *duration;
        bool raised = true; // whether listeners heard the sound
    };
    const Case cases[] = {
        {"hostile_base", {L"Line"}, nullptr, "100 ms"},
        {"hostile_subtitle_low",
         {},
         "WARN [Vornelt] Could not show the subtitle of sound line: its subtitle data of 10 bytes at 0x00000010 "
         "lies outside the tag data",
         "100 ms"},
        // The game's memory of the process, never drawn as a subtitle.
        {"hostile_subtitle_in_process",
         {},
         "WARN [Vornelt] Could not show the subtitle of sound line: its subtitle data of 10 bytes at 0x7FFE0000 "
         "lies outside the tag data",
         "100 ms"},
        // Listeners get no sound whose root lies outside the tag data: it is a sound that is not found.
        {"hostile_owner_root_low",
         {},
         "DEBUG [Vornelt] Could not find tag for permutation line in dispatch_sound_playback_event_before",
         "Invalid sound tag in permutation",
         false},
        {"hostile_owner_pitch_ranges_low",
         {},
         "WARN [Vornelt] Could not show the subtitle of sound line: The sound's pitch ranges lie outside the tag data",
         "The sound's pitch ranges lie outside the tag data"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.map);
        load(c.map);
        new_log();
        SoundPermutation *played = nullptr;
        EXPECT_EQ(play("sound\\dialog\\line", &played), c.shown);
        const std::string log = new_log();
        if(c.logged != nullptr) {
            EXPECT_EQ(occurrences(log, c.logged), 1U) << log;
        }
        if(c.logged == nullptr || !std::string_view(c.logged).starts_with("WARN")) {
            EXPECT_EQ(occurrences(log, "WARN"), 0U) << log;
        }
        SoundPermutation &permutation = first_permutation("sound\\dialog\\line");
        EXPECT_EQ(played, c.raised ? &permutation : nullptr);
        EXPECT_EQ(duration_of(&permutation), c.duration);
        expect_the_game_goes_on();
    }
}

TEST_F(HostileMaps, TheReferenceRewriteWalksOnlyTreesThatLieInTheTagData) {
    const auto rewrite_bitmap_into_sound = [] {
        const ResourceHandle bitmap = tag_of("ui\\hud\\bitmaps\\button_icons", Engine::TAG_CLASS_BITMAP).handle;
        const ResourceHandle sound = tag_of("sound\\dialog\\line", Engine::TAG_CLASS_SOUND).handle;
        Features::replace_tag_references(bitmap, sound);
        return sound;
    };
    const std::string cannot = "WARN [Vornelt] Cannot replace references in the tag ";
    struct Case {
        const char *map;
        const char *logged;
    };
    const Case cases[] = {
        {"hostile_base", nullptr},
        {"hostile_weapon_block_low",
         "weapons\\rifle\\rifle: its block at 0x00001000 of 16 bytes lies outside the tag data"},
        // The walk would write into the tag data header.
        {"hostile_root_on_header",
         "weapons\\rifle\\rifle: its root structure at 0x40440000 of 1288 bytes overlaps other tag data"},
        {"hostile_owner_root_low", "sound\\dialog\\owner: its data at 0x00002000 lies outside the tag data"},
        {"hostile_hud_globals_in_process", "ui\\hud\\default: its data at 0x7FFE0000 lies outside the tag data"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.map);
        load(c.map);
        new_log();
        const ResourceHandle sound = rewrite_bitmap_into_sound();
        const std::string log = new_log();
        if(c.logged != nullptr) {
            EXPECT_EQ(occurrences(log, cannot + c.logged), 1U) << log;
        }
        EXPECT_EQ(occurrences(log, "WARN"), c.logged != nullptr ? 1U : 0U) << log;
        // The trees that lie in the tag data are rewritten all the same.
        const auto &weapon = root<Weapon>(tag_of("weapons\\rifle\\rifle", Engine::TAG_CLASS_WEAPON));
        if(c.logged == nullptr || !std::string_view(c.logged).starts_with("weapons")) {
            EXPECT_EQ(weapon.predicted_resources.elements[0].tag, sound);
        }
        if(c.logged == nullptr || !std::string_view(c.logged).starts_with("ui")) {
            EXPECT_EQ(
                root<HudGlobals>(tag_of("ui\\hud\\default", Engine::TAG_CLASS_HUD_GLOBALS)).icon_bitmap.tag_handle,
                sound);
        }
        expect_the_game_goes_on();
    }
    // Copies and restores refuse the weapon as well.
    load("hostile_weapon_block_low");
    const ResourceHandle weapon = tag_of("weapons\\rifle\\rifle", Engine::TAG_CLASS_WEAPON).handle;
    for(const std::string &error : {runtime_error_of([&] { Features::clone_tag(weapon, "copy"); }),
                                    runtime_error_of([&] { Features::reload_tag_data(weapon); })}) {
        EXPECT_NE(error.find("its block at 0x00001000 of 16 bytes lies outside the tag data"), std::string::npos)
            << error;
    }
    expect_the_game_goes_on();
}

TEST_F(HostileMaps, TheRewriteReadsNoBytesThatAPreviousMapLeftInTheRegion) {
    // The globals of depot are a root of 32 bytes at the end of its tag data: the rest of the structure
    // would be what importing_base left in the region.
    load("importing_base");
    load("depot");
    new_log();
    const ResourceHandle model = tag_of("weapons\\rifle\\rifle", Engine::TAG_CLASS_GBXMODEL).handle;
    const ResourceHandle bitmap = tag_of("weapons\\rifle\\bitmaps\\rifle", Engine::TAG_CLASS_BITMAP).handle;
    const std::uint32_t depot_size = Engine::get_map_header().tag_data_size;
    const std::vector<std::byte> left_behind(reinterpret_cast<const std::byte *>(0x40440000) + depot_size,
                                             reinterpret_cast<const std::byte *>(0x40440000) + depot_size + 0x2000);
    Features::replace_tag_references(model, bitmap);
    const std::string log = new_log();
    EXPECT_EQ(occurrences(log, "WARN [Vornelt] Cannot replace references in the tag globals\\globals: its root "
                               "structure at 0x"),
              1U)
        << log;
    EXPECT_NE(log.find("lies outside the tag data"), std::string::npos) << log;
    EXPECT_EQ(std::memcmp(left_behind.data(), reinterpret_cast<const std::byte *>(0x40440000) + depot_size,
                          left_behind.size()),
              0);
    EXPECT_EQ(root<Weapon>(tag_of("weapons\\rifle\\rifle", Engine::TAG_CLASS_WEAPON)).model.tag_handle, bitmap);
    expect_the_game_goes_on();
}

TEST_F(HostileMaps, ImportedTagsAndCopiesAreRewrittenButAnIndexedSoundsTreeIsNotWalked) {
    // The indexed sound's pitch ranges keep the secondary map's addresses, which lie in the loaded map's
    // region here. The imported weapon's dependencies name their paths in the secondary map's tag data,
    // and the copy's in the loaded map's.
    load("hostile_base", [] {
        for(const char *path : {"sound\\resource\\indexed", "weapons\\imported\\gun"}) {
            Features::import_tag_from_map(std::string("hostile_indexed_sounds"), path, Engine::TAG_CLASS_NONE);
        }
    });
    const ResourceHandle copy =
        Features::clone_tag(tag_of("weapons\\rifle\\rifle", Engine::TAG_CLASS_WEAPON).handle, "copy");
    new_log();
    const Tag &indexed = tag_of("sound\\resource\\indexed", Engine::TAG_CLASS_SOUND);
    const ResourceHandle promotion = tag_of("sound\\resource\\promotion", Engine::TAG_CLASS_SOUND).handle;
    ASSERT_EQ(root<Sound>(indexed).promotion_sound.tag_handle, promotion);
    ASSERT_EQ(root<Sound>(indexed).pitch_ranges.count, 0x100000U);
    const auto &gun = root<Weapon>(tag_of("weapons\\imported\\gun", Engine::TAG_CLASS_WEAPON));
    ASSERT_EQ(gun.model.tag_handle, promotion);
    const ResourceHandle line = tag_of("sound\\dialog\\line", Engine::TAG_CLASS_SOUND).handle;
    Features::replace_tag_references(promotion, line);
    EXPECT_EQ(root<Sound>(indexed).promotion_sound.tag_handle, line);
    EXPECT_EQ(gun.model.tag_handle, line);
    EXPECT_EQ(gun.predicted_resources.elements[0].tag, line);
    const ResourceHandle bitmap = tag_of("ui\\hud\\bitmaps\\button_icons", Engine::TAG_CLASS_BITMAP).handle;
    const auto &copied = root<Weapon>(*Engine::get_tag(copy));
    ASSERT_EQ(copied.predicted_resources.elements[0].tag, bitmap);
    Features::replace_tag_references(bitmap, line);
    EXPECT_EQ(copied.predicted_resources.elements[0].tag, line);
    EXPECT_EQ(occurrences(new_log(), "WARN"), 0U);
    expect_the_game_goes_on();
}

TEST_F(HostileMaps, TagLookupsFindOnlyEntriesThatLieInTheTagData) {
    load("hostile_tag_array_at_region_end");
    const Engine::TagDataHeader &header = *Engine::get_tag_data_address();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(header.tag_array), region_end - 64) << "the map as it was written";
    ASSERT_EQ(header.tag_count, 3U);
    EXPECT_EQ(Engine::get_tag(0U), header.tag_array);
    EXPECT_EQ(Engine::get_tag(1U), header.tag_array + 1);
    EXPECT_EQ(Engine::get_tag(2U), nullptr);
    EXPECT_EQ(Engine::get_tag(ResourceHandle{0xE1760002}), nullptr);
    // The rewrite ends at the first entry past the region.
    Features::replace_tag_references({0xE1760002}, {0xE1740000});
    expect_the_game_goes_on();

    // The tag array that tag importing gives the game is looked up as far as it reaches.
    load("hostile_base");
    const std::uint32_t count = header.tag_count;
    ASSERT_FALSE(Engine::tag_data_region().contains(reinterpret_cast<std::uintptr_t>(header.tag_array), 1));
    EXPECT_EQ(Engine::get_tag(count - 1), header.tag_array + count - 1);
    EXPECT_EQ(Engine::get_tag(count), nullptr);
    expect_the_game_goes_on();
}

TEST_F(HostileMaps, EveryFeatureRunsOnEveryHostileMapAndTheGameGoesOn) {
    for(const std::string &map : hostile_maps) {
        SCOPED_TRACE(map);
        load(map);
        for(std::uint16_t button = 0; button < 4; button++) {
            hold_gamepad_button(button);
        }
        for(const char *sound : {"sound\\dialog\\line", "sound\\dialog\\owner"}) {
            SoundPermutation *played = nullptr;
            play(sound, &played);
            if(played != nullptr) {
                duration_of(played);
            }
        }
        Features::replace_tag_references({0xE1760002}, {0xE1770003});
        Features::replace_tag_references({0xE1770003}, {0xE1760002});
        expect_the_game_goes_on();
    }
}

} // namespace
