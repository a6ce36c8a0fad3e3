// Maps inside a stand-in game client of the demo edition: the demo's header layout, its marks, its
// map list of 8-byte entries, the loaded map's name from the demo header, and tags of another map
// imported into a demo map.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <vornelt/engine/map.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/features/tag_data_importing.hpp>

#include "game/tags.hpp"
#include "game_test_support.hpp"
#include "lua_plugin_in_game.hpp"

namespace {

using namespace Vornelt::Engine;
using namespace VorneltTest;

class DemoMapGame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::strcpy(game_build_text, "halod");
        // Without the loading screen, each map load begins with the map load event, which drops the
        // import requests of the load before.
        start_framework_in_game_with_maps(
            {"demo_bloodgulch", "demo_retail_engine", "demo_bad_marks", "beavercreek", "armory"},
            R"({"loading_screen": {"enable": false}})");
    }
};

TEST_F(DemoMapGame, ListsTheDemoMapsInEntriesOfEightBytes) {
    ASSERT_EQ(get_engine_edition(), ENGINE_TYPE_DEMO);
    const MapList *list = get_map_list();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 2U);
    const std::size_t entry_size = map_list_entry_size(ENGINE_TYPE_DEMO);
    const char *names[2];
    for(std::size_t index = 0; index < 2; index++) {
        std::memcpy(&names[index], list->first_entry + index * entry_size, sizeof(names[index]));
    }
    EXPECT_STREQ(names[0], "demo_bloodgulch");
    EXPECT_STREQ(names[1], "demo_retail_engine");
    const std::string transcript = game_transcript();
    EXPECT_NE(transcript.find("map list: skipped demo_bad_marks"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("map list: skipped beavercreek"), std::string::npos) << transcript;
}

TEST_F(DemoMapGame, TheLoadedMapIsNamedByTheDemoHeader) {
    ASSERT_TRUE(Standin::game_start_map("demo_bloodgulch"));
    const MapHeaderDemo &header = get_demo_map_header();
    EXPECT_TRUE(header.is_valid());
    EXPECT_FALSE(get_map_header().is_valid()) << "the common layout's marks are not where the demo keeps them";
    EXPECT_EQ(header.engine_type, CACHE_FILE_DEMO);
    EXPECT_STREQ(header.name, "demo_bloodgulch");
    EXPECT_STREQ(get_map_name(), "demo_bloodgulch");
    EXPECT_STREQ(get_map_header().name, "") << "the common layout's name field is empty in a demo header";
    const std::string file = read_text_file(map_file("demo_bloodgulch"));
    ASSERT_GE(file.size(), sizeof(header));
    EXPECT_EQ(std::memcmp(&header, file.data(), sizeof(header)), 0) << "the header is the file's";
    EXPECT_EQ(header.file_size, file.size());
    ASSERT_LE(std::uint64_t{header.tag_data_offset} + header.tag_data_size, file.size());
    // The tag data as the file has it, but the tag array's address: the game reads the tag importing's
    // copy of the array, as in every edition.
    const auto *tag_data = reinterpret_cast<const std::byte *>(get_tag_data_address());
    EXPECT_EQ(std::memcmp(tag_data + 4, file.data() + header.tag_data_offset + 4, header.tag_data_size - 4), 0);
    EXPECT_EQ(
        std::memcmp(get_tag_data_address()->tag_array, file.data() + header.tag_data_offset + 40, 3 * sizeof(Tag)), 0);
    EXPECT_EQ(get_tag("ui\\shell\\bitmaps\\cursor", TAG_CLASS_BITMAP), get_tag(2U));
    EXPECT_FALSE(map_is_protected());

    // A demo header with the retail engine type carries the common marks.
    ASSERT_TRUE(Standin::game_start_map("demo_retail_engine"));
    EXPECT_TRUE(get_demo_map_header().is_valid());
    EXPECT_EQ(get_demo_map_header().game_type, MAP_SINGLE_PLAYER);
    EXPECT_STREQ(get_map_name(), "demo_retail_engine");

    // The demo engine's header with the common marks is refused; the loaded map stays.
    EXPECT_FALSE(Standin::game_start_map("demo_bad_marks"));
    EXPECT_NE(game_transcript().find("map demo_bad_marks refused: bad header marks"), std::string::npos);
    EXPECT_STREQ(get_map_name(), "demo_retail_engine");
}

TEST_F(DemoMapGame, ALuaPluginReadsTheDemoLayout) {
    ASSERT_TRUE(Standin::game_start_map("demo_bloodgulch"));
    const MapHeaderDemo &header = get_demo_map_header();
    lua_State *state = load_lua_plugin_in_game("Demo").state();
    EXPECT_EQ(run_lua(state, "local h = Engine.map.getCurrentMapHeader() return Engine.core.getEngineEdition(), "
                             "h.engineType, h.name, h.fileSize, h.tagDataOffset, h.tagDataSize, h.build, h.gameType, "
                             "h.crc32"),
              "demo|demo|demo_bloodgulch|" + std::to_string(read_text_file(map_file("demo_bloodgulch")).size()) + "|" +
                  std::to_string(header.tag_data_offset) + "|" + std::to_string(header.tag_data_size) + "|" +
                  header.build + "|" + (header.game_type == MAP_MULTIPLAYER ? "multiplayer" : "single_player") + "|" +
                  std::to_string(header.crc32));
    EXPECT_NE(header.tag_data_offset, get_map_header().tag_data_offset) << "the two layouts differ";
    EXPECT_EQ(run_lua(state, "return table.concat(Engine.map.getMapList(), ',')"), "demo_bloodgulch,demo_retail_engine")
        << "entries of eight bytes";
}

TEST_F(DemoMapGame, TagsOfAnotherMapAreImportedIntoADemoMap) {
    // The loaded map's tag data lies where its demo header says; the armory is a map of the custom edition.
    ScopedListener<Vornelt::Event::MapFileLoadEvent> request([](Vornelt::Event::MapFileLoadEvent &) {
        Vornelt::Features::import_tag_from_map(std::string("armory"), "weapons\\gun\\gun", TAG_CLASS_WEAPON);
    });
    const std::size_t log_before = game_log().size();
    ASSERT_TRUE(Standin::game_start_map("demo_bloodgulch"));
    const std::string log = game_log().substr(log_before);
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    EXPECT_EQ(get_tag_data_address()->tag_count, 3u + 4u);
    const Tag *gun = get_tag("weapons\\gun\\gun", TAG_CLASS_WEAPON);
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->handle.index(), 3u);
    EXPECT_EQ(get_tag("ui\\shell\\bitmaps\\cursor", TAG_CLASS_BITMAP), get_tag(2U)) << "the demo map's own tags stay";
    // The gun's pixels come from the armory's file, behind the demo map's own.
    const std::size_t transcript_before = game_transcript().size();
    ASSERT_TRUE(Standin::game_read_tag_data("weapons\\gun\\bitmaps\\gun"));
    const std::string transcript = game_transcript().substr(transcript_before);
    EXPECT_NE(transcript.find(": 16 bytes at "), std::string::npos) << transcript;
    EXPECT_NE(transcript.find(": A0A1A2A3A4A5A6A7A8A9AAABACADAEAF\n"), std::string::npos) << transcript;
}

} // namespace
