// The Engine tables of the Lua API, called by a Lua plugin inside a stand-in game (built for each side)
// with a loaded map: the results of every function against what the game holds, their argument errors
// with their exact texts, the client's tables absent on the dedicated server, and what the functions that
// change the game do to it, in its records and its transcript.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <vornelt/engine/game_state.hpp>
#include <vornelt/engine/hud.hpp>
#include <vornelt/engine/map.hpp>
#include <vornelt/engine/network_game.hpp>
#include <vornelt/engine/rasterizer.hpp>
#include <vornelt/engine/sound.hpp>
#include <vornelt/engine/tag.hpp>
#include <vornelt/engine/user_interface.hpp>
#include <vornelt/plugins/drovane.hpp>
#include <vornelt/plugins/lua_engine_objects.hpp>
#include <vornelt/plugins/lua_tag_bindings.hpp>

#include "game/network.hpp"
#include "game/objects.hpp"
#include "game/widgets.hpp"
#include "lua_plugin_in_game.hpp"

extern "C" {
// The game's resolution record (game_code.S): its height, then its width.
extern std::uint16_t game_resolution[2];
}

// The framework's lookups of a tag by index and by handle go through the test (see CMakeLists.txt), which
// counts them.
namespace {
// Running counts that are never set back to zero. A test takes both values before a call and looks
// at the differences afterwards, so lookups made by other tests or by set-up code do not disturb
// it.
std::uint32_t tag_lookups_by_index = 0;
std::uint32_t tag_lookups_by_handle = 0;
} // namespace

// The linker's wrap convention: a wrapped reference to a symbol resolves to the name with
// `__wrap_` in front, and `__real_` leads to the wrapped function itself. The rest of each name is
// the mangled C++ signature, and `extern "C"` keeps it from being mangled again. If the signature
// of `get_tag` changes, these names must change with it, or the calls no longer pass through here.
extern "C" Vornelt::Engine::Tag *__real__ZN7Vornelt6Engine7get_tagEj(std::uint32_t index);
extern "C" Vornelt::Engine::Tag *__wrap__ZN7Vornelt6Engine7get_tagEj(std::uint32_t index) {
    tag_lookups_by_index++;
    return __real__ZN7Vornelt6Engine7get_tagEj(index);
}
extern "C" Vornelt::Engine::Tag *
__real__ZN7Vornelt6Engine7get_tagENS0_14ResourceHandleE(Vornelt::Engine::ResourceHandle handle);
// The overload for handles is a different symbol and needs a pair of its own. Both wrappers count
// first and then pass the argument and the result through unchanged, so the lookups behave as they
// would without them.
extern "C" Vornelt::Engine::Tag *
__wrap__ZN7Vornelt6Engine7get_tagENS0_14ResourceHandleE(Vornelt::Engine::ResourceHandle handle) {
    tag_lookups_by_handle++;
    return __real__ZN7Vornelt6Engine7get_tagENS0_14ResourceHandleE(handle);
}

namespace {

using namespace Vornelt::Engine;
using namespace VorneltTest;

// Known when the test is compiled, so one source serves both sides: expectations choose their text
// with it, and tests of client-only tables skip themselves when it is false.
constexpr bool client = game_is_client;

std::string hex(std::uint32_t value) {
    // Eleven characters hold "0x", eight digits and the closing zero. Small values are padded, so
    // 0x1A2B gives "0x00001A2B", which is the form the transcript uses for handles and tags.
    char text[11];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

/// The plugin whose state runs the tests' Lua code; loaded once, with the game.
Vornelt::Plugins::LuaPlugin *api_plugin = nullptr;

void start_game_with_plugin() {
    // Each fixture's suite set-up calls this, and the pointer makes the second and later calls do
    // nothing. The game, the framework and the Lua state are therefore shared by the whole
    // program, and Lua globals set by one test are still there in the next. The map names given
    // here are also the ones that the map list test expects.
    if(api_plugin == nullptr) {
        start_framework_in_game_with_maps({"object_kinds", "scene", "ui_test"});
        api_plugin = &load_lua_plugin_in_game("Api");
    }
}

/// Runs Lua code in the plugin's state: its results as text, "|" between them.
std::string lua(const std::string &code) {
    // A chunk that returns nothing gives the empty string, which is why so many expectations
    // compare with "": they say that the code ran and left no result.
    return run_lua(api_plugin->state(), code);
}

/// The results of `pcall(Engine.<call>)`.
std::string pcall(const std::string &call) {
    // The text starts with the function's name, then a comma and its arguments, because pcall
    // takes the function as its first argument. "core.consolePrint, 12.5" becomes `return
    // pcall(Engine.core.consolePrint, 12.5)`. Success reads as "true" with the results after it,
    // an error as "false|" and the message.
    return lua("return pcall(Engine." + call + ")");
}

// The base of the fixtures below. GoogleTest runs the suite set-up once before the first test of a
// suite and SetUp before each test. A derived fixture that defines its own SetUpTestSuite replaces
// this one, so it has to start the game and choose its map itself.
class LuaEngineApi : public testing::Test {
protected:
    static void SetUpTestSuite() {
        start_game_with_plugin();
        ASSERT_TRUE(Standin::game_start_map("object_kinds"));
    }

    // Reading the new transcript lines also uses them up. Doing it here drops what the map's start
    // or an earlier test wrote, so the first read inside a test gives only what that test caused.
    void SetUp() override { new_transcript_lines(); }
};

TEST_F(LuaEngineApi, EachSideHasItsTables) {
    EXPECT_EQ(lua("return type(Engine.core), type(Engine.map), type(Engine.tag), type(Engine.netgame), "
                  "type(Engine.gameState), type(Engine.renderer), type(Engine.userInterface)"),
              client ? "table|table|table|table|table|table|table" : "table|table|table|table|table|nil|nil");
}

TEST_F(LuaEngineApi, ConsolePrintWritesInTheGamesConsole) {
    struct Case {
        std::string arguments;
        std::string printed; // the console line of the transcript, or the error
    };
    // The colour of a print that names none: opaque white. The blue one below is what the table in
    // `colour` must come out as, with alpha written first in the transcript although the table
    // gives it last.
    const std::string white = "console a=1.00 r=1.00 g=1.00 b=1.00: ";
    const std::string blue = "console a=0.75 r=0.00 g=0.50 b=1.00: ";
    const std::string colour = "{red = 0, green = 0.5, blue = 1, alpha = 0.75}";
    const Case cases[] = {
        // One text is printed as it is; every other call goes through the formatter.
        {"'100% {} {{}}'", white + "100% {} {{}}"},
        {"12.5", white + "12.5"},
        {"'{} of {}', 1, 'two'", white + "1 of two"},
        {colour + ", '{}|{}', 7, true", blue + "7|true"},
        {colour + ", '{{braces}}'", blue + "{braces}"},
        {colour + ", '{}'", "automatic index out of range"}, // a placeholder without a value: lfmt's error
        {colour, "bad argument #1 to '?' (string expected, got table)"},
        {"{red = 'x', green = 0, blue = 0, alpha = 1}, 'a'", "Expected number for color field."},
        {"{}", "Expected number for color field."},
        {"{red = 1, green = 1, blue = 1, alpha = 1}, {}", "bad argument #1"},
    };
    // One field serves both outcomes: an expectation that begins with "console" is a line the game
    // must have printed, and any other is the error that must come back with nothing printed.
    for(const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string results = pcall("core.consolePrint, " + c.arguments);
        const std::vector<std::string> lines = new_transcript_lines();
        if(c.printed.rfind("console", 0) == 0) {
            EXPECT_EQ(results, "true");
            EXPECT_EQ(lines, std::vector<std::string>{c.printed});
        }
        else {
            EXPECT_EQ(results.rfind("false|", 0), 0U) << results;
            // The message is compared only up to " to '?'", so the function's name plays no part:
            // "bad argument #1 to '?' (string expected, got table)" is searched for as "bad
            // argument #1". An expectation without that part is searched for whole, since `find`
            // then gives npos and `substr` takes everything.
            EXPECT_NE(results.find(c.printed.substr(0, c.printed.find(" to '?'"))), std::string::npos) << results;
            // The front line is read only when the expectation fails, that is when there is at
            // least one line. On success the streamed part is not evaluated, so an empty vector is
            // no problem here.
            EXPECT_TRUE(lines.empty()) << lines.front();
        }
    }
    // The game's console line holds 255 characters: a longer text is cut to fit it.
    EXPECT_EQ(lua("Engine.core.consolePrint(string.rep('a', 200) .. string.rep('b', 100))"), "");
    // 300 characters go in and 255 come out: the 200 of "a" and the first 55 of "b". The rest is
    // dropped without an error.
    EXPECT_EQ(new_transcript_lines(), std::vector<std::string>{white + std::string(200, 'a') + std::string(55, 'b')});
}

TEST_F(LuaEngineApi, TheTickCountAndTheEdition) {
    // One turn of the main loop makes sure that the count has left zero, so the comparison below
    // cannot pass merely because both sides read nothing.
    game_main_loop_tick();
    EXPECT_EQ(lua("return Engine.core.getTickCount(), Engine.core.getEngineEdition()"),
              std::to_string(Standin::game_tick_count()) + "|custom");
    EXPECT_GT(Standin::game_tick_count(), 0U);
}

TEST_F(LuaEngineApi, TheMapHeaderIsTheLoadedFilesAndTheMapListTheGames) {
    MapHeader file_header{};
    // The expected values come from the file's own bytes, read straight into the structure, and
    // not from the header in memory. The comparison therefore also covers the way from the file
    // into the loaded game. The validity check comes before any field is used as an expected
    // value.
    std::ifstream(map_file("object_kinds"), std::ios::binary)
        .read(reinterpret_cast<char *>(&file_header), sizeof(file_header));
    ASSERT_TRUE(file_header.is_valid());
    EXPECT_EQ(lua("local h = Engine.map.getCurrentMapHeader() "
                  "return h.engineType, h.fileSize, h.tagDataOffset, h.tagDataSize, h.name, h.build, h.gameType, "
                  "h.crc32"),
              "custom|" + std::to_string(file_header.file_size) + "|" + std::to_string(file_header.tag_data_offset) +
                  "|" + std::to_string(file_header.tag_data_size) + "|object_kinds|" + file_header.build +
                  "|multiplayer|" + std::to_string(file_header.crc32));
    // A name that fills its 32 characters has no zero: it ends with the field.
    MapHeader &loaded = get_map_header();
    // The loaded header is changed in place and is shared with everything that runs later, so the
    // whole record is copied first and written back after the check.
    const MapHeader kept = loaded;
    std::memset(loaded.name, 'n', sizeof(loaded.name));
    // A value with its highest bit set. As an unsigned number it is 4275878552, and a conversion
    // through a signed 32-bit integer would show -19088744 in its place. The build is compared
    // too, to show that the field after a full name is still read from its own start.
    loaded.crc32 = 0xFEDCBA98;
    EXPECT_EQ(lua("local h = Engine.map.getCurrentMapHeader() return h.name, h.crc32, h.build == " + std::string("'") +
                  kept.build + "'"),
              std::string(32, 'n') + "|4275878552|true");
    loaded = kept;

    EXPECT_EQ(lua("return table.concat(Engine.map.getMapList(), ',')"), "object_kinds,scene,ui_test");
    MapList *list = get_map_list();
    ASSERT_NE(list, nullptr);
    const std::uint32_t count = list->count;
    // Only the count is changed, not the entries, so the list looks empty for one call. Lua then
    // gets an empty table and not nil, and plugins can loop over the result without a check.
    list->count = 0;
    EXPECT_EQ(lua("local list = Engine.map.getMapList() return type(list), #list"), "table|0");
    list->count = count;
}

TEST_F(LuaEngineApi, TheTagDataHeader) {
    const TagDataHeader &header = *get_tag_data_address();
    // The handle and the address are compared as unsigned decimal numbers, which is how
    // `std::to_string` writes them. A field that Lua delivered as a signed 32-bit number would
    // differ as soon as its top bit is set.
    EXPECT_EQ(lua("local h = Engine.tag.getTagDataHeader() return h.tagArrayAddress, h.scenarioTagHandle, "
                  "h.tagCount, h.modelPartCount, h.modelDataFileOffset, h.vertexSize, h.modelDataSize"),
              std::to_string(reinterpret_cast<std::uintptr_t>(header.tag_array)) + "|" +
                  std::to_string(header.scenario_tag_handle.handle) + "|" + std::to_string(header.tag_count) + "|" +
                  std::to_string(header.model_part_count) + "|" + std::to_string(header.model_data_file_offset) + "|" +
                  std::to_string(header.vertex_size) + "|" + std::to_string(header.model_data_size));
    // Ties the comparison above to the contents of the test map: a header full of zeros would
    // agree with itself but not with 14 tags. Adding a tag to the map means changing this number.
    EXPECT_EQ(header.tag_count, 14U);
}

TEST_F(LuaEngineApi, TagsAreFoundByIndexHandleOrPathAndClass) {
    // Expected paths are looked up through the engine and not written out in each case. The
    // assertion below pins index 3 to the warthog, because the path and class cases spell that
    // name and rely on it being the same tag.
    const auto path_of = [](std::uint32_t index) { return std::string(*tag_path(*get_tag(index))); };
    const std::uint32_t vehicle = get_tag(3U)->handle.handle;
    ASSERT_EQ(path_of(3), "vehicles\\warthog\\warthog");
    struct Case {
        std::string arguments;
        std::string path; // of the tag found; "nil" for none, or the error
    };
    // The number of arguments decides how the first one is read. Alone it is an index or a handle,
    // and whatever does not convert to an integer counts as 0 and finds the first tag. With a
    // second argument, even nil, it is a path, and then both must be text and the class must be a
    // known name.
    const Case cases[] = {
        {"0", path_of(0)},
        {"2", path_of(2)},
        {"'2'", path_of(2)},   // a numeric string converts
        {"'two'", path_of(0)}, // text without a number reads as index 0
        {"1.5", path_of(0)},   // so does a number with a fraction
        {"{}", path_of(0)},    // and a table
        {"-1", "nil"},         // an index that finds nothing
        {"0xFFFE", "nil"},     // the highest index
        {"0xFFFF", "nil"},     // from here on a handle: index 0xFFFF
        {std::to_string(vehicle), path_of(3)},
        {std::to_string(vehicle) + " + (1 << 32)", path_of(3)}, // the low 32 bits
        {"'vehicles\\\\warthog\\\\warthog', 'vehicle'", path_of(3)},
        {"'vehicles\\\\warthog\\\\warthog', 'biped'", "nil"},
        {"'vehicles\\\\warthog', 'vehicle'", "nil"},
        {"'vehicles\\\\warthog\\\\warthog', 'vehicles'", "Invalid tag class."},
        {"'vehicles\\\\warthog\\\\warthog', ''", "Invalid tag class."},
        {"{}, 'vehicle'", "bad argument #1 to '?' (string expected, got table)"},
        {"'vehicles\\\\warthog\\\\warthog', nil", "bad argument #2 to '?' (string expected, got nil)"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        // The chunk folds three outcomes into one text: the error message, the path of the tag
        // found, or "nil". An expected path, a miss and an error can then be compared in the same
        // way.
        const std::string results = lua("local ok, tag = pcall(Engine.tag.getTag, " + c.arguments +
                                        ") "
                                        "if not ok then return tag end return tag and tag.path or 'nil'");
        // "bad argument #" is 14 characters long, so the character at position 14 is the
        // argument's number. The message is checked at its start up to that number and again from
        // the bracket on, which leaves out the function's name between them.
        if(c.path.rfind("bad argument", 0) == 0) {
            EXPECT_EQ(results.rfind("bad argument #" + c.path.substr(14, 1), 0), 0U) << results;
            EXPECT_NE(results.find(c.path.substr(c.path.find('('))), std::string::npos) << results;
        }
        else {
            EXPECT_EQ(results, c.path);
        }
    }
    const Tag &tag = *get_tag(3U);
    // A tag carries its own class and the two it derives from, and Lua gets all three as names: a
    // vehicle is a unit, and a unit is an object.
    EXPECT_EQ(lua("local t = Engine.tag.getTag(3) return t.primaryClass, t.secondaryClass, t.tertiaryClass, "
                  "t.handle.handle, t.dataAddress, t.indexed"),
              "vehicle|unit|object|" + std::to_string(vehicle) + "|" +
                  std::to_string(reinterpret_cast<std::uintptr_t>(tag.data)) + "|false");
}

TEST_F(LuaEngineApi, ANumberAbove0xFFFEIsLookedUpAsAHandleAndNoOtherAsAnIndex) {
    struct Case {
        const char *argument;
        bool handle;
    };
    // The choice is made on the whole Lua integer, before it is narrowed to 32 bits. That is why
    // -1 and 0xFFFFFFFF part ways although their low 32 bits are the same: -1 is not above 0xFFFE
    // and goes to the lookup by index, and 0xFFFFFFFF goes to the lookup by handle.
    const Case cases[] = {{"0", false},     {"0xFFFE", false}, {"-1", false},
                          {"0xFFFF", true}, {"0x10000", true}, {"0xFFFFFFFF", true}};
    for(const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        // Exactly one lookup of the right kind and none of the other is expected. Results alone
        // could not show this, since a number that finds no tag gives nil either way.
        const std::uint32_t by_index = tag_lookups_by_index, by_handle = tag_lookups_by_handle;
        lua(std::string("Engine.tag.getTag(") + c.argument + ")");
        EXPECT_EQ(tag_lookups_by_handle - by_handle, c.handle ? 1U : 0U);
        EXPECT_EQ(tag_lookups_by_index - by_index, c.handle ? 0U : 1U);
    }
}

TEST_F(LuaEngineApi, ATagWithoutRootOrPathHasNeitherInLua) {
    // A reference into the game's tag array, so the changes below are what the plugin reads. The
    // copy taken next puts the tag back at the end, which matters because later tests find this
    // same biped by its path.
    Tag &tag = *get_tag(2U);
    const Tag kept = tag;
    EXPECT_EQ(lua("local t = Engine.tag.getTag(2) return t.path, type(t.data)"), "characters\\cyborg\\cyborg|table");
    // Both values stand for a tag without data: the proxy's `data` is nil and no table is made
    // over such an address. `dataAddress` still gives the raw number, 0 or 4294967295, and a
    // missing path reads as empty text.
    for(std::uintptr_t root : {std::uintptr_t{0}, std::uintptr_t{0xFFFFFFFF}}) {
        SCOPED_TRACE(root);
        tag.data = reinterpret_cast<std::byte *>(root);
        tag.path = nullptr;
        EXPECT_EQ(lua("local t = Engine.tag.getTag(2) return t.path == '', t.data == nil, t.dataAddress"),
                  "true|true|" + std::to_string(root));
    }
    tag = kept;
}

TEST_F(LuaEngineApi, TheNetworkGamesServerAndGameType) {
    const char *types = "return Engine.netgame.getServerType(), Engine.netgame.getServerGametype(), "
                        "Engine.netgame.currentGameIsTeam()";
    // The multiplayer map's game, as the map's start left it, comes back afterwards.
    const bool hosting = network_game_get_server_type() != NETWORK_GAME_SERVER_NONE;
    const NetworkGameType game_type = network_game_get_current_game_type();
    const bool team = network_game_current_game_is_team();
    Standin::network_leave();
    Standin::network_set_game_type(0, false);
    // Without a network game the client answers "none", while the dedicated server is "dedicated"
    // at any time. The game type is nil here because it was set to 0, which has no name.
    EXPECT_EQ(lua(types), client ? "none|nil|false" : "dedicated|nil|false");
    Standin::network_host();
    struct Case {
        std::uint16_t type;
        bool team;
        const char *expected;
    };
    // The types 1 to 5 have names. The values on both sides of that range, 0 and 6, give nil and
    // raise no error. The team flag is varied along with them and must come through independently
    // of the type.
    const Case cases[] = {
        {1, true, "ctf|true"},    {2, false, "slayer|false"}, {3, false, "oddball|false"}, {4, true, "king|true"},
        {5, false, "race|false"}, {0, false, "nil|false"},    {6, false, "nil|false"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Standin::network_set_game_type(c.type, c.team);
        EXPECT_EQ(lua(types), std::string(client ? "local|" : "dedicated|") + c.expected);
    }
    Standin::network_set_game_type(game_type, team);
    // The game is hosted at this point, so only a start without a game needs another step. The
    // type and the team flag were put back just before, while the game was still hosted.
    if(!hosting) {
        Standin::network_leave();
    }
}

TEST_F(LuaEngineApi, TheResolutionOfTheClientsScreen) {
    if(!client) {
        GTEST_SKIP() << "the dedicated server has no renderer table";
    }
    // What the game's own resolution record holds (its height, then its width), read as the game changes it.
    const std::uint16_t kept[2] = {game_resolution[0], game_resolution[1]};
    game_resolution[0] = 601;
    game_resolution[1] = 1023;
    EXPECT_EQ(lua("local r = Engine.renderer.getResolution() return r.width, r.height"), "1023|601");
    game_resolution[0] = kept[0];
    game_resolution[1] = kept[1];
    EXPECT_EQ(lua("local r = Engine.renderer.getResolution() return r.width, r.height"),
              std::to_string(kept[1]) + "|" + std::to_string(kept[0]));
}

/// The engine record that the Lua value of `expression` is a proxy of, or null.
template <typename Record>
Record *record_of(const std::string &expression) {
    lua_State *state = api_plugin->state();
    // The value is parked in the Lua global `found`, from where the C API can fetch it. The global
    // keeps it after the return, and some tests use `found` in their next chunk, so another call
    // of this function or of `widgets_of` replaces what they would read.
    EXPECT_EQ(lua("found = " + expression), "");
    lua_getglobal(state, "found");
    Record *record = Vornelt::Plugins::lua_from_meta_object<Record>(state, -1);
    // The stack goes back to its former height. The returned pointer refers to the engine's record
    // and not to anything on the Lua stack, so popping the proxy does not affect it.
    lua_pop(state, 1);
    return record;
}

/// The handle of the live object at `object`, from the game's object table.
std::uint32_t handle_of(const BaseObject *object) {
    // A handle has the slot's id in its upper 16 bits and the index in its lower ones: id 0xE001
    // in slot 5 makes 0xE0010005. An id of 0 marks a free slot, whose object pointer is not looked
    // at. The id is widened before the shift, because a 16-bit value would be promoted to a signed
    // int and could be moved into its sign bit.
    const ObjectTable &table = get_object_table();
    for(std::uint32_t index = 0; index < table.element_bound; index++) {
        if(table.first_element[index].id != 0 && table.first_element[index].object == object) {
            return static_cast<std::uint32_t>(table.first_element[index].id) << 16 | index;
        }
    }
    return Standin::no_handle;
}

std::uint32_t tag_handle(const char *path, TagClassInt tag_class) {
    // A missing tag is reported with its path and the caller goes on with `no_handle`. An ASSERT
    // cannot be used here, since it returns without a value and this function has a result.
    const Tag *tag = get_tag(path, tag_class);
    EXPECT_NE(tag, nullptr) << path;
    return tag != nullptr ? tag->handle.handle : Standin::no_handle;
}

/// The game's listing of its objects, one line an object.
std::vector<std::string> listed_objects() {
    // Reading first separates the listing from lines that are still waiting, and those lines are
    // lost. A test that wants to check what the game wrote has to read the transcript before it
    // calls this function or `listed`.
    new_transcript_lines();
    Standin::game_list_objects();
    return new_transcript_lines();
}

bool listed(const std::string &line) {
    // The whole line must be equal, so a single call checks the kind, the path, the position, the
    // health, the parent and the seat of an object together.
    const std::vector<std::string> lines = listed_objects();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class LuaGameState : public LuaEngineApi {
protected:
    static void SetUpTestSuite() {
        start_game_with_plugin();
        ASSERT_TRUE(Standin::game_start_map("object_kinds"));
        // The tags are looked up after the map has started, because their handles belong to the
        // loaded map. The tests then use them as plain numbers in Lua code.
        biped_tag = tag_handle("characters\\cyborg\\cyborg", TAG_CLASS_BIPED);
        vehicle_tag = tag_handle("vehicles\\warthog\\warthog", TAG_CLASS_VEHICLE);
        weapon_tag = tag_handle("weapons\\pistol\\pistol", TAG_CLASS_WEAPON);
    }

    /// Creates an object through the game, as the game's own scripts do.
    static std::uint32_t create(std::uint32_t tag, std::uint32_t parent = Standin::no_handle) {
        return Standin::game_create_object(tag, 0, 0, 0, parent);
    }

    static inline std::uint32_t biped_tag, vehicle_tag, weapon_tag;
};

// The whole life of two objects, in one test because each step builds on the one before. Each step
// is checked from two sides: what Lua returns, and what the game recorded or wrote into its
// transcript. The Lua globals `biped` and `vehicle` set in the first chunk are used again when the
// objects are deleted.
TEST_F(LuaGameState, ALuaPluginCreatesSeatsDamagesAndDeletesABipedAndAVehicle) {
    // Created: the game's creation ran for each, with the position of the point table and of the numbers.
    EXPECT_EQ(lua("biped = Engine.gameState.createObject(" + std::to_string(biped_tag) +
                  ", nil, {x = 1, y = 2, z = 3}) "
                  "vehicle = Engine.gameState.createObject(" +
                  std::to_string(vehicle_tag) +
                  ", nil, 4, 5, 6) "
                  "return biped.type, vehicle.type"),
              "biped|vehicle");
    // Lua hands back proxies and not numbers, so the handles are found by going from the proxy to
    // its record and from the record to its slot in the object table.
    const std::uint32_t biped = handle_of(record_of<BaseObject>("biped"));
    const std::uint32_t vehicle = handle_of(record_of<BaseObject>("vehicle"));
    ASSERT_NE(biped, Standin::no_handle);
    ASSERT_NE(vehicle, Standin::no_handle);
    // The host of a local game (the client on a multiplayer map) makes its objects with the flag 0.
    const std::string flag = network_game_get_server_type() == NETWORK_GAME_SERVER_LOCAL ? "0" : "3";
    // Three lines for each object, in this order: the query is filled in, the creation runs with
    // the position, and the object exists. The position shows in the second line already, which
    // means it was set between the query and the creation and not moved in afterwards.
    const std::vector<std::string> created = {
        "create object query: tag " + hex(biped_tag) + ", parent 0xFFFFFFFF",
        "create object: tag " + hex(biped_tag) + ", parent 0xFFFFFFFF, position (1.00, 2.00, 3.00), network flag " +
            flag,
        "object " + hex(biped) + " created: biped \"characters\\cyborg\\cyborg\" at (1.00, 2.00, 3.00)",
        "create object query: tag " + hex(vehicle_tag) + ", parent 0xFFFFFFFF",
        "create object: tag " + hex(vehicle_tag) + ", parent 0xFFFFFFFF, position (4.00, 5.00, 6.00), network flag " +
            flag,
        "object " + hex(vehicle) + " created: vehicle \"vehicles\\warthog\\warthog\" at (4.00, 5.00, 6.00)",
    };
    EXPECT_EQ(new_transcript_lines(), created);
    // The biped's line stops before its health, so that the later steps can complete it with new
    // values for health, parent and seat. The vehicle does not change before it is deleted, and
    // its line is written out in full.
    const std::string biped_line =
        "object " + hex(biped) + ": biped \"characters\\cyborg\\cyborg\" at (1.00, 2.00, 3.00), health ";
    const std::string vehicle_line = "object " + hex(vehicle) +
                                     ": vehicle \"vehicles\\warthog\\warthog\" at (4.00, 5.00, 6.00), health 1.00, "
                                     "parent 0xFFFFFFFF, seat -1";
    EXPECT_TRUE(listed(biped_line + "1.00, parent 0xFFFFFFFF, seat -1"));
    EXPECT_TRUE(listed(vehicle_line));

    // Seated, by label and by number: the game's scripting seats it, and the proxy sees the game's record.
    const std::string handles = std::to_string(biped) + ", " + std::to_string(vehicle);
    EXPECT_EQ(lua("Engine.gameState.unitEnterVehicle(" + handles +
                  ", 'W-gunner') "
                  "local b = Engine.gameState.getObject(" +
                  std::to_string(biped) +
                  ") "
                  "return b.parentObject.handle, b.vehicleSeatId"),
              std::to_string(vehicle) + "|1");
    EXPECT_EQ(new_transcript_lines(),
              (std::vector<std::string>{"unit enter vehicle: unit " + hex(biped) + ", vehicle " + hex(vehicle) +
                                            ", seat \"W-gunner\"",
                                        "unit " + hex(biped) + " seated in vehicle " + hex(vehicle) + ", seat 1"}));
    EXPECT_TRUE(listed(biped_line + "1.00, parent " + hex(vehicle) + ", seat 1"));
    // The biped is still in seat 1 and goes straight to seat 0 without leaving first. The
    // transcript shows "W-driver" for the number 0: the index is turned into the seat's label
    // before the game's scripting is called.
    EXPECT_EQ(lua("Engine.gameState.unitEnterVehicle(" + handles + ", 0)"), "");
    EXPECT_EQ(new_transcript_lines(),
              (std::vector<std::string>{"unit enter vehicle: unit " + hex(biped) + ", vehicle " + hex(vehicle) +
                                            ", seat \"W-driver\"",
                                        "unit " + hex(biped) + " seated in vehicle " + hex(vehicle) + ", seat 0"}));

    // Damaged through its proxy: the game's record holds the new health.
    EXPECT_EQ(lua("local b = Engine.gameState.getObject(" + std::to_string(biped) +
                  ", 'biped') "
                  "b.vitals.health = 0.25 return b.vitals.health"),
              "0.25");
    EXPECT_TRUE(listed(biped_line + "0.25, parent " + hex(vehicle) + ", seat 0"));

    // Deleted, the vehicle by the proxy that createObject gave, the biped by its handle.
    EXPECT_EQ(lua("Engine.gameState.deleteObject(vehicle) Engine.gameState.deleteObject(" + std::to_string(biped) +
                  ") return Engine.gameState.getObject(" + std::to_string(biped) + ")"),
              "nil");
    EXPECT_EQ(new_transcript_lines(),
              (std::vector<std::string>{"delete object: " + hex(vehicle), "object " + hex(vehicle) + " deleted",
                                        "delete object: " + hex(biped), "object " + hex(biped) + " deleted"}));
    for(const std::string &line : listed_objects()) {
        EXPECT_EQ(line.find(hex(biped)), std::string::npos) << line;
        EXPECT_EQ(line.find(hex(vehicle)), std::string::npos) << line;
    }

    // Gone: its handle, its index and its proxy are refused, and the game is not asked to delete anything.
    for(const std::string &argument : {std::to_string(biped), std::to_string(biped & 0xFFFF), std::string("vehicle")}) {
        SCOPED_TRACE(argument);
        EXPECT_EQ(pcall("gameState.deleteObject, " + argument), "false|Invalid object.");
    }
    EXPECT_EQ(pcall("gameState.unitEnterVehicle, " + handles + ", 0"),
              "false|invalid unit handle in vornelt unit_enter_vehicle");
    EXPECT_TRUE(new_transcript_lines().empty());
}

TEST_F(LuaGameState, ProxiesOfADeletedObjectOrAGonePlayerReachNothing) {
    // The outcome of a chunk: its results, or false and the error without its position.
    const auto outcome = [](const std::string &chunk) {
        return lua("local ok, r = pcall(function() " + chunk +
                   " end) "
                   "if ok then return r end return ok, (r:gsub('^%[string \"[^\"]*\"%]:%d+: ', ''))");
    };
    const std::string pistol = std::to_string(weapon_tag);
    // Kept: the proxy that createObject gives, those of getObject by handle and by index, and a member's.
    EXPECT_EQ(lua("kept = Engine.gameState.createObject(" + pistol + ", nil, 1, 2, 3) return kept.position.x"), "1.0");
    const std::uint32_t handle = handle_of(record_of<BaseObject>("kept"));
    ASSERT_NE(handle, Standin::no_handle);
    // Each of the three proxies reads x as 1, so the sum 3.0 shows in one comparison that they all
    // reach the live object before it is deleted.
    EXPECT_EQ(lua("by_handle = Engine.gameState.getObject(" + std::to_string(handle) +
                  ") by_index = "
                  "Engine.gameState.getObject(" +
                  std::to_string(handle & 0xFFFF) +
                  ") position = kept.position "
                  "return by_handle.position.x + by_index.position.x + position.x"),
              "3.0");
    // The pistol is deleted and another of the same tag is created at once, so that it takes the
    // freed slot. This is the case that matters for a stale proxy: its index leads to a live
    // object again, and only the id tells the two apart. The assertions below confirm that the
    // slot was reused.
    EXPECT_EQ(lua("Engine.gameState.deleteObject(kept) successor = Engine.gameState.createObject(" + pistol +
                  ", nil, 5, 0, 0)"),
              "");
    const std::uint32_t successor = handle_of(record_of<BaseObject>("successor"));
    ASSERT_EQ(successor & 0xFFFF, handle & 0xFFFF) << "the new pistol lies in the deleted one's slot";
    ASSERT_NE(successor, handle);
    for(const char *proxy : {"kept", "by_handle", "by_index"}) {
        SCOPED_TRACE(proxy);
        const std::string p = proxy;
        EXPECT_EQ(outcome("return " + p + ".position.x"), "false|Invalid object.");
        // Were this write to go through, it would move the successor. Its position is read
        // afterwards and must still be 5.0, so the refusal is checked by its effect as well as by
        // its message.
        EXPECT_EQ(outcome(p + ".position.x = 99"), "false|Invalid object.");
        EXPECT_EQ(outcome(p + ".vitals.health = 0.5"), "false|Invalid object.");
        EXPECT_EQ(outcome("return " + p + ".tagHandle"), "false|Invalid object.");
        EXPECT_EQ(pcall("gameState.deleteObject, " + p), "false|Invalid object.");
    }
    EXPECT_EQ(outcome("position.x = 99"), "false|Invalid object.") << "a member's proxy lives as its object";
    EXPECT_EQ(outcome("return position.x"), "false|Invalid object.");
    EXPECT_EQ(
        lua("return successor.position.x, Engine.gameState.getObject(" + std::to_string(successor) + ").position.x"),
        "5.0|5.0")
        << "the new pistol is untouched, and its own proxies reach it";
    EXPECT_EQ(lua("Engine.gameState.deleteObject(successor)"), "");

    // A player's proxies, once the slot holds another player's id.
    const std::uint32_t player = Standin::game_spawn_remote_player("Kept");
    ASSERT_NE(player, Standin::no_handle);
    const std::uint32_t index = player & 0xFFFF;
    EXPECT_EQ(lua("player = Engine.gameState.getPlayer(" + std::to_string(player) +
                  ") player_by_index = "
                  "Engine.gameState.getPlayer(" +
                  std::to_string(index) +
                  ") player_position = player.position "
                  "return player.name, player_by_index.name"),
              "Kept|Kept");
    Player &slot = get_player_table().first_element[index];
    // Raising the id by one makes the slot look as if another player had taken it, without a
    // second spawn. The record and its name stay as they were, so the id is the only thing by
    // which the proxies can tell.
    slot.player_id = static_cast<std::uint16_t>((player >> 16) + 1);
    for(const char *chunk : {"return player.name", "player.team = 1", "return player_by_index.name",
                             "return player_position.x", "player_position.x = 1"}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(outcome(chunk), "false|Invalid player.");
    }
    EXPECT_EQ(lua("return Engine.gameState.getPlayer(" + std::to_string(index) + ").name"), "Kept")
        << "the slot's new player has proxies of its own";
    // With the old id back, the old proxies work again. The check is made at each access against
    // what the slot holds now, and a proxy that was refused once is not marked as dead.
    slot.player_id = static_cast<std::uint16_t>(player >> 16);
    EXPECT_EQ(lua("return player.name"), "Kept") << "the handle's player is there again";
    slot.player_id = 0xFFFF; // a free slot
}

TEST_F(LuaGameState, AnObjectComesAsTheProxyOfItsOwnKind) {
    struct Case {
        const char *path;
        TagClassInt tag_class;
        const char *type;
        // The key is read inside a pcall, and the test looks only at whether the read succeeds.
        // For scenery there is no such key, and the biped's `landingTimer` is tried in its place:
        // it must fail, which shows that the object came as a plain base object.
        const char *own_key; // an expression that only the proxy of the object's record reads
    };
    const Case cases[] = {
        {"characters\\cyborg\\cyborg", TAG_CLASS_BIPED, "biped", "o.landingTimer"},
        {"vehicles\\warthog\\warthog", TAG_CLASS_VEHICLE, "vehicle", "o.speed"},
        {"weapons\\assault rifle\\assault rifle", TAG_CLASS_WEAPON, "weapon", "o.ownerUnitFlags"},
        {"powerups\\health pack\\health pack", TAG_CLASS_EQUIPMENT, "equipment", "o.network.updateBaseline"},
        {"weapons\\frag grenade\\garbage", TAG_CLASS_GARBAGE, "garbage", "o.ticksUntilGarbageCollection"},
        {"weapons\\pistol\\bullet", TAG_CLASS_PROJECTILE, "projectile", "o.actionEnum"},
        {"levels\\test\\devices\\door", TAG_CLASS_DEVICE_MACHINE, "device_machine", "o.ticksSinceStartedOpening"},
        {"levels\\test\\devices\\switch", TAG_CLASS_DEVICE_CONTROL, "device_control", "o.customNameId"},
        {"levels\\test\\devices\\lamp", TAG_CLASS_DEVICE_LIGHT_FIXTURE, "device_light_fixture", "o.lightIntensity"},
        {"scenery\\rocks\\boulder", TAG_CLASS_SCENERY, "scenery", nullptr}, // a base object
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // One object of each kind lives only for its turn of the loop. The chunk below fetches it
        // three times and compares `_data`, the address behind a proxy, to show that it is the
        // same record each time, and the `__index` of the metatables to show that the type name
        // does not change the kind of proxy.
        const std::uint32_t handle = create(tag_handle(c.path, c.tag_class));
        ASSERT_NE(handle, Standin::no_handle);
        const std::string h = std::to_string(handle);
        // By handle, by handle and type name, by index: the same record, of the same kind.
        EXPECT_EQ(lua("local o = Engine.gameState.getObject(" + h +
                      ") "
                      "local typed = Engine.gameState.getObject(" +
                      h + ", '" + c.type +
                      "') "
                      "local indexed = Engine.gameState.getObject(" +
                      std::to_string(handle & 0xFFFF) +
                      ") "
                      "local own = pcall(function() return " +
                      (c.own_key ? c.own_key : "o.landingTimer") +
                      " end) "
                      "return o.type, typed._data == o._data, indexed._data == o._data, own, "
                      "getmetatable(typed).__index == getmetatable(o).__index"),
                  std::string(c.type) + "|true|true|" + (c.own_key ? "true" : "false") + "|true");
        EXPECT_EQ(record_of<BaseObject>("Engine.gameState.getObject(" + h + ")"),
                  get_object_table().get_object(ResourceHandle{handle}));
        Standin::game_delete_object(handle);
    }

    const std::uint32_t biped = create(biped_tag);
    const std::string b = std::to_string(biped);
    struct Refusal {
        std::string arguments;
        const char *results;
    };
    // The first group names a live object with a type that does not fit, which is an error. The
    // second finds no object and gives nil, whatever the type says. Adding 0x10000 raises the id
    // and leaves the index alone, so that handle points at an occupied slot whose id differs.
    const Refusal refusals[] = {
        {b + ", 'vehicle'", "false|Object type does not match."},
        {b + ", 'unit'", "false|Invalid object type."},
        {b + ", 'unknown'", "false|Invalid object type."},
        {b + ", 'Biped'", "false|Invalid object type."},
        {b + ", 0", "false|Invalid object type."},                      // a number is read as its text
        {std::to_string(biped + 0x10000) + ", 'anything'", "true|nil"}, // another id: the type is not read
        {"0xFFFFFFFF", "true|nil"},
        {"63", "true|nil"}, // an index beyond the table
        {"-1", "true|nil"},
    };
    for(const Refusal &r : refusals) {
        SCOPED_TRACE(r.arguments);
        EXPECT_EQ(pcall("gameState.getObject, " + r.arguments), r.results);
    }
    expect_lua_error(pcall("gameState.getObject, " + b + ", {}"), "bad argument #2");
    expect_lua_error(pcall("gameState.getObject, 'x'"), "bad argument #1");

    // An object of a type the game does not know comes as a base object, with a warning.
    BaseObject *object = get_object_table().get_object(ResourceHandle{biped});
    // The type is overwritten in the live record and put back before the object is deleted, so
    // that the game deletes it as the biped it is.
    const ObjectType type = object->type;
    object->type = static_cast<ObjectType>(12);
    EXPECT_EQ(lua("local o = Engine.gameState.getObject(" + b +
                  ") "
                  "return o.type, select(2, pcall(function() return o.landingTimer end)):match(': (.*)')"),
              "unknown|Invalid key");
    EXPECT_NE(game_log().find("WARN [Vornelt] Unknown object type 12."), std::string::npos) << game_log();
    EXPECT_EQ(pcall("gameState.getObject, " + b + ", 'biped'"), "false|Object type does not match.");
    object->type = type;
    Standin::game_delete_object(biped);
}

TEST_F(LuaGameState, CreatingAndDeletingRefuseWhatNamesNoObject) {
    const std::string tag = std::to_string(biped_tag);
    const std::uint32_t scenario_tag = get_tag_data_address()->scenario_tag_handle.handle;
    struct Case {
        std::string arguments;
        const char *error;
    };
    // The order of the checks shows in the cases. A call with a bad parent and an incomplete
    // position reports the position, and the same bad parent with a good position reports argument
    // 2. The scenario's tag passes these checks, and there the game itself declines to create an
    // object.
    const Case creations[] = {
        {tag + ", nil, 1", "Could not get Point3D from table or stack."},
        {tag + ", 'parent', 1", "Could not get Point3D from table or stack."}, // the position comes first
        {tag + ", nil, {x = 1, y = 'y', z = 3}", "Expected number for Point3D field."},
        {std::to_string(scenario_tag) + ", nil, {x = 0, y = 0, z = 0}", "Could not create object."},
        {"'tag', nil, {x = 0, y = 0, z = 0}", "bad argument #1"},
        {tag + ", 'parent', {x = 0, y = 0, z = 0}", "bad argument #2"},
    };
    for(const Case &c : creations) {
        SCOPED_TRACE(c.arguments);
        expect_lua_error(pcall("gameState.createObject, " + c.arguments), c.error);
    }
    EXPECT_NE(game_transcript().find("object not created: tag " + hex(scenario_tag) + " is of no object class"),
              std::string::npos);

    // A parent by its handle.
    const std::uint32_t parent = create(biped_tag);
    // The weapon stays in a Lua global, because the deletions below need it twice: for a table
    // that borrows its `_data`, and to be deleted by its index at the end.
    EXPECT_EQ(lua("weapon = Engine.gameState.createObject(" + std::to_string(weapon_tag) + ", " +
                  std::to_string(parent) + ", {x = 1, y = 1, z = 1}) return weapon.parentObject.handle"),
              std::to_string(parent));

    const std::uint32_t player = Standin::game_spawn_remote_player("Proxy");
    new_transcript_lines();
    // Two kinds of refusal. A table that is no object's proxy, or a number that finds nothing, is
    // an "Invalid object."; a value that is neither a table nor an integer is refused for its
    // type. The parent's handle written as text belongs to the second kind, so numeric strings are
    // not converted here as they are in `getTag`.
    const Case deletions[] = {
        {"Engine.gameState.getPlayer(" + std::to_string(player) + ")", "Invalid object."},
        {"Engine.gameState.getCameraData()", "Invalid object."},
        {"{}", "Invalid object."},
        {"{_data = weapon._data}", "Invalid object."}, // no _type: no proxy
        {"0xFFFFFFFF", "Invalid object."},
        {"'" + std::to_string(parent) + "'", "Invalid value type (expected table or integer)."},
        {"1.5", "Invalid value type (expected table or integer)."},
        {"nil", "Invalid value type (expected table or integer)."},
    };
    for(const Case &c : deletions) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(pcall("gameState.deleteObject, " + c.arguments), std::string("false|") + c.error);
    }
    EXPECT_TRUE(new_transcript_lines().empty()) << "nothing was deleted";

    // The proxy that getObject gives, of the object's own kind, deletes it too; so does its bare index.
    EXPECT_EQ(lua("Engine.gameState.deleteObject(Engine.gameState.getObject(" + std::to_string(parent) +
                  ")) "
                  "Engine.gameState.deleteObject(" +
                  std::to_string(handle_of(record_of<BaseObject>("weapon")) & 0xFFFF) + ")"),
              "");
    const std::vector<std::string> deleted = new_transcript_lines();
    ASSERT_EQ(deleted.size(), 4U);
    EXPECT_EQ(deleted[0], "delete object: " + hex(parent));
    // The index reaches the game as it was given, with zeros in the half where the id belongs:
    // index 5 would read "0x00000005". The size was asserted as 4 just before, so this element
    // exists.
    EXPECT_EQ(deleted[2].rfind("delete object: 0x0000", 0), 0U) << "by the index alone: " << deleted[2];
}

TEST_F(LuaGameState, AUnitEntersAVehicleSeatByNumberOrLabel) {
    const std::uint32_t unit = create(biped_tag);
    const std::uint32_t vehicle = create(vehicle_tag);
    const std::uint32_t weapon = create(weapon_tag);
    const std::string handles = std::to_string(unit) + ", " + std::to_string(vehicle);
    new_transcript_lines();
    struct Case {
        std::string arguments;
        const char *error;
    };
    // The vehicle has the seats 0 and 1, so 2 is the first number out of range. Numbers are
    // compared at full width: `1 << 32` is refused, although its low 32 bits would name seat 0. A
    // label must match in its whole length, so a zero at the end makes it another one. The last
    // but one case shows that the unit is checked before the seat argument.
    const Case cases[] = {
        {handles + ", 2", "seat index out of bounds in vornelt unit_enter_vehicle"},
        {handles + ", -1", "seat index out of bounds in vornelt unit_enter_vehicle"},
        {handles + ", 1 << 32", "seat index out of bounds in vornelt unit_enter_vehicle"}, // not seat 0
        {handles + ", 'W-nobody'", "seat not found in vornelt unit_enter_vehicle"},
        {handles + ", 'W-gunner\\0'", "seat not found in vornelt unit_enter_vehicle"},
        {handles + ", {}", "invalid seat index or label in vornelt unit_enter_vehicle, expected integer or string"},
        {handles + ", true", "invalid seat index or label in vornelt unit_enter_vehicle, expected integer or string"},
        {std::to_string(unit) + ", " + std::to_string(weapon) + ", 0",
         "object is not a vehicle in vornelt unit_enter_vehicle"},
        {std::to_string(unit) + ", 0xFFFFFFFF, 0", "vehicle object not found in vornelt unit_enter_vehicle"},
        {std::to_string(weapon) + ", " + std::to_string(vehicle) + ", 0",
         "invalid object type in vornelt unit_enter_vehicle, expected unit"},
        {"0xFFFFFFFF, " + std::to_string(vehicle) + ", {}", "invalid unit handle in vornelt unit_enter_vehicle"},
        {"'unit', " + std::to_string(vehicle) + ", 0", "bad argument #1"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        expect_lua_error(pcall("gameState.unitEnterVehicle, " + c.arguments), c.error);
    }
    EXPECT_TRUE(new_transcript_lines().empty()) << "the game's scripting was never called";

    // A number with a fraction is a label: the seat labelled "1.5".
    const Tag *tag = get_tag(ResourceHandle{vehicle_tag});
    std::byte *seats;
    // The address of the seats is read from the vehicle's tag data, copied with memcpy because the
    // data is a plain run of bytes. A seat takes 284 bytes and its label starts 4 bytes in, so
    // `seats + 284 + 4` is the label of seat 1, the seat that the transcript names at the end.
    std::memcpy(&seats, tag->data + 0x2E8, sizeof(seats));
    char *label = reinterpret_cast<char *>(seats + 284 + 4);
    char kept[32];
    std::memcpy(kept, label, sizeof(kept));
    std::strcpy(label, "1.5");
    EXPECT_EQ(pcall("gameState.unitEnterVehicle, " + handles + ", 1.5"), "true");
    // The label goes back as soon as the call is done and before its effects are checked. Other
    // tests seat units in this vehicle by the label "W-gunner".
    std::memcpy(label, kept, sizeof(kept));
    EXPECT_EQ(new_transcript_lines(),
              (std::vector<std::string>{"unit enter vehicle: unit " + hex(unit) + ", vehicle " + hex(vehicle) +
                                            ", seat \"1.5\"",
                                        "unit " + hex(unit) + " seated in vehicle " + hex(vehicle) + ", seat 1"}));
    // Objects outlive a test, since the map stays loaded for the whole suite. Deleting them keeps
    // their slots and their lines in the listing out of the tests that follow.
    for(std::uint32_t handle : {unit, vehicle, weapon}) {
        Standin::game_delete_object(handle);
    }
}

TEST_F(LuaGameState, TheSiblingModsModuleSeatsAndUnseatsOnlyUnits) {
    const std::uint32_t unit = create(biped_tag);
    const std::uint32_t vehicle = create(vehicle_tag);
    const std::uint32_t weapon = create(weapon_tag);
    lua_State *state = api_plugin->state();
    // The module's open function is called directly, without `require`, and its one result is
    // stored as the global `module`. It runs in the same Lua state as the Engine tables, so both
    // ways of seating a unit can be checked against the same game.
    lua_pushcfunction(state, luaopen_mods_vornelt);
    ASSERT_EQ(lua_pcall(state, 0, 1, 0), LUA_OK);
    lua_setglobal(state, "module");
    const std::string u = std::to_string(unit), v = std::to_string(vehicle), w = std::to_string(weapon);
    new_transcript_lines();
    // A weapon is a live object with a valid handle, so what is refused here is its kind and not
    // the handle. The third call uses a handle that finds nothing and gets the other message.
    expect_lua_error(lua("return pcall(module.unit_enter_vehicle, " + w + ", " + v + ", 0)"),
                     "invalid object type in vornelt unit_enter_vehicle, expected unit");
    expect_lua_error(lua("return pcall(module.unit_exit_vehicle, " + w + ")"),
                     "invalid object type in vornelt unit_exit_vehicle, expected unit");
    expect_lua_error(lua("return pcall(module.unit_exit_vehicle, 0xFFFFFFFF)"),
                     "invalid unit handle in vornelt unit_exit_vehicle");
    EXPECT_TRUE(new_transcript_lines().empty()) << "the game's scripting was never called";
    EXPECT_EQ(lua("module.unit_enter_vehicle(" + u + ", " + v + ", 1) module.unit_exit_vehicle(" + u + ")"), "");
    EXPECT_EQ(new_transcript_lines(),
              (std::vector<std::string>{
                  "unit enter vehicle: unit " + hex(unit) + ", vehicle " + hex(vehicle) + ", seat \"W-gunner\"",
                  "unit " + hex(unit) + " seated in vehicle " + hex(vehicle) + ", seat 1",
                  "unit exit vehicle: unit " + hex(unit), "unit " + hex(unit) + " left its vehicle"}));
    for(std::uint32_t handle : {unit, vehicle, weapon}) {
        Standin::game_delete_object(handle);
    }
}

TEST_F(LuaGameState, PlayersByHandleIndexServerSlotAndTheLocalPlayer) {
    EXPECT_EQ(lua("return Engine.gameState.getPlayer()"), "nil") << "no local player yet";
    const std::uint32_t body = create(biped_tag);
    // The game's first player with a body is its local player, on the dedicated server too as the stand-in
    // keeps its records; the server has none all the same.
    const std::uint32_t player = Standin::game_spawn_player("Chief", body);
    ASSERT_NE(player, Standin::no_handle);
    const std::vector<std::string> spawned = new_transcript_lines();
    EXPECT_TRUE(std::any_of(spawned.begin(), spawned.end(), [](const std::string &line) {
        return line.ends_with("(the local player)");
    })) << "the game's records name a local player on both sides";
    const std::uint32_t index = player & 0xFFFF;
    struct Case {
        std::string call;
        std::string name; // of the player found, or "nil"
    };
    // Taken from the table itself, so that the case "at the table's count" tests the first index
    // past the end even if the table's size changes.
    const std::uint32_t count = get_player_table().element_bound;
    const Case cases[] = {
        {"getPlayer()", client ? "Chief" : "nil"},
        {"getPlayer(" + std::to_string(player) + ")", "Chief"},
        {"getPlayer(" + std::to_string(index) + ")", "Chief"},
        {"getPlayer(" + std::to_string(player + 0x10000) + ")", "nil"}, // another id
        {"getPlayer(" + std::to_string(count) + ")", "nil"},            // at the table's count
        {"getPlayer(0xFFFF)", "nil"},
        {"getPlayer(-1)", "nil"},
        {"getPlayerByRconHandle(0)", "nil"}, // no network game
    };
    // Lua's `p and p.name or 'nil'` gives the player's name, or the text "nil" when no player was
    // found, so a miss and a hit need no separate handling.
    for(const Case &c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(lua("local p = Engine.gameState." + c.call + " return p and p.name or 'nil'"), c.name);
    }
    // A free slot (id 0xFFFF) is no player.
    Player &slot = get_player_table().first_element[index];
    // The id is overwritten for one call and then rebuilt from the upper half of the player's
    // handle. Without that the later cases would find no "Chief", because the player would count
    // as gone.
    slot.player_id = 0xFFFF;
    EXPECT_EQ(lua("return Engine.gameState.getPlayer(" + std::to_string(index) + ")"), "nil");
    slot.player_id = static_cast<std::uint16_t>(player >> 16);

    Standin::network_host();
    // Slot 3 of the server is tied to the player's index in the player table. The two numbers are
    // independent, and `getPlayerByRconHandle` takes the first and leads to the player of the
    // second. Slots that hold nobody, or do not exist, give nil.
    ASSERT_TRUE(Standin::network_set_slot(3, index));
    const Case slots[] = {
        {"getPlayerByRconHandle(3)", "Chief"},
        {"getPlayerByRconHandle(3, 'ignored')", "Chief"},
        {"getPlayerByRconHandle(3 + (1 << 32))", "Chief"}, // the low 32 bits
        {"getPlayerByRconHandle(4)", "nil"},
        {"getPlayerByRconHandle(16)", "nil"},
        {"getPlayerByRconHandle(-1)", "nil"},
    };
    for(const Case &c : slots) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(lua("local p = Engine.gameState." + c.call + " return p and p.name or 'nil'"), c.name);
    }
    Standin::network_leave();
    expect_lua_error(pcall("gameState.getPlayer, 'one'"), "bad argument #1");
    Standin::game_delete_object(body);
}

TEST_F(LuaGameState, TheCamera) {
    // The coordinates are exact in binary floating point, so their text is exact as well. The
    // whole number -2 comes back as "-2.0", because Lua holds it as a float.
    Standin::game_set_camera_type(2);
    Standin::game_move_camera(1.5F, -2, 3.25F);
    EXPECT_EQ(lua("local c = Engine.gameState.getCameraData() "
                  "return Engine.gameState.getCameraType(), c.position.x, c.position.y, c.position.z"),
              "2|1.5|-2.0|3.25");
    Standin::game_set_camera_type(0);
    EXPECT_EQ(lua("return Engine.gameState.getCameraType()"), "0");
}

// The user interface: a widget tree of the map "ui_test" opened, searched, changed and closed from Lua.
class LuaUserInterface : public LuaEngineApi {
protected:
    static void SetUpTestSuite() {
        start_game_with_plugin();
        ASSERT_TRUE(Standin::game_start_map("ui_test"));
    }

    // Replaces the base's SetUp and therefore drains the transcript itself. A skip here keeps the
    // test's body from running, so the tests of this fixture need no check of the side. Closing
    // the widgets first gives each test a screen with nothing open, whatever the one before it
    // left.
    void SetUp() override {
        if(!client) {
            GTEST_SKIP() << "the dedicated server has no user interface table";
        }
        Standin::game_free_all_widgets();
        new_transcript_lines();
    }

    static std::string definition(const char *path) {
        // Returned as decimal text, ready to be put into Lua code where a function takes a
        // definition by its handle.
        return std::to_string(tag_handle(path, TAG_CLASS_UI_WIDGET_DEFINITION));
    }

    /// The widgets of the Lua array that `expression` gives.
    static std::vector<Widget *> widgets_of(const std::string &expression) {
        lua_State *state = api_plugin->state();
        // The array stays in the Lua global `found` after the call, and a later chunk can pick an
        // element from it. Whatever is passed in may itself still use the old `found`, since the
        // expression is evaluated before the assignment.
        EXPECT_EQ(lua("found = " + expression), "");
        lua_getglobal(state, "found");
        std::vector<Widget *> widgets;
        // Lua arrays start at 1. Each element is pushed, turned into its record and popped again,
        // so the array is back at the top of the stack for the next turn. An empty array gives an
        // empty vector.
        for(lua_Integer i = 1; i <= static_cast<lua_Integer>(lua_rawlen(state, -1)); i++) {
            lua_rawgeti(state, -1, i);
            widgets.push_back(Vornelt::Plugins::lua_from_meta_object<Widget>(state, -1));
            lua_pop(state, 1);
        }
        lua_pop(state, 1);
        return widgets;
    }

    /// The game's tree of its open widgets, as it writes it into the transcript.
    static std::vector<std::string> widget_tree() {
        new_transcript_lines();
        Standin::game_print_widgets();
        return new_transcript_lines();
    }
};

// Lua string literals with their quotes, ready to be pasted into a chunk. Four backslashes here
// are two in the Lua code and one in the path that the engine sees.
constexpr const char *main_menu = "'ui\\\\shell\\\\main_menu\\\\main_menu'";
constexpr const char *button = "'ui\\\\shell\\\\main_menu\\\\button'";
constexpr const char *quit = "'ui\\\\shell\\\\main_menu\\\\quit'";
constexpr const char *settings = "'ui\\\\shell\\\\settings'";

TEST_F(LuaUserInterface, WidgetsAreOpenedFoundReplacedReloadedFocusedAndClosed) {
    // Opened by path: the game's root widget, with the tree of its definitions below it.
    EXPECT_EQ(record_of<Widget>(std::string("Engine.userInterface.openWidget(") + main_menu + ")"),
              get_widget_globals()->root_widget);
    // The names below follow the tree of the definition: the root's first child holds the buttons
    // and its sibling is the logo, and inside the first child lie two buttons and the quit widget
    // in a row. The rest of the test compares against these pointers, so a change to the map's
    // menu has to be followed here.
    Widget *root = get_widget_globals()->root_widget;
    ASSERT_NE(root, nullptr);
    Widget *buttons = root->child_widget;
    Widget *logo = buttons->next_widget;
    Widget *first_button = buttons->child_widget;
    Widget *second_button = first_button->next_widget;
    Widget *quit_widget = second_button->next_widget;
    const std::vector<std::string> opened = widget_tree();
    ASSERT_GE(opened.size(), 2U);
    EXPECT_EQ(opened[1].find("  ui\\shell\\main_menu\\main_menu: "), 0U) << opened[1];

    // Found: from the root, stopping at a match and its later siblings; from a base; the first only.
    EXPECT_EQ(widgets_of(std::string("Engine.userInterface.findWidgets(") + button + ")"),
              (std::vector<Widget *>{first_button, logo->child_widget}));
    // `found[2]` is the second widget of the search just before, and its parent is the logo.
    // Starting from there leaves out the buttons, so the base really limits the search.
    EXPECT_EQ(widgets_of(std::string("Engine.userInterface.findWidgets(") + button + ", found[2].parentWidget)"),
              (std::vector<Widget *>{logo->child_widget}));
    // The braces wrap the single widget in an array, so that the same helper can read it.
    EXPECT_EQ(widgets_of(std::string("{Engine.userInterface.findWidget(") + button + ")}"),
              (std::vector<Widget *>{first_button}));
    EXPECT_EQ(
        widgets_of(std::string("Engine.userInterface.findWidgets(") + definition("ui\\shell\\main_menu\\quit") + ")"),
        (std::vector<Widget *>{quit_widget}));
    EXPECT_EQ(lua(std::string("return #Engine.userInterface.findWidgets(") + settings +
                  "), Engine.userInterface.findWidget(" + settings + ")"),
              "0|nil");

    // Focused within its parent.
    EXPECT_EQ(buttons->focused_child, first_button);
    lua_State *state = api_plugin->state();
    // Makes a proxy from a record that the test reached in C++, without a Lua function that would
    // find it. The global `second` is then the target of both the focus and the replacement.
    Vornelt::Plugins::lua_push_meta_engine_widget(state, *second_button);
    lua_setglobal(state, "second");
    EXPECT_EQ(lua("Engine.userInterface.focusWidget(second)"), "");
    EXPECT_EQ(buttons->focused_child, second_button);

    // Replaced: a new widget of another definition takes the old one's place in the tree.
    Widget *replacement = record_of<Widget>(std::string("Engine.userInterface.replaceWidget(second, ") + quit + ")");
    ASSERT_NE(replacement, nullptr);
    // A widget is linked from several sides: its earlier sibling, its later sibling and its
    // parent. Each link is checked, because one that was not updated would leave the tree broken
    // although the new widget itself looks right.
    EXPECT_EQ(first_button->next_widget, replacement);
    EXPECT_EQ(replacement->next_widget, quit_widget);
    EXPECT_EQ(replacement->parent_widget, buttons);
    EXPECT_EQ(replacement->definition_tag_handle.handle,
              tag_handle("ui\\shell\\main_menu\\quit", TAG_CLASS_UI_WIDGET_DEFINITION));
    const std::vector<std::string> replaced = widget_tree();
    EXPECT_EQ(replaced.size(), opened.size() + 1) << "a quit widget has a button of its own";

    // Reloaded: rebuilt from its own definition in its place.
    Widget *reloaded = record_of<Widget>("Engine.userInterface.reloadWidget(found)");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(first_button->next_widget, reloaded);
    EXPECT_EQ(reloaded->definition_tag_handle.handle,
              tag_handle("ui\\shell\\main_menu\\quit", TAG_CLASS_UI_WIDGET_DEFINITION));
    EXPECT_EQ(widget_tree(), replaced) << "the same tree, made anew";

    // Opened from the root with history kept: the root stays, the new widget is its last child.
    Widget *kept = record_of<Widget>(std::string("Engine.userInterface.openWidget(") + settings + ", true)");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(get_widget_globals()->root_widget, root);
    EXPECT_EQ(kept->parent_widget, root);

    // Closed.
    EXPECT_EQ(lua("Engine.userInterface.closeWidget()"), "");
    EXPECT_EQ(get_widget_globals()->root_widget, nullptr);
    EXPECT_EQ(widget_tree(), std::vector<std::string>{"widget tree: no widget open"});
    EXPECT_EQ(lua(std::string("return Engine.userInterface.findWidget(") + button + ")"), "nil");
}

TEST_F(LuaUserInterface, ThePauseMenuOpensWhenNoWidgetIs) {
    EXPECT_EQ(lua("Engine.userInterface.openPauseMenu()"), "");
    // The menu is kept from the first call, and the second must leave the very same widget as the
    // root. Comparing only the definition could not show that, as a newly opened menu would have
    // the same one.
    Widget *menu = get_widget_globals()->root_widget;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->definition_tag_handle.handle,
              tag_handle("ui\\shell\\solo_game\\pause_menu\\pause_menu", TAG_CLASS_UI_WIDGET_DEFINITION));
    EXPECT_EQ(lua("Engine.userInterface.openPauseMenu()"), "");
    EXPECT_EQ(get_widget_globals()->root_widget, menu) << "a widget is open: nothing happens";
}

TEST_F(LuaUserInterface, WidgetArgumentsAreCheckedBeforeTheGameIsCalled) {
    const std::string bitmap = std::to_string(tag_handle("ui\\hud\\bitmaps\\hud_msg_icons", TAG_CLASS_BITMAP));
    EXPECT_EQ(lua(std::string("menu = Engine.userInterface.openWidget(") + main_menu + ")"), "");
    Widget *root = get_widget_globals()->root_widget;
    struct Case {
        std::string call;
        const char *error;
    };
    // The cases also fix the order of the checks: when the definition and another argument are
    // both wrong, the error is about the definition. A proxy of another kind, such as the
    // camera's, is refused like a plain table, and so is a table that only borrows the menu's
    // `_data`.
    const Case cases[] = {
        {"openWidget, " + bitmap, "Tag is not a widget definition."},
        {"openWidget, 'ui\\\\shell\\\\nothing'", "Could not find tag."},
        {"openWidget, 'ui\\\\hud\\\\bitmaps\\\\hud_msg_icons'", "Could not find tag."}, // another class's path
        {"openWidget, 0x7FFF00FF", "Could not find tag."},
        {std::string("openWidget, ") + main_menu + ", 1", "Invalid push history argument."},
        {"openWidget, 'ui\\\\shell\\\\nothing', 1", "Could not find tag."}, // the definition first
        {"openWidget, {}", "bad argument #1"},
        {std::string("findWidget, ") + button + ", {}", "Invalid base widget."},
        {std::string("findWidgets, ") + button + ", Engine.gameState.getCameraData()", "Invalid base widget."},
        {std::string("findWidget, 'ui\\\\shell\\\\nothing', {}"), "Could not find tag."},
        {std::string("replaceWidget, {}, ") + quit, "Invalid target widget."},
        {"replaceWidget, menu, " + bitmap, "Tag is not a widget definition."},
        {"reloadWidget, {_data = menu._data}", "Invalid target widget."},
        {"focusWidget, 7", "Invalid target widget."},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.call);
        expect_lua_error(pcall("userInterface." + c.call), c.error);
    }
    EXPECT_EQ(pcall("gameState.deleteObject, menu"), "false|Invalid object.") << "a widget is no object";
    EXPECT_EQ(get_widget_globals()->root_widget, root) << "nothing was opened, replaced or reloaded";
    // Neither a widget nor a line in the transcript may come of a refused call, which shows that
    // the arguments are checked before the game is reached.
    EXPECT_EQ(new_transcript_lines(), std::vector<std::string>{});
}

TEST_F(LuaUserInterface, TheHudGlobalsAndTheSpritesOfABitmap) {
    lua_State *state = api_plugin->state();
    // The bitmap's proxy is its tag's data, as a plugin finds it.
    EXPECT_EQ(lua("icons = Engine.tag.getTag('ui\\\\hud\\\\bitmaps\\\\hud_msg_icons', 'bitmap').data "
                  "sound = Engine.tag.getTag('sound\\\\test\\\\pcm_mono_22050', 'sound').data "
                  "globals = Engine.userInterface.getHudGlobals() "
                  "return type(icons), type(sound), rawget(globals, '_data') ~= nil"),
              "table|table|true");
    // `_data` holds the address of the record as a pointer, so it can be compared directly with
    // the tag's data. Two values were pushed, the proxy and its field, and both are popped.
    lua_getglobal(state, "globals");
    lua_getfield(state, -1, "_data");
    EXPECT_EQ(lua_touserdata(state, -1), get_tag("ui\\hud\\default", TAG_CLASS_HUD_GLOBALS)->data);
    lua_pop(state, 2);

    struct Case {
        const char *call;
        const char *result;
    };
    // The sequence is checked before the sprite and both before anything is drawn. An index is cut
    // to its low 32 bits, so `1 << 32` means sequence 0, unlike the seat numbers of
    // `unitEnterVehicle`. Proxies of other structures are refused, even one that lies inside this
    // same bitmap.
    const Case cases[] = {
        {"getBitmapSpriteResolution, icons, 0, 0", "true|32|32"},
        {"getBitmapSpriteResolution, icons, 0, 1", "true|128|128"},
        {"getBitmapSpriteResolution, icons, 1 << 32, 2", "true|25|7"}, // the low 32 bits
        {"getBitmapSpriteResolution, icons, 0, 3", "false|Invalid sprite index"},
        {"getBitmapSpriteResolution, icons, 3, 0", "false|Invalid sequence index"},
        {"getBitmapSpriteResolution, icons, -1, 0", "false|Invalid sequence index"},
        {"getBitmapSpriteResolution, {}, 0, 0", "false|Invalid bitmap."},
        {"getBitmapSpriteResolution, globals, 0, 0", "false|Invalid bitmap."}, // other structures
        {"getBitmapSpriteResolution, sound, 0, 0", "false|Invalid bitmap."},
        {"getBitmapSpriteResolution, icons.bitmapGroupSequence[0], 0, 0", "false|Invalid bitmap."},
        {"getBitmapSpriteResolution, {_data = icons._data}, 0, 0", "false|Invalid bitmap."},
        {"drawHudMessageSprite, icons, 3, 0, {x = 0, y = 0}", "false|Invalid sequence index"},
        {"drawHudMessageSprite, {}, 0, 0, {x = 0, y = 0}", "false|Invalid bitmap."},
        {"drawHudMessageSprite, icons, 0, 0, {x = 0, y = 'y'}", "false|Expected integer for Point2DInt field."},
        {"drawHudMessageSprite, icons, 0, 0, 10", "false|Could not get Point2DInt from table or stack."},
        // Two numbers for the position fill the colour's place, where a colour is then missing.
        {"drawHudMessageSprite, icons, 0, 0, 10, 20", "false|Could not get ColorARGBInt from table or stack."},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.call);
        // A resolution comes as a table and an error as text. The chunk spreads the table into
        // width and height, so both fit the one expected string.
        EXPECT_EQ(lua(std::string("local ok, r = pcall(Engine.userInterface.") + c.call +
                      ") if type(r) == 'table' then return ok, r.width, r.height end return ok, r"),
                  c.result);
    }
    EXPECT_TRUE(new_transcript_lines().empty()) << "nothing was drawn";

    // The transcript agrees with the resolutions above. Sprite 1 covers 0.5 to 1.0 across and 0.25
    // to 0.75 down a bitmap of 256x256, which is 128x128; sprite 0 covers a quarter of 128 and
    // half of 64, which is 32x32. Without a colour opaque white is used, and the given one is
    // packed with alpha first, as 0x10804020. Positions off the screen are passed on as they are.
    EXPECT_EQ(lua("Engine.userInterface.drawHudMessageSprite(icons, 0, 1, {x = 10, y = -4}) "
                  "Engine.userInterface.drawHudMessageSprite(icons, 0, 0, {x = -300, y = 700}, "
                  "{red = 0x80, green = 0x40, blue = 0x20, alpha = 0x10})"),
              "");
    EXPECT_EQ(
        new_transcript_lines(),
        (std::vector<std::string>{
            "hud bitmap drawn: bitmap 256x256, sprite 0.5000 1.0000 0.2500 0.7500, at 10, -4, colour 0xFFFFFFFF "
            "(words 2 1.00 0, ecx 0)",
            "hud bitmap drawn: bitmap 128x64, sprite 0.0000 0.2500 0.0000 0.5000, at -300, 700, colour 0x10804020 "
            "(words 2 1.00 0, ecx 0)"}));
}

TEST_F(LuaUserInterface, SoundsArePlayedAndTheirPermutationsMeasured) {
    const std::string pcm = "'sound\\\\test\\\\pcm_mono_22050'";
    const std::string handle = std::to_string(tag_handle("sound\\test\\pcm_mono_22050", TAG_CLASS_SOUND));
    EXPECT_EQ(lua("Engine.userInterface.playSound(" + pcm + ") Engine.userInterface.playSound(" + handle + ")"), "");
    const std::vector<std::string> played = new_transcript_lines();
    ASSERT_EQ(played.size(), 2U);
    // Both ways of naming the sound must play the same one. The line goes on with the
    // permutation's address, which is not fixed, so only the text before its digits is compared.
    for(const std::string &line : played) {
        EXPECT_EQ(line.rfind("sound played: sound\\test\\pcm_mono_22050, permutation at 0x", 0), 0U) << line;
    }
    struct Case {
        std::string arguments;
        const char *error;
    };
    const Case cases[] = {
        {definition("ui\\shell\\settings"), "Tag is not a sound."},
        {"'ui\\\\shell\\\\settings'", "Could not find tag."}, // a path of another class
        {"'sound\\\\test\\\\nothing'", "Could not find tag."},
        {"0xFFFFFFFF", "Could not find tag."},
        {"1.5", "Could not find tag."}, // a number with a fraction is a path
        {"{}", "bad argument #1"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.arguments);
        expect_lua_error(pcall("userInterface.playSound, " + c.arguments), c.error);
    }
    EXPECT_TRUE(new_transcript_lines().empty());

    // The permutation that played, measured from its loaded samples.
    auto *root = static_cast<std::byte *>(get_tag("sound\\test\\pcm_mono_22050", TAG_CLASS_SOUND)->data);
    std::byte *ranges;
    // Walks the sound's data by hand: the address of the pitch ranges lies at 0x9C, and that of
    // the first range's permutations at 0x40 within the range. memcpy reads them from plain bytes
    // whatever their alignment. This gives a pointer that does not depend on the Lua bindings, to
    // compare with what they reach through `pitchRanges[0].permutations[0]`.
    std::memcpy(&ranges, root + 0x9C, sizeof(ranges));
    std::byte *permutations;
    std::memcpy(&permutations, ranges + 0x40, sizeof(permutations));
    auto *permutation = reinterpret_cast<TagDefinitions::SoundPermutation *>(permutations);
    lua_State *state = api_plugin->state();
    EXPECT_EQ(lua("sound = Engine.tag.getTag(" + pcm +
                  ", 'sound').data "
                  "permutation = sound.pitchRanges[0].permutations[0] "
                  "return Engine.userInterface.getSoundPermutationSamplesDuration(permutation)"),
              std::to_string(get_sound_permutation_samples_duration(permutation).count()));
    lua_getglobal(state, "permutation");
    lua_getfield(state, -1, "_data");
    EXPECT_EQ(lua_touserdata(state, -1), static_cast<void *>(permutation));
    lua_pop(state, 2);
    // The comparison above has the same engine function on both sides and would also hold if both
    // were 0, so the duration must be more than nothing as well.
    EXPECT_GT(get_sound_permutation_samples_duration(permutation).count(), 0);
    // Only a permutation's own proxy is accepted. The sound and the pitch range that contain it
    // are refused, and so is a table with the right `_data`, because a bare address does not say
    // what kind of structure lies there.
    const char *others[] = {
        "{}", "sound", "sound.pitchRanges[0]", "Engine.tag.getTag(0).data", "{_data = permutation._data}", "7"};
    for(const char *other : others) {
        SCOPED_TRACE(other);
        EXPECT_EQ(pcall(std::string("userInterface.getSoundPermutationSamplesDuration, ") + other),
                  "false|Invalid permutation");
    }
}

} // namespace
