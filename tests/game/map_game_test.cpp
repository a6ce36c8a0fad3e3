// Maps inside a stand-in game (built for each side, custom edition): the game lists the maps of its
// maps folder, loads map files written by the map file writer, refuses bad ones, and the framework
// reads the loaded map's header, tags and map list, and checks its tag data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <vornelt/engine/map.hpp>
#include <vornelt/engine/tag.hpp>

#include "engine/tag_data/tag_lookup.hpp"
#include "game_test_support.hpp"

// Calls `function` with two 32-bit arguments and returns its result. `after` needs room for seven
// words: the stub test below reads six register values from it and then a flags word whose bit 0
// is the carry flag.
extern "C" std::uint32_t call_with_marked_registers(void *function, std::uint32_t first, std::uint32_t second,
                                                    std::uint32_t *after);

namespace {

using namespace Vornelt::Engine;
using namespace VorneltTest;

// A map's name without folder or extension, and the answer `map_is_protected` must give once it is
// loaded. A name that starts with "rules_" gets its file through that prefix; another name must
// stand in `listed_maps` too, or no file is made for it.
struct ProtectionCase {
    const char *map;
    bool is_protected;
};

// One map per rule, each broken once, the edges of the rules, and addresses that lead out of the region.
constexpr ProtectionCase protection_cases[] = {
    {"rules_valid", false},
    {"rules_no_scenario", true},
    {"rules_scenario_not_scnr", true},
    {"rules_scenario_index_at_count", true},
    {"rules_empty_path", true},
    {"rules_path_below_region", true},
    {"rules_path_at_region_end", true},
    {"rules_path_at_region_start", false},
    {"rules_unlisted_bsp", true},
    {"rules_no_bsp_entries", true},
    {"rules_no_bsps_at_all", false},
    {"rules_object_with_root", true},
    {"rules_unit_with_root", true},
    {"rules_unknown_class_with_root", true},
    {"rules_duplicate_bitmap", true},
    {"rules_duplicate_without_root", false},
    {"rules_duplicate_after_rootless", false},
    {"rules_duplicate_among_classes", true},
    {"rules_same_path_five_classes", false},
    {"rules_duplicate_bsp", true},
    {"rules_tag_array_outside", true},
    {"rules_tag_count_past_region", true},
    {"rules_scenario_root_none", true},
    {"rules_scenario_root_below", true},
    {"rules_scenario_entries_at_end", true},
    {"rules_bsp_entries_outside", true},
    {"rules_bsp_entries_past_region", true},
    {"rules_root_none_without_bsps", false},
    {"beavercreek", false},
    {"a10", false},
};

// The maps whose headers pass the check for the map list. That check does not cover loading:
// "beyond_the_end" and "too_large" are listed, yet the game refuses to load them.
const std::vector<std::string> listed_maps = {"a10", "beavercreek", "beyond_the_end", "too_large", "ui"};
// Maps that are left out of the list and also refused on load, for the marks in their headers.
const std::vector<std::string> unlisted_maps = {"bad_marks", "swapped_marks", "demo_bloodgulch"};

// Reads in binary mode, so that the string's size and bytes equal the file's. A file that cannot
// be opened gives an empty string.
std::string read_file(const std::filesystem::path &path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The tests share one running game, and the map that one test loads stays loaded for the next. A
// test that looks at a map therefore starts it first.
class MapGame : public testing::Test {
protected:
    // Runs once, before the first test. The map files must be named here, before the game starts,
    // since its list is made from the folder.
    static void SetUpTestSuite() {
        std::vector<std::string> maps = listed_maps;
        maps.insert(maps.end(), unlisted_maps.begin(), unlisted_maps.end());
        for(const auto &c : protection_cases) {
            // `rfind` with position 0 can match at the very start and nowhere else, so this is a
            // prefix test. It passes over "beavercreek" and "a10", which `listed_maps` already
            // brought in; without it they would be named twice.
            if(std::string_view(c.map).rfind("rules_", 0) == 0) {
                maps.push_back(c.map);
            }
        }
        start_framework_in_game_with_maps(maps);
    }

    // Reads the array's address afresh at each call, because a map load can change it: on the
    // client, tag importing gives the game an array of its own. Don't keep the result across a map
    // start.
    static const Tag *tags() { return get_tag_data_address()->tag_array; }
};

// The expected names come from the same tables that the suite's setup uses, so a new "rules_" case
// extends this test by itself.
TEST_F(MapGame, ListsTheMapsOfItsFolderWhoseHeadersAreGood) {
    const MapList *list = get_map_list();
    ASSERT_NE(list, nullptr);
    std::vector<std::string> expected = listed_maps;
    for(const auto &c : protection_cases) {
        if(std::string_view(c.map).rfind("rules_", 0) == 0) {
            expected.push_back(c.map);
        }
    }
    // The entries are compared position by position, and the game's list is in the order of its
    // names, so the expected names need that order too.
    std::sort(expected.begin(), expected.end());
    // Stops the test on a mismatch, since the loop below would otherwise read entries beyond the
    // end of a shorter list.
    ASSERT_EQ(list->count, expected.size());
    // The size of an entry depends on the edition, so the list is walked in bytes and not as an
    // array of one struct type.
    const std::size_t entry_size = map_list_entry_size(get_engine_edition());
    EXPECT_EQ(entry_size, 16U);
    for(std::size_t index = 0; index < expected.size(); index++) {
        const char *name;
        // An entry begins with the pointer to its name. With 16 bytes an entry, the pointer of
        // entry 2 is copied from byte 32.
        std::memcpy(&name, list->first_entry + index * entry_size, sizeof(name));
        EXPECT_STREQ(name, expected[index].c_str()) << index;
    }
    const std::string transcript = game_transcript();
    for(const auto &name : unlisted_maps) {
        EXPECT_NE(transcript.find("map list: skipped " + name + " (not a map of this edition)"), std::string::npos)
            << transcript;
    }
}

// Compares the loaded map with its file three ways: the header byte for byte, then the tag data,
// then single fields against fixed numbers. The fixed numbers catch a mistake that the file and
// the game would share.
TEST_F(MapGame, LoadsAMapWrittenFromADescription) {
    ASSERT_TRUE(Standin::game_start_map("beavercreek"));
    const std::string file = read_file(map_file("beavercreek"));
    const MapHeader &header = get_map_header();
    EXPECT_TRUE(header.is_valid());
    EXPECT_EQ(std::memcmp(&header, file.data(), sizeof(MapHeader)), 0) << "the header is the file's";
    EXPECT_STREQ(get_map_name(), "beavercreek");
    EXPECT_STREQ(header.build, "01.00.00.0609");
    EXPECT_EQ(header.engine_type, CACHE_FILE_CUSTOM_EDITION);
    EXPECT_EQ(header.game_type, MAP_MULTIPLAYER);
    EXPECT_EQ(header.file_size, file.size());

    const auto tag_data = read_tag_data(map_file("beavercreek"));
    // The comparisons below take their length from `tag_data`, so a different size has to end the
    // test here.
    ASSERT_EQ(header.tag_data_size, tag_data.size());
    const TagDataHeader &tag_header = *get_tag_data_address();
#ifdef STANDIN_CLIENT
    // On the client, tag importing points the game at a tag array of its own: a copy of the map's.
    const std::size_t array_word = sizeof(tag_header.tag_array);
    // The first word of the tag data is the address of the tag array, which differs from the
    // file's on the client. The comparison starts behind that word and covers all the rest.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const std::byte *>(get_tag_data_address()) + array_word,
                          tag_data.data() + array_word, tag_data.size() - array_word),
              0)
        << "at 0x40440000";
    // The copied array is checked against the entries in the file, which follow the tag data
    // header directly. Eight is this map's tag count.
    EXPECT_EQ(std::memcmp(tag_header.tag_array, tag_data.data() + sizeof(TagDataHeader), 8 * sizeof(Tag)), 0);
#else
    // Here the array's address is still the one from the file, so the whole block can be compared,
    // first word included.
    EXPECT_EQ(std::memcmp(get_tag_data_address(), tag_data.data(), tag_data.size()), 0) << "at 0x40440000";
#endif
    EXPECT_EQ(tag_header.tag_count, 8U);
    EXPECT_EQ(tag_header.scenario_tag_handle, tags()[0].handle);
    EXPECT_EQ(tag_header.model_part_count, 3U);
    EXPECT_EQ(tag_header.vertex_size, 68U);
    // The client's check below reads 256 bytes of the model buffer, so the size must be right
    // before it.
    ASSERT_EQ(tag_header.model_data_size, 256U);
#ifdef STANDIN_CLIENT
    const auto *model = static_cast<const unsigned char *>(Standin::game_model_data_buffer());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(std::all_of(model, model + 256, [](unsigned char b) { return b == 0x5A; })) << "the model data";
    const char *start_line = "game start beavercreek (multiplayer)";
#else
    const char *start_line = "game start beavercreek (dedicated server)";
#endif
    const std::string transcript = game_transcript();
    for(const char *line : {start_line, "map load beavercreek", "map beavercreek loaded: 8 tags"}) {
        EXPECT_NE(transcript.find(line), std::string::npos) << line << "\n" << transcript;
    }
}

#ifdef STANDIN_CLIENT
TEST_F(MapGame, ClientStartsSinglePlayerMapsAsSuch) {
    ASSERT_TRUE(Standin::game_start_map("a10"));
    EXPECT_STREQ(get_map_name(), "a10");
    EXPECT_EQ(get_map_header().game_type, MAP_SINGLE_PLAYER);
    EXPECT_NE(game_transcript().find("game start a10 (single player)"), std::string::npos);
}
#endif

TEST_F(MapGame, FindsTagsByHandleIndexAndPath) {
    ASSERT_TRUE(Standin::game_start_map("beavercreek"));
    const Tag *first = tags();
    // By index: the last entry is count - 1.
    EXPECT_EQ(get_tag(0U), first);
    EXPECT_EQ(get_tag(7U), first + 7);
    // Index 8 equals the tag count and is the first one out of range, so the lookup answers null.
    EXPECT_EQ(get_tag(8U), nullptr);
    EXPECT_EQ(get_tag(0xFFFFFFFFU), nullptr);
    // By handle: the index half counts, whatever the id half holds.
    EXPECT_EQ(get_tag(ResourceHandle{0x12340005}), first + 5);
    EXPECT_EQ(get_tag(first[5].handle), first + 5);
    // The low half is the index: 0xE17C0008 asks for entry 8 of 8, one past the last. In the next
    // line the low half is 65535, far past the end, with an id half of zero.
    EXPECT_EQ(get_tag(ResourceHandle{0xE17C0008}), nullptr);
    EXPECT_EQ(get_tag(ResourceHandle{0x0000FFFF}), nullptr);
    EXPECT_EQ(get_tag(ResourceHandle{ResourceHandle::none}), nullptr);
    EXPECT_EQ(get_tag_address_from_id(0x12340005), first + 5);
    EXPECT_EQ(get_tag_address_from_id(0xFFFFFFFF), nullptr);
    // By path, through the game's own lookup: it ignores case and matches the primary class only.
    EXPECT_EQ(get_tag("characters\\cyborg\\cyborg", TAG_CLASS_BIPED), first + 3);
    EXPECT_EQ(get_tag("CHARACTERS\\Cyborg\\CYBORG", TAG_CLASS_BIPED), first + 3);
    EXPECT_EQ(get_tag("characters\\cyborg\\cyborg", TAG_CLASS_UNIT), nullptr);
    EXPECT_EQ(get_tag("levels\\test\\beavercreek\\beavercreek", TAG_CLASS_SCENARIO), first);
    // The scenario and its structure share one path, so the class alone decides between entry 0
    // and entry 1.
    EXPECT_EQ(get_tag("levels\\test\\beavercreek\\beavercreek", TAG_CLASS_SCENARIO_STRUCTURE_BSP), first + 1);
    // The front part of a path is no match; the whole path has to agree.
    EXPECT_EQ(get_tag("characters\\cyborg", TAG_CLASS_BIPED), nullptr);
    // What the entries hold.
    EXPECT_EQ(first[3].secondary_class, TAG_CLASS_UNIT);
    EXPECT_EQ(first[3].tertiary_class, TAG_CLASS_OBJECT);
    EXPECT_EQ(tag_path(first[3]), "characters\\cyborg\\cyborg");
    // The last tag has no data in memory, yet its entry exists and the index lookup above returns
    // it.
    EXPECT_EQ(first[7].data, reinterpret_cast<std::byte *>(0xFFFFFFFF));
}

TEST_F(MapGame, TheTagLookupStubKeepsTheCallersRegistersAndFlags) {
    ASSERT_TRUE(Standin::game_start_map("beavercreek"));
    const char *found = "characters\\cyborg\\cyborg";
    const char *missing = "characters\\elite\\elite";
    // One path that is found and one that is not, so that the registers are checked on both ways
    // out of the lookup.
    struct Case {
        const char *path;
        std::uint32_t handle;
    };
    for(const Case &c : {Case{found, tags()[3].handle.handle}, Case{missing, 0xFFFFFFFF}}) {
        std::uint32_t after[7] = {};
        std::uint32_t handle = call_with_marked_registers(
            reinterpret_cast<void *>(&get_tag_handle),
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(c.path)), TAG_CLASS_BIPED, after);
        EXPECT_EQ(handle, c.handle) << c.path;
        // Each register carries its own mark, from 0x11111111 for the first to 0x66666666 for the
        // sixth, so two swapped registers show up as well as a lost one.
        for(std::uint32_t index = 0; index < 6; index++) {
            EXPECT_EQ(after[index], 0x11111111U * (index + 1)) << c.path << ", register " << index;
        }
        EXPECT_EQ(after[6] & 1U, 1U) << "the carry flag, " << c.path;
    }
}

// Each refusal must come before anything of the loaded map is overwritten. The test compares the
// whole tag data region, the header and the map name after every refused map.
TEST_F(MapGame, RefusedMapsLeaveTheLoadedMapAsItWas) {
    ASSERT_TRUE(Standin::game_start_map("beavercreek"));
    const auto *region = reinterpret_cast<const std::byte *>(get_tag_data_address());
    // A copy of the full region and not just of the map's own tag data, so that stray bytes
    // written behind that data are noticed too.
    const std::vector<std::byte> region_before(region, region + tag_data_region_size);
    // Copied by value, since `get_map_header` hands out a reference to the live header, which
    // would change along with a wrong load.
    const MapHeader header_before = get_map_header();
    struct Refusal {
        const char *map;
        const char *line;
    };
    // "too_large" is one byte over the limit, 24117249 against 24117248, which tests the exact
    // edge of the size rule.
    for(const Refusal &refusal : {
            Refusal{"missing_map", "map missing_map refused: cannot open maps\\missing_map.map (error 2)"},
            Refusal{"bad_marks", "map bad_marks refused: bad header marks"},
            Refusal{"swapped_marks", "map swapped_marks refused: bad header marks"},
            Refusal{"demo_bloodgulch", "map demo_bloodgulch refused: bad header marks"},
            Refusal{"too_large", "map too_large refused: 24117249 bytes of tag data do not fit the tag data "
                                 "region of 24117248 bytes"},
            Refusal{"beyond_the_end", "map beyond_the_end refused: its tag data lies beyond the end of the file"},
        }) {
        EXPECT_FALSE(Standin::game_start_map(refusal.map)) << refusal.map;
        EXPECT_NE(game_transcript().find(refusal.line), std::string::npos) << refusal.line;
        EXPECT_TRUE(std::equal(region_before.begin(), region_before.end(), region)) << refusal.map;
        EXPECT_EQ(std::memcmp(&get_map_header(), &header_before, sizeof(MapHeader)), 0) << refusal.map;
        EXPECT_STREQ(get_map_name(), "beavercreek") << refusal.map;
    }
    // The loaded map's file still serves the game's reads, and its tags are found.
    // (The sound tag names where its data lies in the file and how long it is.)
    std::uint32_t sound_at[2];
    std::memcpy(sound_at, tags()[6].data, sizeof(sound_at));
    // The length must equal the size of the buffer that is read next.
    ASSERT_EQ(sound_at[1], 13U);
    char sound[13] = {};
    ASSERT_TRUE(Standin::game_read_loaded_map(sound, sound_at[0], sizeof(sound)));
    // The expected text contains zero bytes, so its length of 13 is given; without it the string
    // would end after "RIFF".
    EXPECT_EQ(std::string(sound, sizeof(sound)), std::string("RIFF\0\0\0\0WAVEf", 13));
    EXPECT_EQ(get_tag("weapons\\assault rifle\\assault rifle", TAG_CLASS_WEAPON), tags() + 4);
}

// Every map of the table is started in the same game, one after the other, so a map's answer must
// not depend on the map before it.
TEST_F(MapGame, MapIsProtectedWhenItsTagDataBreaksARule) {
    for(const auto &c : protection_cases) {
        ASSERT_TRUE(Standin::game_start_map(c.map)) << c.map;
        bool expected = c.is_protected;
        if(std::string_view(c.map) == "rules_path_at_region_start") {
            // The path's text is the header's first bytes: the address of the tag array that tag importing
            // gave the game, a heap address whose first byte may be zero, which makes the path empty.
            expected = *reinterpret_cast<const char *>(get_tag_data_address()) == '\0';
        }
        EXPECT_EQ(map_is_protected(), expected) << c.map;
    }
}

} // namespace
