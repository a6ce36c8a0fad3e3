// The client features, the sound duration, the tag lookups and the rewrite of tag references in a client
// that loads the hostile maps of tests/maps/hostile_maps.json (and the tag importing maps importing_base
// and depot, one after the other): each map breaks one address, count or handle of an otherwise valid
// map, which the game itself loads and handles. The framework follows what the maps give only inside the
// tag data, logs what it refuses, and the game goes on. A read outside the tag data would meet memory
// that faults (a crash is a red test): the addresses the maps give below 64 KiB, and the 64 KiB past the
// tag data region, which the test reserves without access.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <vornelt/engine/map.hpp>
#include <vornelt/engine/rasterizer.hpp>
#include <vornelt/engine/sound.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/features/tag_data_importing.hpp>

#include <vornelt/engine/game_state.hpp>
#include <vornelt/engine/unit_scripting.hpp>
#include <vornelt/output/fonts.hpp>
#include <vornelt/output/text.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "added_subtitles.hpp"
#include "engine/tag_data/tag_data_spaces.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"
#include "game/connection.hpp"
#include "game/entries.hpp"
#include "game/game_table.hpp"
#include "game/hold_message.hpp"
#include "game/input.hpp"
#include "game/renderer.hpp"
#include "game/sounds.hpp"
#include "game/textures.hpp"
#include "game_test_support.hpp"
#include "game/tags.hpp"
#include "hold_message_lines.hpp"
#include "lua_calls.hpp"
#include "lua_plugin_in_game.hpp"
#include "runtime_error_of.hpp"

extern "C" Standin::GameTable game_texture_cache;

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
                                               "hostile_weapon_block_past_end",
                                               "hostile_weapon_root_past_end",
                                               "hostile_weapon_root_at_end",
                                               "hostile_icons_one_fewer",
                                               "hostile_subtitle_at_end",
                                               "hostile_weapon_path_low",
                                               "hostile_model_path_size_large",
                                               "hostile_globals_path_low",
                                               "hostile_globals",
                                               "hostile_ui_bitmaps_none",
                                               "hostile_ui_bitmaps_past_end",
                                               "hostile_fonts",
                                               "hostile_font_chars_past_end",
                                               "hostile_vehicles",
                                               "hostile_seats_past_end",
                                               "hostile_tag_array_at_region_end",
                                               "hostile_tag_entry_past_end",
                                               "hostile_samples",
                                               "hostile_pcm_samples_low",
                                               "hostile_ogg_samples_low",
                                               "hostile_ogg_samples_past_region",
                                               "hostile_ogg_samples_on_header",
                                               "hostile_ogg_samples_external",
                                               "hostile_ogg_samples_past_file",
                                               "hostile_ogg_samples_huge",
                                               "hostile_texture_preset"};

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

// A Lua plugin's command "measure line" or "measure ogg": the duration of the first permutation of the
// loaded map's sound sound\dialog\line or sound\dialog\ogg, or the error it raises, kept in `measured`.
constexpr const char *measuring_command_script = R"(
function PluginInit()
    Vornelt.command.registerCommand('measure', 'tests', 'Measures a sound.', '<sound: string>', false, 1, 1, true,
                                    true, function(arguments)
        local sound = Engine.tag.getTag('sound\\dialog\\' .. arguments[1], 'sound').data
        measured = tostring(select(2, pcall(Engine.userInterface.getSoundPermutationSamplesDuration,
                                            sound.pitchRanges[0].permutations[0])))
        return true
    end)
    return true
end
)";

// A Lua plugin that measures the loaded map's sound sound\dialog\ogg (when the map has it) at the "before"
// of each event it hears and in its command "measure", each result after those of its place in
// `measured[place]`; its command "play" plays the sound.
constexpr const char *everywhere_script = R"(
measured = {}
local function measure(place)
    local tag = Engine.tag.getTag('sound\\dialog\\ogg', 'sound')
    if tag == nil then return end -- another map
    local duration = select(2, pcall(Engine.userInterface.getSoundPermutationSamplesDuration,
                                     tag.data.pitchRanges[0].permutations[0]))
    measured[place] = (measured[place] and measured[place] .. ' ' or '') .. tostring(duration)
end
function PluginInit()
    for _, event in ipairs({'tick', 'frame', 'mapFileLoad', 'serverConnect', 'camera', 'gameInput', 'mapLoad',
                            'uiRender', 'hudRender', 'postCarnageReportRender', 'hudElementBitmapRender',
                            'widgetBackgroundRender', 'navpointsRender'}) do
        Vornelt.event[event].subscribe(function(e)
            if e.time == 'before' then measure(event) end
        end, 'default')
    end
    Vornelt.command.registerCommand('measure', 'tests', 'Measures the Ogg sound.', nil, false, 0, 0, true, true,
                                    function() measure('command') return true end)
    Vornelt.command.registerCommand('play', 'tests', 'Plays the Ogg sound.', nil, false, 0, 0, true, true,
                                    function() Engine.userInterface.playSound('sound\\dialog\\ogg') return true end)
    return true
end
)";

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

    /// Whether the game's window and device are there: made at the first call.
    static bool renderer_started() {
        static const bool started = Standin::start_renderer();
        return started;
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

    /// Where the loaded map's tag data ends, as its header says.
    static std::uint32_t tag_data_end() {
        return Engine::tag_data_region_address + Engine::get_map_header().tag_data_size;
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
        // The map counts one icon: the second one's bytes are no icon of it.
        {"hostile_icons_one_fewer", 0, a_button_sprite, nullptr},
        {"hostile_icons_one_fewer", 1, button_name(1), nullptr},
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
        // Its first bytes are the map's, the last ones not ({} is where it lies: 4 bytes before the end).
        {"hostile_subtitle_at_end",
         {},
         "WARN [Vornelt] Could not show the subtitle of sound line: its subtitle data of 10 bytes at 0x{:08X} "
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
        new_transcript_lines();
        SoundPermutation *played = nullptr;
        EXPECT_EQ(play("sound\\dialog\\line", &played), c.shown);
        const std::string log = new_log();
        if(c.logged != nullptr) {
            const std::string logged = fmt::format(fmt::runtime(c.logged), tag_data_end() - 4);
            EXPECT_EQ(occurrences(log, logged), 1U) << log;
        }
        // The game queues the sound whatever listeners heard.
        const std::vector<std::string> lines = new_transcript_lines();
        EXPECT_EQ(std::count_if(
                      lines.begin(), lines.end(),
                      [](const std::string &line) { return line.starts_with("sound played: sound\\dialog\\line,"); }),
                  1)
            << testing::PrintToString(lines);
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
    // The game's lookup by path and the rules would read every entry the header counts: neither reads the
    // array, nor takes the map for consistent.
    EXPECT_EQ(Engine::get_tag("ui\\hud\\bitmaps\\button_icons", Engine::TAG_CLASS_BITMAP), nullptr);
    EXPECT_EQ(Engine::get_tag("levels\\test\\hostile\\hostile", Engine::TAG_CLASS_SCENARIO), nullptr);
    EXPECT_TRUE(Engine::map_is_protected());
    // The rewrite ends at the first entry past the region.
    Features::replace_tag_references({0xE1760002}, {0xE1740000});
    expect_the_game_goes_on();

    // An entry that begins in the tag data and ends behind it is no entry of the map either.
    load("hostile_tag_entry_past_end");
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(header.tag_array), tag_data_end() - 48) << "the map as it was written";
    ASSERT_EQ(header.tag_count, 2U);
    EXPECT_EQ(Engine::get_tag(0U), header.tag_array);
    EXPECT_EQ(Engine::get_tag(1U), nullptr);
    Features::replace_tag_references({0xE1760001}, {0xE1740000});
    expect_the_game_goes_on();

    // The tag array that tag importing gives the game is looked up as far as it reaches.
    load("hostile_base");
    const std::uint32_t count = header.tag_count;
    ASSERT_FALSE(Engine::tag_data_region().contains(reinterpret_cast<std::uintptr_t>(header.tag_array), 1));
    EXPECT_EQ(Engine::get_tag(count - 1), header.tag_array + count - 1);
    EXPECT_EQ(Engine::get_tag(count), nullptr);
    expect_the_game_goes_on();
}

/// A hash of the loaded map's own tag data: what no refused read or write may change.
std::uint64_t tag_data_hash() {
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(Engine::get_tag_data_address());
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for(std::uint32_t i = 0; i < Engine::get_map_header().tag_data_size; i++) {
        hash = (hash ^ bytes[i]) * 1099511628211ULL;
    }
    return hash;
}

TEST_F(HostileMaps, LuaTagProxiesFollowRootsAndBlocksOnlyInsideTheTagData) {
    Plugins::LuaPlugin &plugin = load_lua_plugin_in_game("hostile_proxies");
    // A read of the weapon's second predicted resource, a write of one of its keys, and the root of the
    // icons' bitmap; each error with the position of the script's line.
    const std::string resource = "Engine.tag.getTag(5).data.predictedResources[1].tag.handle";
    const std::string write = "Engine.tag.getTag(5).data.zoomMagnificationRange = {1, 2}";
    const std::string sequences = "#Engine.tag.getTag(2).data.bitmapGroupSequence";
    const std::string block_outside = "[string \"...\"]:1: The block lies outside the tag data";
    const std::string root_outside = "[string \"...\"]:1: The root structure lies outside the tag data";
    const auto outcome = [&plugin](const std::string &chunk) {
        return run_lua(plugin.state(),
                       "local ok, e = pcall(function() return " + chunk +
                           " end) if ok then return type(e) end return (e:gsub('^%[string \"[^\"]*\"%]', "
                           "'[string \"...\"]'))");
    };
    struct Case {
        const char *map;
        std::string chunk;
        std::string expected;
    };
    const Case cases[] = {
        {"hostile_base", resource, "number"},
        {"hostile_base", "(function() " + write + " end)()", "nil"},
        {"hostile_base", sequences, "number"},
        // The block at 0x1000, which a read would fault at, and behind the map's tag data.
        {"hostile_weapon_block_low", resource, block_outside},
        {"hostile_weapon_block_past_end", resource, block_outside},
        {"hostile_weapon_block_past_end", "#Engine.tag.getTag(5).data.predictedResources", "number"},
        // A root in the process's memory and behind the map's tag data, read or written.
        {"hostile_icon_bitmap_in_process", sequences, root_outside},
        {"hostile_weapon_root_past_end", resource, root_outside},
        {"hostile_weapon_root_past_end", "(function() " + write + " end)()", root_outside},
        {"hostile_weapon_root_past_end", "Engine.tag.getTag(5).path", "string"},
        // A root that begins in the tag data and ends behind it.
        {"hostile_weapon_root_at_end", resource, root_outside},
        {"hostile_weapon_root_at_end", "(function() " + write + " end)()", root_outside},
        {"hostile_hud_globals_in_process", "Engine.userInterface.getHudGlobals().buttonIcons", root_outside},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(std::string(c.map) + ": " + c.chunk);
        load(c.map);
        const std::uint64_t before = tag_data_hash();
        EXPECT_EQ(outcome(c.chunk), c.expected);
        if(!std::string_view(c.map).ends_with("base")) {
            EXPECT_EQ(tag_data_hash(), before) << "nothing of the map's tag data changed";
        }
        expect_the_game_goes_on();
    }
}

// A reference that claims a path size far beyond its path's terminator, where the other tags' paths lie: a
// write of the path keeps to the path's own bytes, and every other tag keeps its path.
TEST_F(HostileMaps, APathWriteChangesNoByteOfAnotherTagsPath) {
    Plugins::LuaPlugin &plugin = load_lua_plugin_in_game("hostile_path_writes");
    load("hostile_model_path_size_large");
    const auto paths = [] {
        const Engine::TagDataHeader &header = *Engine::get_tag_data_address();
        std::vector<std::string> texts;
        for(std::uint32_t index = 0; index < header.tag_count; index++) {
            texts.emplace_back(header.tag_array[index].path);
        }
        return texts;
    };
    std::vector<std::string> expected = paths();
    ASSERT_EQ(expected.size(), 7U);
    ASSERT_EQ(expected[1], "ui\\hud\\default");
    ASSERT_EQ(play("sound\\dialog\\line"), std::vector<std::wstring>{L"Line"}); // the game keeps its samples
    const std::uint64_t before = tag_data_hash();
    struct Case {
        const char *path;
        const char *outcome;
    };
    const Case cases[] = {
        {"weapons\\\\rifle\\\\rifle2", "Path is too long"},
        {"ui\\\\hud\\\\default!", "Path is too long"},
        {"ui\\\\hud\\\\x", "ui\\hud\\x"},
        {"ui\\\\hud\\\\default", "ui\\hud\\default"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(run_lua(plugin.state(), std::string("local model = Engine.tag.getTag(5).data.model "
                                                      "local ok, e = pcall(function() model.path = '") +
                                              c.path + "' end) return ok and model.path or (e:gsub('^.*: ', ''))"),
                  c.outcome);
        if(std::string_view(c.outcome) != "Path is too long") {
            expected[1] = c.outcome;
        }
        EXPECT_EQ(paths(), expected);
        EXPECT_EQ(play("sound\\dialog\\line"), std::vector<std::wstring>{L"Line"}) << "the sound is found by its path";
    }
    EXPECT_EQ(tag_data_hash(), before) << "the path written back, the tag data is as the map loaded it";
    expect_the_game_goes_on();
}

TEST_F(HostileMaps, LookupsByPathNeverLeadTheGameOutOfTheTagData) {
    Plugins::LuaPlugin &plugin = load_lua_plugin_in_game("hostile_lookups");
    const auto lua_lookup = [&plugin](const char *path, const char *tag_class) {
        return run_lua(plugin.state(), std::string("local t = Engine.tag.getTag('") + path + "', '" + tag_class +
                                           "') return t and t.path or 'none'");
    };
    // The weapon's path at 0x1000: the weapons are not looked up; the other classes are.
    load("hostile_weapon_path_low");
    EXPECT_EQ(Engine::get_tag("weapons\\rifle\\rifle", Engine::TAG_CLASS_WEAPON), nullptr);
    EXPECT_EQ(lua_lookup("weapons\\\\rifle\\\\rifle", "weapon"), "none");
    EXPECT_EQ(Engine::get_tag("sound\\dialog\\line", Engine::TAG_CLASS_SOUND),
              &tag_of("sound\\dialog\\line", Engine::TAG_CLASS_SOUND));
    EXPECT_EQ(lua_lookup("sound\\\\dialog\\\\line", "sound"), "sound\\dialog\\line");
    expect_the_game_goes_on();

    // The globals' path at 0x1000: the generic fonts that the subtitles draw with every frame look the
    // globals up; the map's fonts are found all the same.
    load("hostile_globals_path_low");
    EXPECT_EQ(Engine::get_tag("globals\\globals", Engine::TAG_CLASS_GLOBALS), nullptr);
    EXPECT_TRUE(get_generic_font(GENERIC_FONT_CONSOLE).is_none());
    EXPECT_TRUE(get_generic_font(GENERIC_FONT_LARGE).is_none());
    EXPECT_TRUE(get_generic_font(GENERIC_FONT_TICKER).is_none()) << "no ticker font: the console's";
    EXPECT_NE(Engine::get_tag("ui\\hostile", Engine::TAG_CLASS_FONT), nullptr);
    EXPECT_EQ(play("sound\\dialog\\line"), std::vector<std::wstring>{L"Line"});
    expect_the_game_goes_on();
}

TEST_F(HostileMaps, TheGlobalsInterfaceBitmapsAreTheMapsOnlyAsFarAsItCountsThemInItsTagData) {
    struct Case {
        const char *map;
        bool console_font; // the font of the map's interface bitmaps, or none
    };
    for(const Case &c : {Case{"hostile_globals", true}, Case{"hostile_ui_bitmaps_none", false},
                         Case{"hostile_ui_bitmaps_past_end", false}}) {
        SCOPED_TRACE(c.map);
        load(c.map);
        const ResourceHandle font = tag_of("ui\\hostile", Engine::TAG_CLASS_FONT).handle;
        EXPECT_EQ(get_generic_font(GENERIC_FONT_CONSOLE), c.console_font ? font : ResourceHandle{ResourceHandle::none});
        EXPECT_TRUE(get_generic_font(GENERIC_FONT_SYSTEM).is_none());
        expect_the_game_goes_on();
    }
}

TEST_F(HostileMaps, LookupsByPathFindWhatTheGamesOwnLookupFindsOnEveryOtherMap) {
    // Every tag of every map that leads no lookup out of its tag data, by its path and class, and a
    // path that the map does not hold: the framework's lookup answers as the game's does.
    std::vector<std::string> maps;
    std::copy_if(hostile_maps.begin(), hostile_maps.end(), std::back_inserter(maps), [](const std::string &map) {
        return !map.ends_with("_path_low") && map.find("tag_") == std::string::npos;
    });
    maps.insert(maps.end(), {"importing_base", "depot"});
    std::size_t compared = 0;
    for(const std::string &map : maps) {
        SCOPED_TRACE(map);
        load(map);
        for(std::uint32_t index = 0; const Tag *tag = Engine::get_tag(index); index++) {
            const std::optional<std::string_view> path = Engine::tag_path(*tag);
            const std::string text = path ? std::string(*path) : "no\\such\\tag";
            for(const std::string &asked : {text, text + "_not"}) {
                const std::uint32_t game = Standin::game_tag_handle(tag->primary_class, asked.c_str());
                const Tag *found = Engine::get_tag(asked, tag->primary_class);
                EXPECT_EQ(found != nullptr ? found->handle.handle : ResourceHandle::none, game) << asked;
                compared++;
            }
        }
    }
    EXPECT_GT(compared, 100U);
}

TEST_F(HostileMaps, VehicleSeatsAndFontsAreReadOnlyInsideTheTagData) {
    const auto seat_by_index = [](std::uint32_t seat) {
        const ResourceHandle unit = Engine::get_object_table().create_object(
            tag_of("characters\\hostile\\hostile", Engine::TAG_CLASS_BIPED).handle, {0, 0, 0},
            ResourceHandle{ResourceHandle::none});
        const ResourceHandle vehicle = Engine::get_object_table().create_object(
            tag_of("vehicles\\hostile\\hostile", Engine::TAG_CLASS_VEHICLE).handle, {5, 0, 0},
            ResourceHandle{ResourceHandle::none});
        std::string result;
        new_transcript_lines();
        try {
            Engine::unit_scripting_enter_vehicle(unit, vehicle, seat);
            result = "seated";
        }
        catch(const std::runtime_error &error) {
            result = error.what();
        }
        for(const std::string &line : new_transcript_lines()) {
            if(line.starts_with("unit enter vehicle: ")) {
                result += line.substr(line.find(", seat "));
            }
        }
        return result;
    };
    // The hostile maps point 0x40 bytes behind their tag data, where the test leaves what an earlier map
    // could have left there: the valid map's seats and characters.
    const auto leave_behind = [](const void *bytes, std::size_t size) {
        std::memcpy(reinterpret_cast<void *>(static_cast<std::uintptr_t>(tag_data_end() + 0x40)), bytes, size);
    };
    load("hostile_vehicles");
    EXPECT_EQ(seat_by_index(0), "seated, seat \"H-driver\"");
    EXPECT_EQ(seat_by_index(1), "seat index out of bounds");
    const auto &seats = root<Vehicle>(tag_of("vehicles\\hostile\\hostile", Engine::TAG_CLASS_VEHICLE)).seats;
    const std::vector<std::byte> seat(reinterpret_cast<const std::byte *>(seats.elements),
                                      reinterpret_cast<const std::byte *>(seats.elements + 1));
    load("hostile_seats_past_end");
    leave_behind(seat.data(), seat.size());
    EXPECT_EQ(seat_by_index(0), "vehicle tag not found") << "no label that the map does not hold";
    expect_the_game_goes_on();

    const auto width = [] {
        return get_text_pixel_length("AB", FontArgument(tag_of("ui\\hostile", Engine::TAG_CLASS_FONT).handle));
    };
    load("hostile_fonts");
    const std::int16_t valid_width = width();
    EXPECT_GT(valid_width, 0);
    const auto &characters = root<Font>(tag_of("ui\\hostile", Engine::TAG_CLASS_FONT)).characters;
    const std::vector<std::byte> table(reinterpret_cast<const std::byte *>(characters.elements),
                                       reinterpret_cast<const std::byte *>(characters.elements + characters.count));
    load("hostile_font_chars_past_end");
    leave_behind(table.data(), table.size());
    EXPECT_EQ(width(), 0) << "no characters that the map does not hold";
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

TEST_F(HostileMaps, SamplesThatTheMapPresetsAreMeasuredByTheirSizeOrReadWhereTheyReallyAre) {
    struct Case {
        const char *map;
        const char *sound;
        const char *duration;           // and the subtitle's, when it is shown
        const wchar_t *shown = nullptr; // the subtitle, or none with the warning of the duration's error
    };
    const char *line = "sound\\dialog\\line";
    const char *ogg = "sound\\dialog\\ogg";
    const Case cases[] = {
        // The game reads the samples from the map file when it first plays a sound.
        {"hostile_samples", line, "100 ms", L"Line"},
        {"hostile_samples", ogg, "1001 ms", L"Ogg"},
        // PCM lasts what its size says, wherever its samples are said to lie.
        {"hostile_pcm_samples_low", line, "100 ms", L"Line"},
        // Ogg Vorbis is read from the map file where the memory cannot be read all through.
        {"hostile_ogg_samples_low", ogg, "1001 ms", L"Ogg"},
        {"hostile_ogg_samples_past_region", ogg, "1001 ms", L"Ogg"},
        // Memory that can be read is the samples, whatever it holds.
        {"hostile_ogg_samples_on_header", ogg, "Could not get sound duration: Invalid ogg vorbis input"},
        // Samples of the game's resource files, past the end of the map file or larger than it are not read.
        {"hostile_ogg_samples_external", ogg, "Samples not loaded yet"},
        {"hostile_ogg_samples_past_file", ogg, "Samples not loaded yet"},
        {"hostile_ogg_samples_huge", ogg, "Samples not loaded yet"},
    };
    Plugins::LuaPlugin &plugin = load_lua_plugin_in_game("hostile_samples", measuring_command_script);
    for(const Case &c : cases) {
        SCOPED_TRACE(std::string(c.map) + " " + c.sound);
        load(c.map);
        new_log();
        SoundPermutation &permutation = first_permutation(c.sound);
        subtitles_added.clear();
        Standin::game_play_sound(tag_of(c.sound, Engine::TAG_CLASS_SOUND).handle.handle);
        const std::string log = new_log();
        const std::string name = permutation.name.string;
        if(c.shown != nullptr) {
            ASSERT_EQ(subtitles_added.size(), 1U);
            EXPECT_EQ(subtitles_added[0].text, c.shown);
            EXPECT_EQ(std::to_string(subtitles_added[0].duration.count()) + " ms", c.duration);
            EXPECT_EQ(occurrences(log, "WARN"), 0U) << log;
        }
        else {
            EXPECT_TRUE(subtitles_added.empty());
            const std::string warning = "WARN [Vornelt] Could not show the subtitle of sound " + name + ": ";
            EXPECT_EQ(occurrences(log, warning + c.duration), 1U) << log;
        }
        EXPECT_EQ(duration_of(&permutation), c.duration);
        // A Lua plugin's console command measures the permutation that its tag's proxy leads to, the game's
        // console entered once at each stack alignment.
        const std::string duration = c.duration;
        const std::string measured = duration.ends_with(" ms") ? duration.substr(0, duration.size() - 3) : duration;
        const std::string command = std::string("hostile_samples_measure ") + (c.sound == line ? "line" : "ogg");
        for(std::uint32_t alignment : Standin::stack_alignments) {
            SCOPED_TRACE(alignment);
            enter_console_line(command.c_str());
            EXPECT_EQ(run_lua(plugin.state(), "local m = measured measured = nil return m"), measured);
        }
        expect_the_game_goes_on();
    }
    // An imported sound's samples lie in its own map's file, behind the loaded map's: they are read there.
    load("hostile_base", [] {
        Features::import_tag_from_map(std::string("hostile_ogg_samples_low"), "sound\\dialog\\ogg",
                                      Engine::TAG_CLASS_SOUND);
    });
    SoundPermutation &imported = first_permutation(ogg);
    ASSERT_EQ(imported.samples_pointer, 0x1000U) << "the map as it was written";
    EXPECT_GT(imported.samples.file_offset, std::filesystem::file_size(game_directory / "maps" / "hostile_base.map"));
    EXPECT_EQ(duration_of(&imported), "1001 ms");
    expect_the_game_goes_on();
}

// The game's code keeps its stack at 4-byte alignment: wherever it enters the framework, a plugin measures a
// valid Ogg Vorbis sound (whose page checksums take the carry-less path), at each of the four alignments of
// the game's entry.
TEST_F(HostileMaps, AValidOggSoundIsMeasuredWhereverTheGameEntersTheFramework) {
    const char *ogg = "sound\\dialog\\ogg";
    Plugins::LuaPlugin &plugin = load_lua_plugin_in_game("Everywhere", everywhere_script);
    load("hostile_samples");
    ASSERT_EQ(play(ogg), std::vector<std::wstring>{L"Ogg"}); // the game reads the samples in
    ASSERT_TRUE(renderer_started());                         // the frames draw their stages
    Standin::open_main_menu();
    Standin::show_post_carnage_report();
    ASSERT_TRUE(Standin::game_bind_input(Standin::InputDevice::keyboard, 30, 5));
    struct Entry {
        const char *what;
        std::function<void()> enter;
        std::vector<const char *> places; // where the plugin measures
    };
    const Entry entries[] = {
        {"a console command", [] { enter_console_line("everywhere_measure"); }, {"command"}},
        {"a tick", [] { game_main_loop_tick(); }, {"tick"}},
        {"a frame",
         [] { game_main_loop_frame(16); },
         {"frame", "camera", "uiRender", "widgetBackgroundRender", "hudRender", "hudElementBitmapRender",
          "navpointsRender", "postCarnageReportRender"}},
        {"a key press", [] { Standin::game_press_input(Standin::InputDevice::keyboard, 30); }, {"gameInput"}},
        {"a connect",
         [] { Standin::game_connect(*Standin::parse_ipv4_address("192.168.0.10"), 2302, ""); },
         {"serverConnect"}},
        // The load measures the map loaded before, whose sound has played.
        {"a map load",
         [ogg] {
             load("hostile_samples");
             play(ogg);
         },
         {"mapFileLoad", "mapLoad"}},
    };
    for(const Entry &entry : entries) {
        SCOPED_TRACE(entry.what);
        const std::array<std::uint32_t, 4> before = Standin::entries_by_alignment();
        for(std::size_t alignment = 0; alignment < Standin::stack_alignments.size(); alignment++) {
            entry.enter();
        }
        const std::array<std::uint32_t, 4> after = Standin::entries_by_alignment();
        for(std::size_t alignment = 0; alignment < after.size(); alignment++) {
            EXPECT_GE(after[alignment] - before[alignment], 1U)
                << "entries at " << Standin::stack_alignments[alignment];
        }
        for(const char *place : entry.places) {
            SCOPED_TRACE(place);
            const std::vector<std::string> measured =
                lines_of(run_lua(plugin.state(), std::string("local m = measured['") + place + "'] measured['" + place +
                                                     "'] = nil return (tostring(m):gsub(' ', '\\n'))"));
            EXPECT_GE(measured.size(), Standin::stack_alignments.size());
            EXPECT_EQ(std::count(measured.begin(), measured.end(), "1001"), measured.size())
                << testing::PrintToString(measured);
        }
    }
    // A command plays the sound with its subtitle, which lasts as long as the sound, measured afresh after
    // each map load.
    for(std::size_t alignment = 0; alignment < Standin::stack_alignments.size(); alignment++) {
        load("hostile_samples");
        subtitles_added.clear();
        enter_console_line("everywhere_play");
        ASSERT_EQ(subtitles_added.size(), 1U);
        EXPECT_EQ(subtitles_added[0].text, L"Ogg");
        EXPECT_EQ(subtitles_added[0].duration, std::chrono::milliseconds(1001));
    }
    expect_the_game_goes_on();
}

TEST_F(HostileMaps, ASoundPlayedAgainKeepsItsDurationUntilItsSamplesChangeOrTheNextMapLoad) {
    const char *ogg = "sound\\dialog\\ogg";
    load("hostile_samples");
    SoundPermutation &permutation = first_permutation(ogg);
    ASSERT_EQ(play(ogg), std::vector<std::wstring>{L"Ogg"}); // the game reads the samples in
    ASSERT_NE(permutation.samples_pointer, 0U);
    // The samples where the test holds them: measured anew, as they lie elsewhere.
    const auto *loaded = reinterpret_cast<const std::byte *>(static_cast<std::uintptr_t>(permutation.samples_pointer));
    std::vector<std::byte> samples(loaded, loaded + permutation.samples.size);
    const auto held = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(samples.data()));
    permutation.samples_pointer = held;
    // Ogg Vorbis data of 1000 ms behind the sound's own in the map file, with bytes that begin no page
    // between them.
    const SoundPermutation &other = first_permutation("sound\\dialog\\ogg_stereo");
    ASSERT_LE(permutation.samples.file_offset + other.samples.size, other.samples.file_offset);
    new_log();
    struct Step {
        const char *what;
        std::function<void()> change;
        std::vector<std::wstring> shown; // shown for its duration, or nothing with the warning
        std::chrono::milliseconds duration{1001};
    };
    const std::string invalid = "WARN [Vornelt] Could not show the subtitle of sound ogg: Could not get sound "
                                "duration: Invalid ogg vorbis input";
    const Step steps[] = {
        {"the samples moved", [] {}, {L"Ogg"}},
        // Bytes overwritten where the samples lie: the duration is kept, though measuring now fails.
        {"the same samples again", [&] { std::fill(samples.begin(), samples.end(), std::byte{0}); }, {L"Ogg"}},
        // Other samples (one byte fewer) are measured again.
        {"fewer samples", [&] { permutation.samples.size--; }, {}},
        {"the samples measured before", [&] { permutation.samples.size++; }, {L"Ogg"}},
        // Where the memory cannot be read, the samples are read from the map file: the sound's own with
        // the bytes behind them, as many as the other data holds, then the other data at its offset.
        {"the samples read from the map file",
         [&] {
             permutation.samples_pointer = 0x1000;
             permutation.samples.size = other.samples.size;
         },
         {L"Ogg"}},
        {"other samples of the same size in the map file",
         [&] { permutation.samples.file_offset = other.samples.file_offset; },
         {L"Ogg"},
         std::chrono::milliseconds(1000)},
        // A map load forgets every duration: the same permutation of the map loaded again, with the same
        // samples, is measured again.
        {"the next map load",
         [&] {
             load("hostile_samples");
             ASSERT_EQ(&first_permutation(ogg), &permutation);
             permutation.samples_pointer = held;
         },
         {}},
    };
    for(const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        new_log();
        EXPECT_EQ(play(ogg), step.shown);
        const std::string log = new_log();
        if(step.shown.empty()) {
            EXPECT_EQ(occurrences(log, invalid), 1U) << log;
        }
        else {
            ASSERT_EQ(subtitles_added.size(), 1U);
            EXPECT_EQ(subtitles_added[0].duration, step.duration);
        }
    }
    EXPECT_EQ(duration_of(&permutation), "Could not get sound duration: Invalid ogg vorbis input");
    load("hostile_samples");
}

TEST_F(HostileMaps, APermutationThatDoesNotLieInTheTagDataIsNotRead) {
    load("hostile_samples");
    const std::uintptr_t tag_data_end = 0x40440000 + Engine::get_map_header().tag_data_size;
    for(std::uintptr_t address :
        {std::uintptr_t{0x1000}, std::uintptr_t{region_end - 0x30}, tag_data_end - sizeof(SoundPermutation) + 4}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(duration_of(reinterpret_cast<SoundPermutation *>(address)), "Invalid permutation");
    }
    // The map's own permutation is measured as ever.
    play("sound\\dialog\\line");
    EXPECT_EQ(duration_of(&first_permutation("sound\\dialog\\line")), "100 ms");
    expect_the_game_goes_on();
}

TEST_F(HostileMaps, AReadOfNoBytesIntoNoBufferIsTheGamesOwnAndTheGameGoesOn) {
    // The valid map's button icons have no pixels: the game reads their 0 bytes into no buffer. Only a
    // read of at least one byte into no buffer is the game's running out of memory.
    load("hostile_base");
    new_transcript_lines();
    ASSERT_TRUE(Standin::game_read_tag_data("ui\\hud\\bitmaps\\button_icons"));
    const std::vector<std::string> lines = new_transcript_lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
        return line.starts_with("tag data read ui\\hud\\bitmaps\\button_icons bitmap 0: 0 bytes at ");
    })) << testing::PrintToString(lines);
    Event::MapFileDataReadEvent read(Event::EVENT_TIME_BEFORE, {INVALID_HANDLE_VALUE, nullptr, 0, nullptr});
    Event::EventHandler<Event::MapFileDataReadEvent>::dispatch(read);
    EXPECT_EQ(new_log().find("FATAL"), std::string::npos);
    expect_the_game_goes_on();
}

TEST_F(HostileMaps, ABitmapsTextureReachesDirect3DOnlyWhereTheGamesTextureCacheMadeIt) {
    ASSERT_TRUE(renderer_started());
    IDirect3DDevice9 *device = Standin::game_device();
    load("hostile_texture_preset");
    auto &bitmaps = root<Bitmap>(tag_of("ui\\hud\\bitmaps\\preset", Engine::TAG_CLASS_BITMAP)).bitmap_data;
    BitmapData &preset = bitmaps.elements[0];
    BitmapData &other = bitmaps.elements[1];
    ASSERT_EQ(preset.texture_cache_id, 0U) << "the map as it was written";
    ASSERT_EQ(preset.texture, 0x1000U);
    const auto *tag_data = reinterpret_cast<const std::byte *>(0x40440000);
    const std::vector<std::byte> before(tag_data, tag_data + Engine::get_map_header().tag_data_size);
    const auto bound_to = [device](DWORD stage) {
        IDirect3DBaseTexture9 *bound = nullptr;
        EXPECT_EQ(device->GetTexture(stage, &bound), D3D_OK);
        if(bound != nullptr) {
            bound->Release();
        }
        return static_cast<void *>(bound);
    };

    // The game's cache made no texture of the bitmap: it is loaded first, and its own texture bound.
    new_transcript_lines();
    Engine::set_bitmap_texture(device, 0, &preset);
    EXPECT_EQ(new_transcript_lines(), std::vector<std::string>{"bitmap loaded: 16x16, flags 1 1, texture made"});
    void *made = Standin::game_cached_texture(reinterpret_cast<const std::uint8_t *>(&preset));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(bound_to(0), made);
    EXPECT_EQ(preset.texture, reinterpret_cast<std::uintptr_t>(made));
    // Nothing of the tag data but the bitmap's cache id and texture changed.
    const std::size_t words = reinterpret_cast<const std::byte *>(&preset.texture_cache_id) - tag_data;
    const std::vector<std::byte> after(tag_data, tag_data + before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + words, after.begin()));
    EXPECT_TRUE(std::equal(before.begin() + words + 8, before.end(), after.begin() + words + 8));

    // Now that the cache holds it, it is bound again without a load.
    Engine::set_bitmap_texture(device, 1, &preset);
    EXPECT_TRUE(new_transcript_lines().empty());
    EXPECT_EQ(bound_to(1), made);

    // Another bitmap given the first one's cache id (as a plugin may set it) and a texture of its own
    // choosing: the cache made that texture for the first bitmap, not for this one.
    other.texture_cache_id = preset.texture_cache_id;
    other.texture = 0x1000;
    Engine::set_bitmap_texture(device, 2, &other);
    EXPECT_EQ(new_transcript_lines(), std::vector<std::string>{"bitmap loaded: 8x8, flags 1 1, texture made"});
    void *made_for_other = Standin::game_cached_texture(reinterpret_cast<const std::uint8_t *>(&other));
    ASSERT_NE(made_for_other, nullptr);
    EXPECT_NE(made_for_other, made);
    EXPECT_EQ(bound_to(2), made_for_other);

    // The cache gave up its last entry (its bound lowered, the entry's words left as they were): the
    // entry at the bound is none of the cache's, whatever it says, and the bitmap is loaded again.
    const std::uint32_t other_index = other.texture_cache_id & 0xFFFF;
    ASSERT_EQ(other_index + 1U, game_texture_cache.element_bound) << "the last entry of the cache";
    game_texture_cache.element_bound = static_cast<std::uint16_t>(other_index);
    Engine::set_bitmap_texture(device, 3, &other);
    EXPECT_EQ(new_transcript_lines(), std::vector<std::string>{"bitmap loaded: 8x8, flags 1 1, texture made"});
    void *made_again = Standin::game_cached_texture(reinterpret_cast<const std::uint8_t *>(&other));
    EXPECT_NE(made_again, made_for_other);
    EXPECT_EQ(bound_to(3), made_again);
    static_cast<IDirect3DTexture9 *>(made_for_other)->Release(); // the entry given up held it

    for(DWORD stage : {0, 1, 2, 3}) {
        device->SetTexture(stage, nullptr);
    }
    Standin::read_screen(); // the device's own thread has done what was asked of it
    expect_the_game_goes_on();
}

} // namespace
