// Tag importing inside a stand-in game client whose settings turn the loading screen off, so that the
// map load event comes from the game's own map loading: requests made by a map load listener (as a
// plugin makes them), the tags of other map files in the loaded map's tag array, their model data in
// the game's model data buffer and their sound and bitmap data served from the other files; maps broken
// in one way each; copies, restores and reference rewrites of the loaded map's tags; the imported tags
// read through every bounded reader of the loaded map's tag data.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include <vornelt/engine/map.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/events.hpp>
#include <vornelt/features/tag_data_importing.hpp>
#include <vornelt/output/fonts.hpp>
#include <vornelt/output/text.hpp>

#include "engine/tag_data/tag_data_spaces.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"
#include "engine/vehicle_seat.hpp"
#include "features/tag_importing/tag_data_importing.hpp"
#include "features/tag_importing/tag_data_importing_state.hpp"
#include "game/tags.hpp"
#include "game_test_support.hpp"
#include "lua_plugin_in_game.hpp"
#include "runtime_error_of.hpp"

namespace {

using namespace Vornelt;
using namespace Vornelt::Engine::TagDefinitions;
using namespace VorneltTest;
using Engine::ResourceHandle;
using Engine::Tag;
namespace fs = std::filesystem;

const std::vector<std::string> maps = {"importing_base",
                                       "importing_base_full",
                                       "importing_empty",
                                       "importing_base_short_header",
                                       "importing_base_scattered",
                                       "importing_base_model_on_header",
                                       "importing_base_pixels_on_model",
                                       "armory",
                                       "depot",
                                       "armory_globals",
                                       "armory_short_header",
                                       "armory_huge_model",
                                       "armory_block_outside",
                                       "armory_compressed",
                                       "far_data",
                                       "lettering",
                                       "far_model"};

/// What a plugin's map load listener asks for at the next map load's "before".
std::function<void()> requests;

/// Loads a map as the game does; `make` makes the requests of a plugin's map load listener.
bool load_map(const char *name, std::function<void()> make = {}) {
    requests = std::move(make);
    const bool loaded = Standin::game_start_map(name);
    requests = {};
    return loaded;
}

std::vector<std::byte> file_tag_data(const std::string &map) {
    return read_tag_data(map_file(map));
}

const std::byte *game_tag_data() {
    return reinterpret_cast<const std::byte *>(Engine::get_tag_data_address());
}

Tag &tag_of(const char *path, Engine::TagClassInt tag_class) {
    Tag *tag = Engine::get_tag(path, tag_class);
    if(tag == nullptr) {
        throw std::runtime_error(std::string("no tag ") + path);
    }
    return *tag;
}

template <typename S>
S &root(const Tag &tag) {
    return *reinterpret_cast<S *>(tag.data);
}

bool in_region(const void *address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    return at >= 0x40440000 && at < 0x40440000 + Engine::tag_data_region_size;
}

/// What a text that only grows gained since the last call for it.
template <std::string (*read)()>
std::string gained() {
    static std::size_t seen = 0;
    const std::string text = read();
    const std::string lines = text.substr(std::min(seen, text.size()));
    seen = text.size();
    return lines;
}

std::string new_transcript() {
    return gained<game_transcript>();
}

std::string new_log() {
    return gained<game_log>();
}

std::uint32_t file_size(const std::string &map) {
    return static_cast<std::uint32_t>(fs::file_size(map_file(map)));
}

const std::string file_name_of_armory = "armory";

class TagImportingGame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Once for the process, for this suite and those derived from it.
        static bool started = [] {
            start_framework_in_game_with_maps(maps, R"({"loading_screen": {"enable": false}})");
            return true;
        }();
        static ScopedListener<Event::MapLoadEvent> plugin([](Event::MapLoadEvent &event) {
            if(event.time == Event::EVENT_TIME_BEFORE && requests) {
                requests();
            }
        });
        (void)started;
    }
};

TEST_F(TagImportingGame, OperationsBeforeAnyMapHasLoadedAreRefused) {
    const std::string no_map = "No loaded map cache: no map has been loaded since the framework started";
    EXPECT_EQ(runtime_error_of([] { Features::clone_tag({0xE1740000}, "copy"); }), no_map);
    EXPECT_EQ(runtime_error_of([] { Features::reload_tag_data({0xE1740000}); }), no_map);
    EXPECT_EQ(Features::get_tag_copy({0xE1740000}, "copy"), nullptr);
    EXPECT_EQ(Features::get_imported_tag("armory", "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON), nullptr);
    new_transcript();
    enter_console_line("vornelt_imported_tag_data_info");
    EXPECT_NE(new_transcript().find(": No tag data imported from secondary maps"), std::string::npos);
}

TEST_F(TagImportingGame, AMapLoadWithoutRequestsGivesTheGameACopyOfItsTagArray) {
    new_log();
    ASSERT_TRUE(load_map("importing_base"));
    const std::string log = new_log();
    std::size_t at = 0;
    for(const char *line : {"Preparing to load map ", "Reading tag data from loaded map...",
                            "Initializing virtual tag data...", "Importing tag data from other maps...",
                            "Updating tag data header...", "Allocating model data buffer for secondary maps..."}) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    const auto file = file_tag_data("importing_base");
    const Engine::TagDataHeader &header = *Engine::get_tag_data_address();
    EXPECT_FALSE(in_region(header.tag_array));
    EXPECT_EQ(header.tag_count, 8u);
    EXPECT_EQ(std::memcmp(header.tag_array, file.data() + 40, 8 * sizeof(Tag)), 0);
    EXPECT_EQ(std::memcmp(game_tag_data() + 4, file.data() + 4, file.size() - 4), 0) << "the rest as the game read it";
    EXPECT_EQ(tag_of("weapons\\pistol\\pistol", Engine::TAG_CLASS_WEAPON).handle.index(), 2u);
    // The game's own reads go on as ever.
    ASSERT_TRUE(Standin::game_read_tag_data("ui\\shell\\cursor"));
    EXPECT_NE(new_transcript().find(": 16 bytes at "), std::string::npos);
    EXPECT_EQ(std::memcmp(Standin::game_model_data_buffer(), "\x01\x02\x03\x04", 4), 0);
}

TEST_F(TagImportingGame, AMapWithoutTagsLoadsWithImports) {
    new_log();
    ASSERT_TRUE(load_map("importing_empty", [] {
        Features::import_tag_from_map(file_name_of_armory, "sound\\gun\\fire", Engine::TAG_CLASS_SOUND);
    }));
    EXPECT_EQ(new_log().find("ERROR"), std::string::npos);
    ASSERT_EQ(Engine::get_tag_data_address()->tag_count, 1u);
    // Without a last tag of the loaded map, the first imported tag gets the first handle.
    EXPECT_EQ(tag_of("sound\\gun\\fire", Engine::TAG_CLASS_SOUND).handle.handle, 0xE1740000u);
}

class Imported : public TagImportingGame {
protected:
    void SetUp() override {
        const fs::path depot = game_directory / "maps" / "depot.map";
        ASSERT_TRUE(load_map("importing_base", [depot] {
            Features::import_tag_from_map(file_name_of_armory, "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
            Features::import_tag_from_map(file_name_of_armory, "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
            Features::import_tags_from_map(depot);
            Features::import_tags_from_map(depot);
            Features::import_tag_from_map(file_name_of_armory, "weapons\\gun\\chain_a", Engine::TAG_CLASS_NONE);
        }));
    }
};

TEST_F(Imported, TheTagsOfOtherMapsAreFoundByPathAndClassWithTheirDependencies) {
    {
        std::lock_guard lock(Features::state_mutex());
        const auto &state = Features::importing_state();
        ASSERT_EQ(state.secondary_maps.size(), 2u);
        EXPECT_EQ(state.secondary_maps[0]->requested_tags.size(), 2u) << "a request asked for twice is one request";
    }
    // The armory's weapon with its model, bitmap and sound, its chain of two; the depot's five tags
    // (its globals cannot be imported).
    EXPECT_EQ(Engine::get_tag_data_address()->tag_count, 8u + 4u + 2u + 4u);
    const Tag &gun = tag_of("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
    const Tag &gun_model = tag_of("weapons\\gun\\gun", Engine::TAG_CLASS_GBXMODEL);
    const Tag &gun_bitmap = tag_of("weapons\\gun\\bitmaps\\gun", Engine::TAG_CLASS_BITMAP);
    const Tag &fire = tag_of("sound\\gun\\fire", Engine::TAG_CLASS_SOUND);
    EXPECT_GE(gun.handle.index(), 8u);
    EXPECT_EQ(root<Weapon>(gun).model.tag_handle, gun_model.handle);
    EXPECT_EQ(root<Weapon>(gun).predicted_resources.elements[0].tag, gun_bitmap.handle);
    EXPECT_EQ(root<Weapon>(gun).predicted_resources.elements[1].tag, fire.handle);
    EXPECT_EQ(root<Sound>(fire).pitch_ranges.elements[0].permutations.elements[0].sound_tag_handle_0, fire.handle);
    const Tag &rifle = tag_of("weapons\\rifle\\rifle", Engine::TAG_CLASS_WEAPON);
    EXPECT_EQ(root<Weapon>(rifle).model.tag_handle, tag_of("weapons\\rifle\\rifle", Engine::TAG_CLASS_GBXMODEL).handle);
    EXPECT_EQ(Engine::get_tag("globals\\globals", Engine::TAG_CLASS_GLOBALS), nullptr);
    const Tag &chain_a = tag_of("weapons\\gun\\chain_a", Engine::TAG_CLASS_TAG_COLLECTION);
    const Tag &chain_b = tag_of("weapons\\gun\\chain_b", Engine::TAG_CLASS_TAG_COLLECTION);
    EXPECT_EQ(root<TagCollection>(chain_a).tags.elements[0].reference.tag_handle, chain_b.handle);
    EXPECT_EQ(root<TagCollection>(chain_b).tags.elements[0].reference.tag_handle, chain_a.handle);

    EXPECT_EQ(Features::get_imported_tag("armory", "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON), &gun);
    EXPECT_EQ(Features::get_imported_tag("depot", "weapons\\rifle\\rifle", Engine::TAG_CLASS_WEAPON), &rifle);
    EXPECT_EQ(Features::get_imported_tag("armory", "weapons\\gun\\gun", Engine::TAG_CLASS_NONE), nullptr);
    EXPECT_EQ(Features::get_imported_tag("depot", "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON), nullptr);

    // The model offsets follow the model data: the loaded map's 32 bytes, the armory's 16, the depot's.
    const auto &gun_part = root<Gbxmodel>(gun_model).geometries.elements[0].parts.elements[0];
    EXPECT_EQ(gun_part.triangle_offset, 4u + 32 + 4 - 32);
    EXPECT_EQ(gun_part.vertex_offset, 0u + 32);
    const auto &rifle_part = root<Gbxmodel>(tag_of("weapons\\rifle\\rifle", Engine::TAG_CLASS_GBXMODEL))
                                 .geometries.elements[0]
                                 .parts.elements[0];
    EXPECT_EQ(rifle_part.triangle_offset, 2u + 48 + 12 - 32);
    EXPECT_EQ(rifle_part.vertex_offset, 10u + 48);
}

TEST_F(Imported, TheModelDataOfTheSecondaryMapsFollowsTheLoadedMapsInTheGamesBuffer) {
    const auto *model = static_cast<const unsigned char *>(Standin::game_model_data_buffer());
    const std::vector<unsigned char> expected = {
        0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12,
        0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0xA1, 0xA2, 0xA3, 0xA4,
        0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5,
        0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7};
    EXPECT_EQ(std::vector<unsigned char>(model, model + expected.size()), expected);
    // The game's allocation of its buffer grows by exactly the secondary maps' model data.
    std::uint32_t size = 32;
    on_model_data_buffer_alloc(&size);
    EXPECT_EQ(size, 32u + 16u + 24u);
}

TEST_F(Imported, ReadsPastTheLoadedMapAreServedFromTheirFileByteForByte) {
    new_transcript();
    for(const char *path : {"weapons\\gun\\bitmaps\\gun", "sound\\gun\\fire", "weapons\\rifle\\bitmaps\\rifle",
                            "sound\\rifle\\fire", "ui\\shell\\cursor"}) {
        EXPECT_TRUE(Standin::game_read_tag_data(path)) << path;
    }
    const std::string transcript = new_transcript();
    for(const char *bytes :
        {"bitmap 0: 16 bytes at ", ": A0A1A2A3A4A5A6A7A8A9AAABACADAEAF\n", "samples 0.0: 12 bytes at ",
         ": E0E1E2E3E4E5E6E7E8E9EAEB\n", "samples 0.1: 8 bytes at ", ": F0F1F2F3F4F5F6F7\n", ": 9091929394959697\n",
         ": 8081828384858687888990\n", ": B0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF\n"}) {
        EXPECT_NE(transcript.find(bytes), std::string::npos) << bytes << "\n" << transcript;
    }
    // The gun's pixels lie at the armory's offset of them plus the loaded map's file size.
    const Tag &gun_bitmap = tag_of("weapons\\gun\\bitmaps\\gun", Engine::TAG_CLASS_BITMAP);
    const std::uint32_t offset = root<Bitmap>(gun_bitmap).bitmap_data.elements[0].pixel_data_offset;
    EXPECT_GT(offset, file_size("importing_base"));

    // A read at the loaded map's end is the game's; one byte further is the first secondary map's byte 1.
    const std::uint32_t base = file_size("importing_base");
    char bytes[16] = {};
    EXPECT_FALSE(Standin::game_read_loaded_map(bytes, base, 1)) << "the loaded map's file ends there";
    ASSERT_TRUE(Standin::game_read_loaded_map(bytes, base + 1, 4));
    EXPECT_EQ(std::string(bytes, 4), std::string("\x61\x65\x68\x61", 4)) << "the armory's header from byte 1";
    // A read that the file cannot fully give is filled with zeros, with a warning.
    const std::uint32_t armory = file_size("armory");
    std::memset(bytes, 0x55, sizeof(bytes));
    new_log();
    ASSERT_TRUE(Standin::game_read_loaded_map(bytes, base + armory - 4, 16));
    EXPECT_EQ(std::string(bytes, 16), std::string("\xF4\xF5\xF6\xF7") + std::string(12, '\0'));
    EXPECT_NE(new_log().find("WARN [Vornelt] Map armory gave 4 of the 16 bytes at offset " +
                             std::to_string(armory - 4) + ": the rest is zero-filled"),
              std::string::npos);
    // Past every map: logged with the total, and left to the game.
    const std::uint32_t total = base + armory + file_size("depot");
    EXPECT_FALSE(Standin::game_read_loaded_map(bytes, total + 1, 4));
    EXPECT_NE(new_log().find("WARN [Vornelt] File offset " + std::to_string(total + 1) +
                             " is out of bounds! Map file size: " + std::to_string(total)),
              std::string::npos);
    // No file is held open between reads.
    const fs::path file = game_directory / "maps" / "armory.map";
    fs::rename(file, file.string() + ".moved");
    fs::rename(file.string() + ".moved", file);
}

TEST_F(Imported, AReadWithoutAnOverlappedRecordIsLeftToTheGame) {
    char buffer[8] = "untouch";
    Event::MapFileDataReadEvent read(Event::EVENT_TIME_BEFORE, {INVALID_HANDLE_VALUE, buffer, sizeof(buffer), nullptr});
    Event::EventHandler<Event::MapFileDataReadEvent>::dispatch(read);
    EXPECT_EQ(read.args.size, sizeof(buffer));
    EXPECT_STREQ(buffer, "untouch");
}

/// The bytes that the transcript shows for the last read of `what` ("ui\\shell\\cursor bitmap 0"), in hex.
std::string bytes_read(const std::string &transcript, const std::string &what) {
    const std::string start = "tag data read " + what + ": ";
    const std::size_t at = transcript.rfind(start);
    if(at == std::string::npos) {
        return "(no read)";
    }
    const std::size_t end = transcript.find('\n', at);
    const std::size_t hex = transcript.rfind(": ", end) + 2;
    return transcript.substr(hex, end - hex);
}

TEST_F(TagImportingGame, ReadsFollowTheRealSizesOfTheFilesAndNeverTakeANeighboursBytes) {
    new_log();
    // The headers of the loaded map and of the first secondary map say 0x900 bytes; the far map's bitmap
    // and sound lie past the end of its file, before the depot's bytes.
    ASSERT_TRUE(load_map("importing_base_short_header", [] {
        Features::import_tag_from_map(std::string("armory_short_header"), "weapons\\gun\\gun",
                                      Engine::TAG_CLASS_WEAPON);
        Features::import_tag_from_map(std::string("far_data"), "bitmaps\\far\\far", Engine::TAG_CLASS_BITMAP);
        Features::import_tag_from_map(std::string("far_data"), "sound\\far\\far", Engine::TAG_CLASS_SOUND);
        Features::import_tags_from_map(game_directory / "maps" / "depot.map");
    }));
    ASSERT_EQ(Engine::get_tag_data_address()->tag_count, 8u + 4u + 2u + 4u);
    new_transcript();
    for(const char *path :
        {"ui\\shell\\cursor", "weapons\\gun\\bitmaps\\gun", "sound\\gun\\fire", "weapons\\rifle\\bitmaps\\rifle",
         "sound\\rifle\\fire", "bitmaps\\far\\far", "sound\\far\\far"}) {
        ASSERT_TRUE(Standin::game_read_tag_data(path)) << path;
    }
    const std::string transcript = new_transcript();
    const std::pair<const char *, const char *> reads[] = {
        {"ui\\shell\\cursor bitmap 0", "B0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF"},
        {"weapons\\gun\\bitmaps\\gun bitmap 0", "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF"},
        {"sound\\gun\\fire samples 0.0", "E0E1E2E3E4E5E6E7E8E9EAEB"},
        {"weapons\\rifle\\bitmaps\\rifle bitmap 0", "9091929394959697"},
        {"sound\\rifle\\fire samples 0.0", "8081828384858687888990"},
        {"bitmaps\\far\\far bitmap 0", "0000000000000000"},
        {"sound\\far\\far samples 0.0", "00000000"}};
    for(const auto &[what, bytes] : reads) {
        EXPECT_EQ(bytes_read(transcript, what), bytes) << what << "\n" << transcript;
    }
    const std::string log = new_log();
    const std::uint32_t far_size = file_size("far_data");
    EXPECT_NE(log.find(fmt::format("WARN [Vornelt] Tag bitmaps\\far\\far of map far_data: its data at offset {} lies "
                                   "past the end of the file ({} bytes) and reads as zeros",
                                   far_size + 8, far_size)),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(fmt::format(
                  "WARN [Vornelt] Map far_data gave 0 of the 8 bytes at offset {}: the rest is zero-filled", far_size)),
              std::string::npos)
        << log;
}

TEST_F(TagImportingGame, AModelPartPastItsMapsModelDataIsLeftEmptyAndPointsIntoNoOtherMapsData) {
    new_log();
    ASSERT_TRUE(load_map("importing_base", [] {
        Features::import_tag_from_map(std::string("far_model"), "weapons\\far\\far", Engine::TAG_CLASS_GBXMODEL);
        Features::import_tags_from_map(game_directory / "maps" / "depot.map");
    }));
    // The game's model data buffer: the loaded map's 32 bytes (all of them vertices), the far model's 16
    // (8 of them vertices), the depot's 24. The game reads a part's vertices at its vertex offset and its
    // triangles at the loaded map's vertex data size plus their offsets.
    const auto *buffer = static_cast<const unsigned char *>(Standin::game_model_data_buffer());
    const std::uint32_t far_start = 32, far_triangles = far_start + 8, depot_start = far_start + 16;
    ASSERT_EQ(buffer[far_start], 0xF1);
    ASSERT_EQ(buffer[depot_start], 0xD0);
    const auto &parts =
        root<Gbxmodel>(tag_of("weapons\\far\\far", Engine::TAG_CLASS_GBXMODEL)).geometries.elements[0].parts;
    ASSERT_EQ(parts.count, 4u);
    for(std::uint32_t index = 0; index < parts.count; index++) {
        SCOPED_TRACE(index);
        const GBXModelGeometryPart &part = parts.elements[index];
        EXPECT_GE(part.vertex_offset, far_start);
        EXPECT_LE(part.vertex_offset, far_triangles);
        for(std::uint32_t triangles : {part.triangle_offset, part.triangle_offset_2}) {
            EXPECT_GE(32 + triangles, far_triangles);
            EXPECT_LE(32 + triangles, depot_start);
        }
    }
    // The model's part 0 lies in the far model's data (its vertices and its second triangles up to their
    // ends); the others are left empty.
    EXPECT_EQ(parts.elements[0].vertex_offset, far_triangles);
    EXPECT_EQ(buffer[32 + parts.elements[0].triangle_offset], 0xFB);
    EXPECT_EQ(parts.elements[0].vertex_count, 2u);
    EXPECT_EQ(parts.elements[0].triangle_count, 1u);
    for(std::uint32_t index = 1; index < parts.count; index++) {
        EXPECT_EQ(parts.elements[index].vertex_count, 0u) << index;
        EXPECT_EQ(parts.elements[index].triangle_count, 0u) << index;
    }
    EXPECT_EQ(occurrences(new_log(), "WARN [Vornelt] Tag weapons\\far\\far of map far_model: part "), 3u);
    // The depot's model behind it is moved as ever.
    const auto &rifle_part = root<Gbxmodel>(tag_of("weapons\\rifle\\rifle", Engine::TAG_CLASS_GBXMODEL))
                                 .geometries.elements[0]
                                 .parts.elements[0];
    EXPECT_EQ(buffer[rifle_part.vertex_offset], 0xDA);
    EXPECT_EQ(buffer[32 + rifle_part.triangle_offset], 0xDE);
}

/// The armory's gun and the depot's tags, as a plugin asks for them: 16 and 24 bytes of model data.
void import_the_gun_and_the_depot() {
    Features::import_tag_from_map(file_name_of_armory, "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
    Features::import_tags_from_map(game_directory / "maps" / "depot.map");
}

/// What the game's model data buffer holds: the loaded map's model data of `size` bytes at `offset` in
/// its file, then the armory's and the depot's.
std::vector<unsigned char> model_data_with_the_gun_and_the_depot(const std::string &map, std::uint32_t offset,
                                                                 std::uint32_t size) {
    std::vector<unsigned char> expected(size);
    std::ifstream file(map_file(map), std::ios::binary);
    file.seekg(offset);
    file.read(reinterpret_cast<char *>(expected.data()), size);
    if(!file) {
        throw std::runtime_error("map " + map + " holds no model data there");
    }
    for(unsigned char byte = 0xA1; byte <= 0xB0; byte++) {
        expected.push_back(byte);
    }
    for(int lap = 0; lap < 2; lap++) {
        for(unsigned char byte = 0xD0; byte <= (lap == 0 ? 0xDF : 0xD7); byte++) {
            expected.push_back(byte);
        }
    }
    return expected;
}

std::vector<unsigned char> game_model_data(std::size_t size) {
    const auto *model = static_cast<const unsigned char *>(Standin::game_model_data_buffer());
    return model != nullptr ? std::vector<unsigned char>(model, model + size) : std::vector<unsigned char>{};
}

TEST_F(TagImportingGame, OnlyTheReadIntoTheEnlargedModelDataBufferGetsTheSecondaryModelData) {
    // The map's model data lies at file offset 0 with 0x800 bytes, as its header does: loaded again, the
    // game reads the next load's header with the model data's offset and size, before the tag data.
    for(int load = 1; load <= 2; load++) {
        SCOPED_TRACE(load);
        new_log();
        ASSERT_TRUE(load_map("importing_base_model_on_header", import_the_gun_and_the_depot));
        const std::string log = new_log();
        EXPECT_EQ(occurrences(log, "Loading model data from secondary maps..."), 1u) << log;
        EXPECT_LT(log.find("Allocating model data buffer for secondary maps..."),
                  log.find("Loading model data from secondary maps..."))
            << log;
        const auto expected = model_data_with_the_gun_and_the_depot("importing_base_model_on_header", 0, 0x800);
        EXPECT_EQ(game_model_data(expected.size()), expected);
    }
}

TEST_F(TagImportingGame, AReadIntoTheLastLoadsEnlargedBufferAtTheNextLoadIsTheGamesOwn) {
    ASSERT_TRUE(load_map("importing_base", import_the_gun_and_the_depot));
    const Engine::TagDataHeader header = *Engine::get_tag_data_address();
    const auto expected =
        model_data_with_the_gun_and_the_depot("importing_base", header.model_data_file_offset, header.model_data_size);
    ASSERT_EQ(game_model_data(expected.size()), expected);
    // At the next load's "before", a plugin reads the model data into the buffer that the last load enlarged.
    std::vector<unsigned char> read;
    new_log();
    ASSERT_TRUE(load_map("importing_base", [&] {
        auto *buffer = static_cast<unsigned char *>(const_cast<void *>(Standin::game_model_data_buffer()));
        std::memset(buffer, 0x55, expected.size());
        const bool done = Standin::game_read_loaded_map(buffer, header.model_data_file_offset, header.model_data_size);
        read.assign(buffer, buffer + (done ? expected.size() : 0));
    }));
    std::vector<unsigned char> own(expected.begin(), expected.begin() + header.model_data_size);
    own.resize(expected.size(), 0x55);
    EXPECT_EQ(read, own) << "the read gets the map's own model data and nothing behind it";
    EXPECT_EQ(occurrences(new_log(), "Loading model data from secondary maps..."), 0u);
}

TEST_F(TagImportingGame, AReadOfOtherDataWhereTheModelDataLiesIsTheGamesOwn) {
    // The cursor's 16 bytes of pixels are the map's model data too.
    ASSERT_TRUE(load_map("importing_base_pixels_on_model", import_the_gun_and_the_depot));
    const Engine::TagDataHeader &header = *Engine::get_tag_data_address();
    ASSERT_EQ(header.model_data_size, 16u);
    const auto expected =
        model_data_with_the_gun_and_the_depot("importing_base_pixels_on_model", header.model_data_file_offset, 16);
    EXPECT_EQ(game_model_data(expected.size()), expected);

    new_log();
    std::vector<unsigned char> buffer(16 + 64, 0x55);
    ASSERT_TRUE(Standin::game_read_loaded_map(buffer.data(), header.model_data_file_offset, 16));
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + 16),
              std::vector<unsigned char>(expected.begin(), expected.begin() + 16));
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin() + 16, buffer.end()), std::vector<unsigned char>(64, 0x55))
        << "nothing is written past the 16 bytes read";
    new_transcript();
    ASSERT_TRUE(Standin::game_read_tag_data("ui\\shell\\cursor"));
    EXPECT_EQ(bytes_read(new_transcript(), "ui\\shell\\cursor bitmap 0"), "B0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF");
    EXPECT_EQ(new_log().find("Loading model data from secondary maps..."), std::string::npos);
}

TEST_F(Imported, TheInfoCommandSumsUpTheImport) {
    new_transcript();
    enter_console_line("vornelt_imported_tag_data_info");
    const std::string transcript = new_transcript();
    std::lock_guard lock(Features::state_mutex()); // for the sizes to compare with
    const auto &state = Features::importing_state();
    const double cached =
        (state.secondary_maps[0]->tag_data_size() + state.secondary_maps[1]->tag_data_size()) / 1048576.0;
    char sizes[128];
    std::snprintf(sizes, sizeof(sizes), "Imported tag data size: %.2fMiB / 64.00MiB",
                  state.virtual_tag_data->data_size / 1048576.0);
    char cached_line[64];
    std::snprintf(cached_line, sizeof(cached_line), "Cached tag data size: %.2f MiB", cached);
    for(const std::string &line :
        {std::string("Imported tag data summary"), std::string("Maps loaded: 2 (armory, depot)"),
         std::string("Tags imported: 10"), std::string(sizes), std::string(cached_line)}) {
        EXPECT_NE(transcript.find("console a=1.00 r=1.00 g=1.00 b=1.00: " + line + "\n"), std::string::npos)
            << line << "\n"
            << transcript;
    }
}

TEST_F(TagImportingGame, ARequestOutsideAMapLoadIsDroppedAtTheNext) {
    Features::import_tag_from_map(file_name_of_armory, "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
    ASSERT_TRUE(load_map("importing_base"));
    EXPECT_EQ(Engine::get_tag("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON), nullptr);
    EXPECT_EQ(Engine::get_tag_data_address()->tag_count, 8u);
}

TEST_F(TagImportingGame, ARequestOfTheMapLoadedLastIsCarriedOut) {
    // At the next load's "before" the kept map file is still the armory's.
    ASSERT_TRUE(load_map("armory"));
    ASSERT_TRUE(load_map("importing_base", [] {
        Features::import_tag_from_map(file_name_of_armory, "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
    }));
    EXPECT_NE(Engine::get_tag("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON), nullptr);
    EXPECT_EQ(Engine::get_tag_data_address()->tag_count, 8u + 4u);
}

TEST_F(TagImportingGame, ARequestOfTheMapBeingLoadedIsSkippedAndTheOthersGoOn) {
    ASSERT_TRUE(load_map("importing_base"));
    new_log();
    const fs::path own_file = fs::path("maps") / ".." / "maps" / "importing_base.map";
    ASSERT_TRUE(load_map("importing_base", [own_file] {
        Features::import_tag_from_map(std::string("importing_base"), "ui\\shell\\cursor", Engine::TAG_CLASS_BITMAP);
        Features::import_tag_from_map(file_name_of_armory, "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
        Features::import_tag_from_map(own_file, "ui\\shell\\strings", Engine::TAG_CLASS_NONE);
    }));
    const std::string log = new_log();
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
    // The map of the name and the same file by another path: two requests, each skipped.
    std::size_t skipped = 0;
    for(std::size_t at = 0; (at = log.find("DEBUG [Vornelt] Skipping map importing_base: it is the map being loaded",
                                           at)) != std::string::npos;
        at++) {
        skipped++;
    }
    EXPECT_EQ(skipped, 2u) << log;
    EXPECT_EQ(Engine::get_tag_data_address()->tag_count, 8u + 4u) << "the loaded map's own tags once, the gun's";
    EXPECT_NE(Engine::get_tag("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON), nullptr);
    std::lock_guard lock(Features::state_mutex());
    ASSERT_EQ(Features::importing_state().secondary_maps.size(), 1u);
    EXPECT_EQ(Features::importing_state().secondary_maps[0]->name, "armory");
}

// -- maps broken in one way each -----------------------------------------------------------------------

struct Refusal {
    const char *loaded;
    std::function<void()> request;
    std::string error;
};

TEST_F(TagImportingGame, AFailedImportLeavesTheGamesTagDataAsTheGameReadIt) {
    const auto import_tag = [](const char *map, const char *path) {
        return [=] { Features::import_tag_from_map(std::string(map), path, Engine::TAG_CLASS_WEAPON); };
    };
    const Refusal refusals[] = {
        {"importing_base", import_tag("armory_globals", "weapons\\gun\\globals_user"),
         "map armory_globals: Unsupported tag class matg"},
        {"importing_base", import_tag("armory_globals", "weapons\\gun\\boom_user"),
         "map armory_globals: Tag effects\\gun\\boom of class spheroid cannot be copied"},
        {"importing_base", import_tag("armory_huge", "weapons\\gun\\gun"),
         "map armory_huge: its file offsets would pass 4 GiB"},
        {"importing_base_full", import_tag("armory", "weapons\\gun\\gun"),
         "map armory: The tag array would pass 65535 tags"},
    };
    // A copy of the armory that is almost 4 GiB long (its end a hole of the file system).
    const fs::path huge = game_directory / "maps" / "armory_huge.map";
    fs::copy_file(game_directory / "maps" / "armory.map", huge, fs::copy_options::overwrite_existing);
    fs::resize_file(huge, 0xFFFFF000);
    for(const Refusal &refusal : refusals) {
        SCOPED_TRACE(refusal.error);
        new_log();
        ASSERT_TRUE(load_map(refusal.loaded, refusal.request));
        EXPECT_NE(new_log().find(std::string("ERROR [Vornelt] Failed to import tag data into map ") + refusal.loaded +
                                 ": " + refusal.error + "; nothing was imported"),
                  std::string::npos);
        const auto file = file_tag_data(refusal.loaded);
        EXPECT_EQ(std::memcmp(game_tag_data(), file.data(), file.size()), 0) << "the game's tag data as it read it";
        EXPECT_EQ(Engine::get_tag("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON), nullptr);
        EXPECT_EQ(std::memcmp(Standin::game_model_data_buffer(), "\x01\x02\x03\x04", 4), 0);
        // Nothing is served for a map that was not imported.
        char bytes[4];
        EXPECT_FALSE(Standin::game_read_loaded_map(bytes, file_size(refusal.loaded) + 1, 4));
    }
    fs::remove(huge);
}

TEST_F(TagImportingGame, AMapThatCannotBeReadIsRefusedWhenItIsAskedFor) {
    std::string compressed;
    new_log();
    ASSERT_TRUE(load_map("importing_base", [&compressed] {
        Features::import_tag_from_map(std::string("armory_block_outside"), "weapons\\gun\\gun",
                                      Engine::TAG_CLASS_WEAPON);
        Features::import_tag_from_map(std::string("armory_huge_model"), "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
        compressed =
            runtime_error_of([] { Features::import_tags_from_map(fs::path("maps") / "armory_compressed.map"); });
    }));
    EXPECT_EQ(compressed, "Map file is compressed");
    const std::string log = new_log();
    EXPECT_NE(log.find("ERROR [Vornelt] Failed to import tag weapons\\gun\\gun from map armory_block_outside: Invalid "
                       "tag data: tag weapons\\gun\\gun: its block at 0x"),
              std::string::npos)
        << log;
    // A model data size that the file cannot hold would make the game's own allocation fail.
    EXPECT_NE(log.find("ERROR [Vornelt] Failed to import tag weapons\\gun\\gun from map armory_huge_model: Map file's "
                       "model data of 4294967040 bytes at offset 6976 lies past the end of the file"),
              std::string::npos)
        << log;
    EXPECT_EQ(Engine::get_tag_data_address()->tag_count, 8u);
    const auto file = file_tag_data("importing_base");
    EXPECT_EQ(std::memcmp(Engine::get_tag_data_address()->tag_array, file.data() + 40, 8 * sizeof(Tag)), 0);
}

// -- copies, restores and reference rewrites -----------------------------------------------------------

TEST_F(TagImportingGame, AFailedImportOrCopyLeavesNothingOfItBehind) {
    // The user of the globals is appended before its globals are found to be no tag to import.
    ASSERT_TRUE(load_map("importing_base", [] {
        Features::import_tag_from_map(std::string("armory_globals"), "weapons\\gun\\globals_user",
                                      Engine::TAG_CLASS_WEAPON);
    }));
    {
        std::lock_guard lock(Features::state_mutex());
        const auto &virtual_tag_data = *Features::importing_state().virtual_tag_data;
        EXPECT_EQ(virtual_tag_data.tags.size(), 8u);
        EXPECT_EQ(virtual_tag_data.data_size, 0u);
    }
    // A copy made now follows the loaded map's tags, and brings nothing of the failed import to the game.
    const ResourceHandle copy =
        Features::clone_tag(tag_of("weapons\\pistol\\pistol", Engine::TAG_CLASS_WEAPON).handle, "after");
    EXPECT_EQ(copy.index(), 8u);
    EXPECT_EQ(Engine::get_tag_data_address()->tag_count, 9u);
    EXPECT_EQ(Engine::get_tag("weapons\\gun\\globals_user", Engine::TAG_CLASS_WEAPON), nullptr);

    // A copy that the tag array has no room for takes nothing of the data.
    ASSERT_TRUE(load_map("importing_base_full"));
    const ResourceHandle pistol = tag_of("weapons\\pistol\\pistol", Engine::TAG_CLASS_WEAPON).handle;
    EXPECT_EQ(runtime_error_of([pistol] { Features::clone_tag(pistol, "full"); }),
              "The tag array would pass 65535 tags");
    EXPECT_EQ(Engine::get_tag_data_address()->tag_count, 8u);
    std::lock_guard lock(Features::state_mutex());
    EXPECT_EQ(Features::importing_state().virtual_tag_data->data_size, 0u);
    EXPECT_EQ(Features::importing_state().virtual_tag_data->tags.size(), 8u);
}

TEST_F(Imported, ACopyOfALoadedTagHasItsOwnDataAsTheMapHadIt) {
    Tag &pistol = tag_of("weapons\\pistol\\pistol", Engine::TAG_CLASS_WEAPON);
    const ResourceHandle origin = pistol.handle;
    const float radius = root<Weapon>(pistol).bounding_radius;
    root<Weapon>(pistol).bounding_radius = 7.0F; // a change in memory is no part of the copy
    const ResourceHandle red = Features::clone_tag(origin, "red");
    const Tag &copy = *Engine::get_tag(red);
    EXPECT_STREQ(copy.path, "weapons\\pistol\\pistol\\red");
    EXPECT_EQ(&tag_of("weapons\\pistol\\pistol\\red", Engine::TAG_CLASS_WEAPON), &copy) << "the game finds it";
    EXPECT_FALSE(in_region(copy.data));
    EXPECT_EQ(root<Weapon>(copy).bounding_radius, radius);
    const Tag &origin_tag = *Engine::get_tag(origin);
    EXPECT_EQ(root<Weapon>(copy).model.tag_handle, root<Weapon>(origin_tag).model.tag_handle);
    EXPECT_EQ(root<Weapon>(copy).model.path, root<Weapon>(origin_tag).model.path) << "paths are not copied";
    EXPECT_NE(root<Weapon>(copy).predicted_resources.elements, root<Weapon>(origin_tag).predicted_resources.elements);
    EXPECT_EQ(std::memcmp(root<Weapon>(copy).predicted_resources.elements,
                          root<Weapon>(origin_tag).predicted_resources.elements, 2 * sizeof(PredictedResource)),
              0);
    EXPECT_EQ(Features::get_tag_copy(origin, "red"), Engine::get_tag(red));
    EXPECT_EQ(Features::get_tag_copy(origin, "blue"), nullptr);

    // A copy of a copy is a copy of the origin.
    const ResourceHandle blue = Features::clone_tag(red, "blue");
    EXPECT_STREQ(Engine::get_tag(blue)->path, "weapons\\pistol\\pistol\\blue");
    EXPECT_EQ(Features::get_tag_copy(origin, "blue"), Engine::get_tag(blue));
    std::lock_guard lock(Features::state_mutex());
    EXPECT_EQ(Features::importing_state().loaded_map_cache->tag_copies.at(origin.handle),
              (std::vector<ResourceHandle>{red, blue}));
}

TEST_F(Imported, KeptEntriesStayTheLiveEntriesHoweverManyCopiesAreMade) {
    const ResourceHandle pistol = tag_of("weapons\\pistol\\pistol", Engine::TAG_CLASS_WEAPON).handle;
    Features::clone_tag(pistol, "first");
    // What a plugin keeps: a loaded map's tag, an imported tag and a copy.
    const std::vector<Tag *> kept = {
        Engine::get_tag(pistol),
        Features::get_imported_tag(file_name_of_armory, "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON),
        Features::get_tag_copy(pistol, "first")};
    ASSERT_NE(kept[1], nullptr);
    std::vector<Tag> entries;
    for(const Tag *tag : kept) {
        entries.push_back(*tag);
    }
    // Copies past several pages of the tag array, each looked up by the game.
    for(int copy = 0; copy < 300; copy++) {
        const ResourceHandle handle = Features::clone_tag(pistol, fmt::format("copy_{}", copy));
        ASSERT_NE(Engine::get_tag(fmt::format("weapons\\pistol\\pistol\\copy_{}", copy), Engine::TAG_CLASS_WEAPON),
                  nullptr);
        for(std::size_t at = 0; at < kept.size(); at++) {
            ASSERT_EQ(kept[at], Engine::get_tag(entries[at].handle))
                << "after copy " << copy << " of " << handle.handle;
            ASSERT_EQ(std::memcmp(kept[at], &entries[at], sizeof(Tag)), 0) << "after copy " << copy;
        }
    }
    // A write through a kept entry reaches the entry that the game reads.
    const Engine::TagDataHeader &header = *Engine::get_tag_data_address();
    for(Tag *tag : kept) {
        tag->tertiary_class = Engine::TAG_CLASS_BITMAP;
        EXPECT_EQ(header.tag_array[tag->handle.index()].tertiary_class, Engine::TAG_CLASS_BITMAP);
    }
}

TEST_F(Imported, ACopyOfASoundOwnsItsPermutations) {
    const Tag &click = tag_of("sound\\sfx\\ui\\click", Engine::TAG_CLASS_SOUND);
    const ResourceHandle origin = click.handle;
    const ResourceHandle copy = Features::clone_tag(origin, "copy");
    for(const Tag *sound : {Engine::get_tag(copy), Engine::get_tag(origin)}) {
        const auto &permutations = root<Sound>(*sound).pitch_ranges.elements[0].permutations;
        ASSERT_EQ(permutations.count, 2u);
        EXPECT_EQ(permutations.elements[0].sound_tag_handle_0, sound->handle);
        EXPECT_EQ(permutations.elements[1].sound_tag_handle_0, sound->handle);
    }
    // Restored from its origin, a copy still owns its permutations.
    Features::reload_tag_data(copy);
    EXPECT_EQ(root<Sound>(*Engine::get_tag(copy)).pitch_ranges.elements[0].permutations.elements[1].sound_tag_handle_0,
              copy);
}

TEST_F(Imported, ACopyOfAnImportedTagIsRecordedWithItsMap) {
    const ResourceHandle gun = tag_of("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON).handle;
    const ResourceHandle gold = Features::clone_tag(gun, "gold");
    EXPECT_STREQ(Engine::get_tag(gold)->path, "weapons\\gun\\gun\\gold");
    EXPECT_EQ(root<Weapon>(*Engine::get_tag(gold)).model.tag_handle,
              tag_of("weapons\\gun\\gun", Engine::TAG_CLASS_GBXMODEL).handle);
    EXPECT_EQ(Features::get_tag_copy(gun, "gold"), Engine::get_tag(gold));
    std::lock_guard lock(Features::state_mutex());
    EXPECT_EQ(Features::importing_state().secondary_maps[0]->tag_copies.at(gun.handle),
              std::vector<ResourceHandle>{gold});
}

TEST_F(Imported, TagsThatCannotBeCopiedOrRestoredAreRefused) {
    const ResourceHandle indexed = tag_of("ui\\shell\\indexed", Engine::TAG_CLASS_BITMAP).handle;
    EXPECT_EQ(runtime_error_of([&] { Features::clone_tag(indexed, "copy"); }),
              "Cannot clone the indexed tag ui\\shell\\indexed: its data lies in the game's resource files");
    EXPECT_EQ(runtime_error_of([&] { Features::reload_tag_data(indexed); }),
              "Cannot reload the indexed tag ui\\shell\\indexed: its data lies in the game's resource files");
    EXPECT_EQ(runtime_error_of([] { Features::clone_tag({ResourceHandle::none}, "copy"); }), "Tag not found");
    EXPECT_EQ(runtime_error_of([] { Features::reload_tag_data({0xE1741000}); }), "Tag not found");
    const std::uint32_t count = Engine::get_tag_data_address()->tag_count;
    EXPECT_EQ(Engine::get_tag_data_address()->tag_count, count) << "nothing was appended";
}

TEST_F(Imported, AReloadRestoresALoadedTagInPlaceAsTheMapFileHadIt) {
    Tag &pistol = tag_of("weapons\\pistol\\pistol", Engine::TAG_CLASS_WEAPON);
    Tag &cursor = tag_of("ui\\shell\\cursor", Engine::TAG_CLASS_BITMAP);
    std::byte *data = pistol.data;
    auto &weapon = root<Weapon>(pistol);
    weapon.bounding_radius = 9.0F;
    weapon.predicted_resources.elements[1].tag = {0x12345678};
    // Every reference to the cursor becomes one to the gun's bitmap, but the cursor's own.
    const ResourceHandle gun_bitmap = tag_of("weapons\\gun\\bitmaps\\gun", Engine::TAG_CLASS_BITMAP).handle;
    Features::replace_tag_references(cursor.handle, gun_bitmap);
    EXPECT_EQ(weapon.predicted_resources.elements[0].tag, gun_bitmap);
    EXPECT_EQ(root<Bitmap>(cursor).bitmap_data.elements[0].bitmap_tag_handle, cursor.handle);

    Features::reload_tag_data(pistol.handle);
    EXPECT_EQ(pistol.data, data) << "its data address stays";
    // Its pieces are back where the map file put them, byte for byte.
    const auto file = file_tag_data("importing_base");
    const auto offset_of = [](const void *address) { return reinterpret_cast<std::uintptr_t>(address) - 0x40440000; };
    EXPECT_EQ(std::memcmp(data, file.data() + offset_of(data), sizeof(Weapon)), 0);
    const auto *resources = weapon.predicted_resources.elements;
    EXPECT_EQ(std::memcmp(resources, file.data() + offset_of(resources), 2 * sizeof(PredictedResource)), 0);
    EXPECT_EQ(weapon.predicted_resources.elements[0].tag, cursor.handle);
}

TEST_F(TagImportingGame, AReloadPutsALoadedTagsPiecesBackWhereTheMapFilePutThem) {
    // The pistol's predicted resources lie at the end of the tag data, away from its root structure.
    ASSERT_TRUE(load_map("importing_base_scattered"));
    Tag &pistol = tag_of("weapons\\pistol\\pistol", Engine::TAG_CLASS_WEAPON);
    auto &weapon = root<Weapon>(pistol);
    const PredictedResource *resources = weapon.predicted_resources.elements;
    const auto file = file_tag_data("importing_base_scattered");
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(resources), 0x40440000 + file.size() - 16);
    weapon.bounding_radius = 9.0F;
    weapon.predicted_resources.elements[1].tag = {0x12345678};
    Features::reload_tag_data(pistol.handle);
    EXPECT_EQ(weapon.predicted_resources.elements, resources) << "the block stays where it is";
    EXPECT_EQ(weapon.predicted_resources.elements[1].tag,
              tag_of("sound\\sfx\\ui\\click", Engine::TAG_CLASS_SOUND).handle);
    EXPECT_EQ(std::memcmp(game_tag_data() + 4, file.data() + 4, file.size() - 4), 0)
        << "the tag data as the map file has it, and nothing else written";
}

TEST_F(TagImportingGame, AnIndexedSoundIsCopiedAndRestored) {
    ASSERT_TRUE(load_map("importing_base", [] {
        Features::import_tag_from_map(file_name_of_armory, "sound\\gun\\resource", Engine::TAG_CLASS_SOUND);
    }));
    const Tag &resource = tag_of("sound\\gun\\resource", Engine::TAG_CLASS_SOUND);
    ASSERT_NE(resource.indexed, 0u);
    const ResourceHandle origin = resource.handle;
    const ResourceHandle promotion = tag_of("sound\\gun\\fire", Engine::TAG_CLASS_SOUND).handle;
    ASSERT_EQ(root<Sound>(resource).promotion_sound.tag_handle, promotion);

    const ResourceHandle copy = Features::clone_tag(origin, "copy");
    Tag &copied = *Engine::get_tag(copy);
    EXPECT_STREQ(copied.path, "sound\\gun\\resource\\copy");
    EXPECT_NE(copied.data, Engine::get_tag(origin)->data) << "data of its own";
    EXPECT_EQ(root<Sound>(copied).promotion_sound.tag_handle, promotion);
    root<Sound>(copied).promotion_sound.tag_handle = {0x12345678};
    Features::reload_tag_data(copy);
    EXPECT_EQ(root<Sound>(*Engine::get_tag(copy)).promotion_sound.tag_handle, promotion);
    // The imported sound's data is its own source: restoring it leaves it as it is.
    EXPECT_EQ(runtime_error_of([origin] { Features::reload_tag_data(origin); }), "(nothing thrown)");
    EXPECT_EQ(root<Sound>(*Engine::get_tag(origin)).promotion_sound.tag_handle, promotion);
}

TEST_F(Imported, ReferencesAreRewrittenOnlyInTagDataThatTheGameAndTheImportHold) {
    Tag &pistol = tag_of("weapons\\pistol\\pistol", Engine::TAG_CLASS_WEAPON);
    const ResourceHandle model = root<Weapon>(pistol).model.tag_handle;
    const ResourceHandle gun_model = tag_of("weapons\\gun\\gun", Engine::TAG_CLASS_GBXMODEL).handle;
    // A plugin pointed a tag at data of its own, outside every region of tag data: it is not walked.
    std::vector<std::byte> elsewhere(sizeof(Weapon));
    std::memcpy(elsewhere.data(), pistol.data, sizeof(Weapon));
    reinterpret_cast<Weapon *>(elsewhere.data())->predicted_resources.count = 0;
    Tag &strings = tag_of("ui\\shell\\strings", Engine::TAG_CLASS_UNICODE_STRING_LIST);
    std::byte *strings_data = strings.data;
    const Engine::TagClassInt strings_class = strings.primary_class;
    strings.data = elsewhere.data();
    strings.primary_class = Engine::TAG_CLASS_WEAPON;
    Features::replace_tag_references(model, gun_model);
    EXPECT_EQ(reinterpret_cast<Weapon *>(elsewhere.data())->model.tag_handle, model);
    EXPECT_EQ(root<Weapon>(pistol).model.tag_handle, gun_model);
    strings.data = strings_data;
    strings.primary_class = strings_class;
}

TEST_F(Imported, AReloadOfACopyOrOfAnImportedTagRestoresItsOrigin) {
    const ResourceHandle pistol = tag_of("weapons\\pistol\\pistol", Engine::TAG_CLASS_WEAPON).handle;
    const ResourceHandle copy = Features::clone_tag(pistol, "green");
    std::byte *data = Engine::get_tag(copy)->data;
    root<Weapon>(*Engine::get_tag(copy)).bounding_radius = 3.0F;
    Features::reload_tag_data(copy);
    EXPECT_EQ(Engine::get_tag(copy)->data, data);
    EXPECT_EQ(root<Weapon>(*Engine::get_tag(copy)).bounding_radius, 0.25F);
    EXPECT_STREQ(Engine::get_tag(copy)->path, "weapons\\pistol\\pistol\\green");

    Tag &gun = tag_of("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
    const ResourceHandle model = root<Weapon>(gun).model.tag_handle;
    root<Weapon>(gun).model.tag_handle = pistol;
    root<Weapon>(gun).bounding_radius = 1.0F;
    Features::reload_tag_data(gun.handle);
    EXPECT_EQ(root<Weapon>(gun).model.tag_handle, model) << "as the import left it";
    EXPECT_EQ(root<Weapon>(gun).bounding_radius, 0.5F);
}

TEST_F(TagImportingGame, TheMapLoadsOnAWorkerThreadWhileTheMainThreadAsksForImportedTags) {
    std::atomic<bool> done = false;
    std::atomic<std::size_t> lookups = 0;
    std::thread worker([&] {
        load_map("importing_base", [&lookups] {
            Features::import_tag_from_map(file_name_of_armory, "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
            // The load goes on once the main thread has asked while it runs (a minute at most).
            for(const ULONGLONG give_up = GetTickCount64() + 60'000; lookups == 0 && GetTickCount64() < give_up;) {
                Sleep(1);
            }
        });
        done = true;
    });
    while(!done) {
        Features::get_imported_tag("armory", "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
        lookups++;
    }
    worker.join();
    EXPECT_GT(lookups, 0u);
    EXPECT_EQ(Features::get_imported_tag("armory", "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON),
              Engine::get_tag("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON));
    EXPECT_NE(Engine::get_tag("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON), nullptr);
}

// -- imported tags in every reader of the loaded map's tag data -----------------------------------------

/// Runs Lua code in a plugin loaded once for the process: its results as text, "|" between them.
std::string lua(const std::string &code) {
    static Plugins::LuaPlugin &plugin = load_lua_plugin_in_game("ImportedTags");
    return run_lua(plugin.state(), code);
}

std::string lua_handle(const Tag &tag) {
    return std::to_string(tag.handle.handle);
}

TEST_F(Imported, AnImportedTagsPathsAreReadWhereTheImportPutThem) {
    const Tag &gun = tag_of("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
    ASSERT_FALSE(in_region(gun.path));
    ASSERT_FALSE(in_region(root<Weapon>(gun).model.path));
    EXPECT_EQ(Engine::tag_path(gun), "weapons\\gun\\gun");
    EXPECT_EQ(lua("local tag = Engine.tag.getTag(" + lua_handle(gun) + ") return tag.path, tag.data.model.path"),
              "weapons\\gun\\gun|weapons\\gun\\gun");
    EXPECT_EQ(lua(R"(return Engine.tag.getTag("sound\\gun\\fire", "sound").path)"), "sound\\gun\\fire");
    // The loaded map's own tags read as before.
    EXPECT_EQ(lua(R"(local tag = Engine.tag.getTag("weapons\\pistol\\pistol", "weapon")
                     return tag.path, tag.data.model.path)"),
              "weapons\\pistol\\pistol|weapons\\pistol\\pistol");
}

TEST_F(Imported, APathThatRunsPastTheEndOfTheImportedTagDataIsRefused) {
    // (A copy grows the tag array: only handles are kept across it.)
    const ResourceHandle gun = tag_of("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON).handle;
    Tag &copy = *Engine::get_tag(Features::clone_tag(gun, "tail"));
    // A copy's path is the last thing appended: its terminating zero is the last byte in use, and the
    // bytes after it are zeros of the block that no reader may take for the path's end.
    char *end = copy.path + std::strlen(copy.path);
    {
        std::lock_guard lock(Features::state_mutex());
        const auto &virtual_tag_data = *Features::importing_state().virtual_tag_data;
        ASSERT_EQ(reinterpret_cast<std::byte *>(end + 1), virtual_tag_data.data.get() + virtual_tag_data.data_size);
    }
    EXPECT_EQ(Engine::tag_path(copy), "weapons\\gun\\gun\\tail");
    *end = '!';
    EXPECT_EQ(Engine::tag_path(copy), std::nullopt);
    EXPECT_EQ(lua("return Engine.tag.getTag(" + lua_handle(copy) + ").path"), "");
    EXPECT_EQ(Features::get_tag_copy(gun, "tail"), nullptr) << "its path is no path";
    *end = '\0';
    EXPECT_EQ(Features::get_tag_copy(gun, "tail"), &copy);

    // A dependency's path is read at its size: the whole size must lie in the imported tag data.
    Engine::TagDependency &model = root<Weapon>(copy).model;
    model.path = copy.path;
    const auto length = static_cast<std::uint32_t>(end - copy.path);
    const std::string read_model_path = "return Engine.tag.getTag(" + lua_handle(copy) + ").data.model.path";
    for(const auto &[size, path] :
        {std::pair<std::uint32_t, const char *>{length + 1, "weapons\\gun\\gun\\tail"}, {length + 2, ""}}) {
        model.path_size = size;
        EXPECT_EQ(lua(read_model_path), path) << size;
    }
}

TEST_F(TagImportingGame, AnImportedFontAndAnImportedVehicleReadLikeTheLoadedMapsOwn) {
    ASSERT_TRUE(load_map("importing_base", [] {
        Features::import_tag_from_map(std::string("lettering"), "ui\\imported", Engine::TAG_CLASS_FONT);
        Features::import_tag_from_map(std::string("lettering"), "vehicles\\imported\\hog", Engine::TAG_CLASS_VEHICLE);
    }));
    const Tag &font = tag_of("ui\\imported", Engine::TAG_CLASS_FONT);
    ASSERT_FALSE(in_region(font.data));
    EXPECT_EQ(get_text_pixel_length("ABCA", font.handle), 4 + 6 + 8 + 4);
    EXPECT_EQ(get_font_pixel_height(font.handle), 9 + 3);

    // The seats by which scripting and plugins seat units in the vehicle.
    const Tag &vehicle = tag_of("vehicles\\imported\\hog", Engine::TAG_CLASS_VEHICLE);
    ASSERT_FALSE(in_region(vehicle.data));
    Engine::SeatLabel label = {};
    EXPECT_EQ(Engine::find_vehicle_seat_label(vehicle, 1, Engine::loaded_tag_data(), label), Engine::SeatLookup::found);
    EXPECT_STREQ(label, "I-gunner");
    EXPECT_EQ(Engine::find_vehicle_seat_label(vehicle, 2, Engine::loaded_tag_data(), label),
              Engine::SeatLookup::bad_index);
    EXPECT_EQ(Engine::find_vehicle_seat_label(vehicle, 0, Engine::tag_data_region(), label),
              Engine::SeatLookup::bad_tag_data)
        << "the region alone does not hold it";
}

TEST_F(TagImportingGame, TheImportedTagDataIsTagDataOfTheLoadedMapUntilTheNextMapLoad) {
    ASSERT_TRUE(load_map("importing_base", [] {
        Features::import_tag_from_map(file_name_of_armory, "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
    }));
    std::uintptr_t block = 0;
    std::uint32_t size = 0;
    std::uintptr_t armory = 0;
    std::uint32_t armory_size = 0;
    std::uint32_t armory_tags = 0;
    {
        std::lock_guard lock(Features::state_mutex());
        const auto &virtual_tag_data = *Features::importing_state().virtual_tag_data;
        block = reinterpret_cast<std::uintptr_t>(virtual_tag_data.data.get());
        size = virtual_tag_data.data_size;
        const Features::MapCache &map = *Features::importing_state().secondary_maps.at(0);
        armory = reinterpret_cast<std::uintptr_t>(map.tag_data.get());
        armory_size = map.tag_data_size();
        armory_tags = map.tag_count();
    }
    ASSERT_GT(size, 0u);
    EXPECT_TRUE(Engine::loaded_tag_data().contains(armory, armory_size)) << "the kept tag data of the armory";
    EXPECT_TRUE(Engine::loaded_tag_data().contains(block, size));
    EXPECT_FALSE(Engine::loaded_tag_data().contains(block, size + 1)) << "only the bytes in use";
    EXPECT_FALSE(Engine::loaded_tag_data().contains(block - 1, 2));
    const Tag &gun = tag_of("weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
    const auto gun_path = reinterpret_cast<std::uintptr_t>(gun.path);
    ASSERT_TRUE(Engine::loaded_tag_data().contains(gun_path, 1));

    // Spaces that a reader holds across the next map load. That map's import fails: its virtual tag
    // data is never shown to the game, and the blocks before it are gone from the spaces, though the
    // spaces held keep them readable.
    std::optional<Engine::TagDataSpaces> held = Engine::loaded_tag_data();
    ASSERT_TRUE(load_map("importing_base_full", [] {
        Features::import_tag_from_map(file_name_of_armory, "weapons\\gun\\gun", Engine::TAG_CLASS_WEAPON);
    }));
    EXPECT_FALSE(Engine::loaded_tag_data().contains(block, 0));
    EXPECT_FALSE(Engine::loaded_tag_data().contains(armory, 0)) << "nor the armory's tag data";
    {
        std::lock_guard lock(Features::state_mutex());
        const auto *data = Features::importing_state().virtual_tag_data->data.get();
        EXPECT_FALSE(Engine::loaded_tag_data().contains(reinterpret_cast<std::uintptr_t>(data), 0));
    }
    EXPECT_EQ(held->text(gun_path), "weapons\\gun\\gun");
    EXPECT_EQ(held->read<std::uint32_t>(armory + offsetof(Engine::TagDataHeader, tag_count)), armory_tags)
        << "the armory's tag data header";
    held.reset();
    // The loaded map's own tag data stays, as far as its header says it reaches.
    const std::uint32_t own_size = Engine::get_map_header().tag_data_size;
    EXPECT_TRUE(Engine::loaded_tag_data().contains(Engine::tag_data_region_address, own_size));
    EXPECT_FALSE(Engine::loaded_tag_data().contains(Engine::tag_data_region_address + own_size, 1));
}

} // namespace
