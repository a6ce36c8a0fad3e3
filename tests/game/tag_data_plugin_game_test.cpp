// Lua plugins in the stand-in game read and change loaded tags through their root proxies, and the game's
// tag data shows the changes: one walks a weapon through nested structures, blocks and flags and into the
// weapon's bases; another reads every key of a tag of each class and writes one key of each kind that Lua
// may set. The plugins find the tags with Engine.tag.getTag, whose tag table's "data" is the root proxy
// that the class dispatch gives.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include <vornelt/engine/tag.hpp>
#include <vornelt/plugins/lua_plugin.hpp>
#include <vornelt/plugins/lua_tag_bindings.hpp>

#include "engine/tag_definitions/tag_definitions.hpp"
#include "game_test_support.hpp"
#include "tag_reference.hpp"

namespace {

using namespace Vornelt::Engine;
using namespace VorneltTest;

// The raw string keeps each pair of backslashes, so Lua's own escapes reduce them to single ones
// in the tag path. WalkWeapon collects every line of text before its first write, so the returned
// text shows the values from before the changes. Blocks such as magazines are indexed from 0 to
// their length minus 1, while the two ends of a range are elements 1 and 2. The label pattern
// takes the characters before the first zero byte.
constexpr const char *walker = R"lua(
function PluginMetadata()
    return {name = "Weapon walker", author = "tests", version = "1.0.0", targetApi = "1.0.0", reloadable = false}
end

function PluginInit()
    return true
end

-- The weapon's tag table: what the plugin sees of it, line by line, and then its changes.
function WalkWeapon()
    local weapon = Engine.tag.getTag("weapons\\rifle\\rifle", "weapon").data
    local seen = {}
    local function see(text) seen[#seen + 1] = text end
    see("label " .. weapon.label:match("^[^%z]*"))
    see("zoom levels " .. weapon.zoomLevels .. ", magnification " .. weapon.zoomMagnificationRange[1] .. " to " ..
        weapon.zoomMagnificationRange[2])
    see("secondary trigger " .. weapon.secondaryTriggerMode)
    see("must be readied " .. tostring(weapon.weaponFlags.must_be_readied))
    see("scale " .. weapon.scale .. ", casts no shadow " .. tostring(weapon.flags.does_not_cast_shadow))
    for i = 0, #weapon.magazines - 1 do
        local magazine = weapon.magazines[i]
        see("magazine " .. i .. ": " .. magazine.roundsTotalInitial .. " rounds, wastes rounds " ..
            tostring(magazine.flags.wastes_rounds_when_reloaded))
    end
    local trigger = weapon.triggers[0]
    see("trigger rate " .. trigger.maximumRateOfFire[1] .. " to " .. trigger.maximumRateOfFire[2] ..
        ", rounds per shot " .. trigger.roundsPerShot)
    weapon.magazines[0].roundsTotalInitial = 120
    weapon.magazines[1].flags.every_round_must_be_chambered = true
    weapon.weaponFlags.prevents_grenade_throwing = true
    weapon.zoomMagnificationRange = {2, 16}
    weapon.label = "changed"
    return table.concat(seen, "\n")
end
)lua";

// VisitTag counts a key when its value is not nil, so a member that reads as false or 0 still
// counts. All reads come before the writes, so a write cannot affect the count.
constexpr const char *visitor = R"lua(
function PluginMetadata()
    return {name = "Tag visitor", author = "tests", version = "1.0.0", targetApi = "1.0.0", reloadable = false}
end

function PluginInit()
    return true
end

-- Reads every key of the root proxy of the tag of the handle and makes the writes ({key = ..., value =
-- ...}); gives how many keys it read.
function VisitTag(handle, keys, writes)
    local data = Engine.tag.getTag(handle).data
    local read = 0
    for _, key in ipairs(keys) do
        local value = data[key]
        if value ~= nil then
            read = read + 1
        end
    end
    for _, write in ipairs(writes) do
        data[write.key] = write.value
    end
    return read
end
)lua";

// Looks a plugin up by the name that its PluginMetadata returns, such as "Weapon walker", not by
// its script's file name. Throwing on an unknown name keeps a null state out of the Lua calls that
// follow.
lua_State *plugin_state(const std::string &name) {
    for(auto *plugin : Vornelt::Plugins::get_lua_plugins()) {
        if(plugin->name() == name) {
            return plugin->state();
        }
    }
    throw std::runtime_error("no plugin " + name);
}

class TagDataPlugin : public testing::Test {
protected:
    // Runs once for the whole suite, so both tests share one running game and the same two Lua
    // states. The scripts must be on disk before the tick below, since that tick loads them.
    static void SetUpTestSuite() {
        start_framework_in_game_with_maps({"tag_bindings", "every_class_6"}, {}, [] {
            std::filesystem::create_directories(game_directory / "vornelt" / "plugins");
            std::ofstream(game_directory / "vornelt" / "plugins" / "weapon_walker.lua") << walker;
            std::ofstream(game_directory / "vornelt" / "plugins" / "tag_visitor.lua") << visitor;
        });
        game_main_loop_tick(); // the plugins load on the first tick
    }
};

TEST_F(TagDataPlugin, WalksAWeaponAndChangesTheGamesTagData) {
    ASSERT_TRUE(Standin::game_start_map("tag_bindings"));
    ASSERT_EQ(Vornelt::Plugins::get_lua_plugins().size(), 2U) << game_log();
    lua_State *state = plugin_state("Weapon walker");

    Tag *tag = get_tag("weapons\\rifle\\rifle", 0x77656170);
    ASSERT_NE(tag, nullptr);
    lua_getglobal(state, "WalkWeapon");
    // After a failed call the error message takes the place of the result on top of the stack, so
    // the same index serves for the message here and for the text below.
    ASSERT_EQ(lua_pcall(state, 0, 1, 0), LUA_OK) << lua_tostring(state, -1);
    // Numbers must match Lua's own formatting: a float keeps its fraction, as in 8.0, and an
    // integer such as 60 has none. Magazine 0 shows 60 here although the script has already set it
    // to 120 by the time it returns.
    EXPECT_STREQ(lua_tostring(state, -1), "label rifle\n"
                                          "zoom levels 2, magnification 1.5 to 8.0\n"
                                          "secondary trigger weapon_secondary_trigger_mode_slaved_to_primary\n"
                                          "must be readied true\n"
                                          "scale 1.25, casts no shadow true\n"
                                          "magazine 0: 60 rounds, wastes rounds true\n"
                                          "magazine 1: -1 rounds, wastes rounds false\n"
                                          "trigger rate 5.0 to 10.0, rounds per shot 1");
    lua_pop(state, 1);

    // The checks below read the tag's memory through the C++ structure and not through Lua, so a
    // proxy that only remembered its writes would fail them.
    const auto &weapon = *reinterpret_cast<const TagDefinitions::Weapon *>(tag->data);
    EXPECT_EQ(weapon.magazines.elements[0].rounds_total_initial, 120);
    EXPECT_TRUE(
        weapon.magazines.elements[1].flags.test(TagDefinitions::WeaponMagazineFlags::EVERY_ROUND_MUST_BE_CHAMBERED));
    // This flag read as false before the write to its neighbour, so setting one flag must leave
    // the others in the same field alone.
    EXPECT_FALSE(
        weapon.magazines.elements[1].flags.test(TagDefinitions::WeaponMagazineFlags::WASTES_ROUNDS_WHEN_RELOADED));
    EXPECT_TRUE(weapon.weapon_flags.test(TagDefinitions::WeaponFlags::PREVENTS_GRENADE_THROWING));
    // The walk read this flag as true and never wrote it; it must survive the write to
    // prevents_grenade_throwing.
    EXPECT_TRUE(weapon.weapon_flags.test(TagDefinitions::WeaponFlags::MUST_BE_READIED));
    EXPECT_EQ(weapon.zoom_magnification_range.lower, 2.0F);
    EXPECT_EQ(weapon.zoom_magnification_range.upper, 16.0F);
    EXPECT_STREQ(weapon.label.string, "changed");
}

/// The Lua text of an enumeration's value: the enumeration's snake name, an underscore and the value.
std::string enumeration_text(const std::string &enumeration, const std::string &value) {
    std::string text;
    for(std::size_t i = 0; i < enumeration.size(); i++) {
        const char c = enumeration[i];
        // Each capital after the first character starts a new word, so "TriggerMode" with the
        // value "automatic" gives "trigger_mode_automatic". A run of capitals is split letter by
        // letter: "AB" becomes "a_b".
        if(std::isupper(static_cast<unsigned char>(c)) && i > 0) {
            text += '_';
        }
        text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text + "_" + value;
}

// Appends the first width bytes of the value as they lie in memory; width must not exceed the size
// of T. On a little-endian machine these are the low bytes: -2 as a 32-bit integer with width 2
// gives FE FF.
template <typename T>
void append_bytes(std::vector<std::uint8_t> &bytes, T value, std::size_t width = sizeof(T)) {
    std::uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + width);
}

/// Pushes the value that the visitor writes into a settable member, and gives the bytes that the
/// member must hold afterwards (`field`: its bytes before).
std::vector<std::uint8_t> push_written_value(lua_State *state, const ReferenceMember &m, const std::uint8_t *field) {
    // Doubles as the list of integer kinds: a kind found here takes the integer branch, and the
    // array branch uses it for the size of an element.
    static const std::map<std::string, std::size_t> widths = {{"int8", 1},   {"uint8", 1}, {"int16", 2},
                                                              {"uint16", 2}, {"int32", 4}, {"uint32", 4}};
    std::vector<std::uint8_t> bytes;
    if(m.kind == "float") {
        lua_pushnumber(state, 2.5);
        append_bytes(bytes, 2.5F);
    }
    else if(widths.count(m.kind) != 0) {
        // Unsigned kinds get -2 as well, so the binding must wrap it: a uint8 member is expected
        // to hold FE, which is 254.
        lua_pushinteger(state, -2);
        append_bytes(bytes, std::int32_t{-2}, widths.at(m.kind));
    }
    else if(m.kind == "enum") {
        const auto &values = TagReference::definitions().enumeration(m.type);
        lua_pushstring(state, enumeration_text(m.type, values.back()).c_str());
        // The expected number is the value's position in the list, counted from 0, stored in two
        // bytes. The list must not be empty, since the last value is taken from it.
        append_bytes(bytes, static_cast<std::uint16_t>(values.size() - 1));
    }
    else if(m.kind == "TagString") {
        lua_pushliteral(state, "written by a plugin");
        const char text[] = "written by a plugin";
        // The size includes the terminating zero, so 20 bytes are compared for the 19 characters;
        // what follows the terminator in the field is not checked.
        bytes.assign(text, text + sizeof(text));
    }
    else if(m.kind == "float_bounds" || m.kind == "int16_bounds") {
        const bool floats = m.kind == "float_bounds";
        lua_createtable(state, 2, 0);
        // Both arms of the conditional become a double, so int16 bounds arrive in Lua as the
        // floats -3.0 and 4.0 and must still be stored as whole numbers.
        lua_pushnumber(state, floats ? 1.5 : -3);
        lua_rawseti(state, -2, 1);
        lua_pushnumber(state, floats ? 2.5 : 4);
        lua_rawseti(state, -2, 2);
        if(floats) {
            append_bytes(bytes, 1.5F);
            append_bytes(bytes, 2.5F);
        }
        else {
            append_bytes(bytes, std::int16_t{-3});
            append_bytes(bytes, std::int16_t{4});
        }
    }
    else if(m.kind == "angle_bounds") {
        // Only the upper bound: the lower one keeps its bytes.
        lua_createtable(state, 2, 0);
        lua_pushnumber(state, 3.5);
        lua_rawseti(state, -2, 2);
        // These four bytes are copied while the arguments are being built, before the plugin runs,
        // so they are the lower bound's old value.
        bytes.assign(field, field + 4);
        append_bytes(bytes, 3.5F);
    }
    else if(m.kind == "array") {
        lua_createtable(state, static_cast<int>(m.count), 0);
        for(std::uint32_t k = 1; k <= m.count; k++) {
            // Elements are pushed as Lua integers even for a float array, so the binding has to
            // convert them. An array of three floats is expected to hold 1.0, 2.0 and 3.0.
            lua_pushinteger(state, k);
            lua_rawseti(state, -2, k);
            if(m.of == "float") {
                append_bytes(bytes, static_cast<float>(k));
            }
            else {
                append_bytes(bytes, k, widths.at(m.of));
            }
        }
    }
    else {
        // A settable kind without a branch stops the test here instead of going unwritten
        // unnoticed.
        throw std::runtime_error("no value for a settable " + m.kind);
    }
    // Every branch that gets here has left exactly one new value on the Lua stack, which the
    // caller stores in its write table.
    return bytes;
}

std::string hex(const std::uint8_t *bytes, std::size_t count) {
    std::string text;
    for(std::size_t i = 0; i < count; i++) {
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

TEST_F(TagDataPlugin, ReadsEveryKeyAndWritesEveryKindOfATagOfEachClass) {
    ASSERT_TRUE(Standin::game_start_map("every_class_6"));
    lua_State *state = plugin_state("Tag visitor");
    const auto &definitions = TagReference::definitions();
    std::size_t classes = 0;
    std::map<std::string, std::size_t> kinds_written;
    for(const ReferenceClass &tag_class : definitions.classes()) {
        // The every-class maps name a tag by its class code and its round.
        std::string word;
        // Trailing spaces are dropped and any other character that is not a letter or digit
        // becomes an underscore: a code "ab* " gives the word "ab_" and the path "walks\ab_\0000".
        for(char c : tag_class.code.substr(0, tag_class.code.find_last_not_of(' ') + 1)) {
            word += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        const std::string path = "walks\\" + word + "\\0000";
        SCOPED_TRACE(tag_class.code + " " + tag_class.root);
        Tag *tag = get_tag(path.c_str(), tag_class.value);
        ASSERT_NE(tag, nullptr) << path;
        auto *root = reinterpret_cast<std::uint8_t *>(tag->data);
        const ReferenceStructure &structure = definitions.structure(tag_class.root);

        lua_getglobal(state, "VisitTag");
        lua_pushinteger(state, tag->handle.handle);
        lua_createtable(state, static_cast<int>(structure.members.size()), 0);
        for(std::size_t i = 0; i < structure.members.size(); i++) {
            lua_pushstring(state, structure.members[i].key.c_str());
            // Lua lists start at 1, hence i + 1; ipairs in the plugin stops at the first gap, so
            // the indices must be contiguous.
            lua_rawseti(state, -2, static_cast<lua_Integer>(i + 1));
        }
        // One settable member of each kind, with the bytes it must hold after the write.
        std::vector<std::pair<const ReferenceMember *, std::vector<std::uint8_t>>> planned;
        lua_newtable(state);
        std::set<std::string> kinds;
        for(const ReferenceMember &m : structure.members) {
            // The order of the two conditions matters: a member that is not settable is skipped
            // before its kind is recorded, so a later settable member of that kind can still be
            // chosen.
            if(!m.settable || !kinds.insert(m.kind).second) {
                continue;
            }
            lua_createtable(state, 0, 2);
            lua_pushstring(state, m.key.c_str());
            lua_setfield(state, -2, "key");
            // The call pushes the Lua value while it returns the expected bytes, so the value lies
            // on top of the write table when lua_setfield takes it.
            planned.emplace_back(&m, push_written_value(state, m, root + m.offset));
            lua_setfield(state, -2, "value");
            // The plan has already grown by one, so its size is the 1-based index of this write.
            lua_rawseti(state, -2, static_cast<lua_Integer>(planned.size()));
        }
        ASSERT_EQ(lua_pcall(state, 3, 1, 0), LUA_OK) << lua_tostring(state, -1);
        EXPECT_EQ(lua_tointeger(state, -1), static_cast<lua_Integer>(structure.members.size()))
            << "every key reads a value";
        lua_pop(state, 1);
        for(const auto &[member, expected] : planned) {
            // Compared only after all writes of the tag are done, so a write that spills over into
            // another planned member shows up too. Hex text makes a mismatch readable byte by
            // byte.
            EXPECT_EQ(hex(root + member->offset, expected.size()), hex(expected.data(), expected.size()))
                << member->key << " (" << member->kind << ")";
            kinds_written[member->kind]++;
        }
        classes++;
    }
    EXPECT_EQ(classes, 82U);
    // Every kind that Lua may set in a root structure was written somewhere.
    EXPECT_EQ(kinds_written.size(), 13U);
}

} // namespace
