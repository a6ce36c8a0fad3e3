// The shared Lua forms of engine values (handles, resolutions, matrices, tags; colours and points from a
// table or the stack) and the engine enumeration strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <vornelt/plugins/lua_engine_conversions.hpp>
#include <vornelt/plugins/lua_engine_objects.hpp>

#include "engine_proxy_cases.inc"
#include "proxy_lab.hpp"
#include "tag_data_region.hpp"

namespace {

using namespace Vornelt::Engine;
using namespace Vornelt::Plugins;
using VorneltTest::ProxyLab;

// The function is a template argument, so its address is fixed at compile time and a plain
// function name is enough at the call. The push is undone by the assignment to the global, so the
// stack is left as it was.
template <lua_CFunction Function>
void set_function(lua_State *state, const char *name) {
    lua_pushcfunction(state, Function);
    lua_setglobal(state, name);
}

// Pushes in list order and returns the count, so a Lua function can end with this call and hand
// back the numbers as its results. Everything goes through `lua_Number`, which is why whole values
// appear as "1.0" in the expected texts. Braces forbid narrowing, so callers holding integers must
// cast them to double first.
int push_numbers(lua_State *state, std::initializer_list<lua_Number> numbers) {
    for(lua_Number number : numbers) {
        lua_pushnumber(state, number);
    }
    return static_cast<int>(numbers.size());
}

/// color(index, ...): the colour from the value at `index` of the arguments after the first.
int color(lua_State *state) {
    // The added 1 skips the index argument itself. In `color(3, 'a', 'b', 1, 0, 0, 1)` index 3
    // becomes stack slot 4, the first of the four numbers, so the two strings before it are passed
    // over.
    const auto value = lua_to_color_argb(state, static_cast<int>(luaL_checkinteger(state, 1)) + 1);
    // Results are pushed alpha first, while the stack form is read as red, green, blue, alpha.
    // That difference shows a mixed-up order: stack values 1, 0, 0, 1 come back as 1, 1, 0, 0.
    return push_numbers(state, {value.alpha, value.red, value.green, value.blue});
}

// Same calling form as `color`, for the integer colour. The components are cast to double for the
// braces of `push_numbers`, so 255 is reported as "255.0" although the conversion accepts integers
// alone.
int color_int(lua_State *state) {
    const auto value = lua_to_color_a_r_g_b_int(state, static_cast<int>(luaL_checkinteger(state, 1)) + 1);
    return push_numbers(state, {double(value.alpha), double(value.red), double(value.green), double(value.blue)});
}

// Same calling form as `color`: the first argument says where the point starts among the arguments
// that follow it.
int point2(lua_State *state) {
    const auto value = lua_to_point2_d_int(state, static_cast<int>(luaL_checkinteger(state, 1)) + 1);
    return push_numbers(state, {double(value.x), double(value.y)});
}

// Takes its start index as `point2` does. An input too large for the point's components shows up
// in the result: 1e300 comes back as "inf".
int point3(lua_State *state) {
    const auto value = lua_to_point3_d(state, static_cast<int>(luaL_checkinteger(state, 1)) + 1);
    return push_numbers(state, {value.x, value.y, value.z});
}

/// matrix(table): the matrix read back, pushed again as a matrix table.
int matrix(lua_State *state) {
    const auto read = lua_to_engine_matrix(state, 1);
    // The push function is given a plain 3 by 3 float array, so the matrix that was read is copied
    // element by element. Keeping row and column in the same places on both sides lets the test
    // notice a transposed read or push.
    float copy[3][3];
    for(int row = 0; row < 3; row++) {
        for(int column = 0; column < 3; column++) {
            copy[row][column] = read[row][column];
        }
    }
    lua_push_engine_matrix(state, copy);
    return 1;
}

int handle(lua_State *state) {
    // The argument arrives as a Lua integer and is cut to 32 bits, so a script can pass
    // 0xFFFFFFFF, which is positive in Lua, and get a handle with every bit set.
    const ResourceHandle value{static_cast<std::uint32_t>(luaL_checkinteger(state, 1))};
    lua_push_engine_resource_handle(state, &value);
    return 1;
}

int resolution(lua_State *state) {
    // The first argument is the height and the second the width: `resolution(480, 640)` gives
    // height 480 and width 640.
    const Resolution value{static_cast<std::uint16_t>(luaL_checkinteger(state, 1)),
                           static_cast<std::uint16_t>(luaL_checkinteger(state, 2))};
    lua_push_engine_resolution(state, value);
    return 1;
}

// Gives each conversion test a fresh Lua state with the wrapper functions above as globals, plus
// the `text` helper for comparing tables as strings.
class EngineConversions : public testing::Test {
protected:
    // Members are initialised before this body runs, so `state` already points at the lab's Lua
    // state when the functions are registered.
    EngineConversions() {
        set_function<color>(state, "color");
        set_function<color_int>(state, "color_int");
        set_function<point2>(state, "point2");
        set_function<point3>(state, "point3");
        set_function<matrix>(state, "matrix");
        set_function<handle>(state, "handle");
        set_function<resolution>(state, "resolution");
        // `text` turns a table into one string, calling itself for nested tables. The "key=value"
        // pieces are sorted because `pairs` promises no order; without the sort the expected
        // strings could not be compared reliably.
        lab.run(
            "function text(t) local keys = {} for key, value in pairs(t) do "
            "    keys[#keys + 1] = tostring(key) .. '=' .. (type(value) == 'table' and text(value) or tostring(value)) "
            "end table.sort(keys) return '{' .. table.concat(keys, ',') .. '}' end");
    }

    // Must stay declared before `state`, which is initialised from it; members are constructed in
    // declaration order.
    ProxyLab lab{VorneltTest::engine_record_cases, std::size(VorneltTest::engine_record_cases)};
    lua_State *state = lab.state();
};

// Runs every case through a wrapper, covering both input forms and the error for each kind of bad
// input. Floating point fields accept numeric strings, while integer fields refuse '128' and also
// 128.0, because a Lua float is not an integer even when its value is whole.
TEST_F(EngineConversions, ColoursAndPointsFromATableOrFromTheStack) {
    // Several results are joined with "|". In the metamethod case every field is its key's length
    // divided by 8: alpha 5 / 8 = 0.625, red 3 / 8 = 0.375, green 0.625 and blue 4 / 8 = 0.5.
    // Integer points keep the low 16 bits as a signed number, so 65535 becomes -1 and 65538
    // becomes 2. With too few stack values the message tells how far the conversion got: one value
    // for a point is "Could not get", two for a 3D point is a bad field.
    const struct {
        const char *code;
        const char *expected;
    } cases[] = {
        // Colours: numbers or numeric strings, fields read through metamethods, in the order of the table.
        {"return color(1, {red = 1, green = 0.5, blue = 0, alpha = '1'})", "1.0|1.0|0.5|0.0"},
        {"return fails(color, 1, {red = 1, green = 0.5, blue = 0})", "Expected number for color field."},
        {"return color(1, setmetatable({}, {__index = function(_, key) return #key / 8 end}))",
         "0.625|0.375|0.625|0.5"},
        {"return color(3, 'a', 'b', 1, 0, 0, 1)", "1.0|1.0|0.0|0.0"},
        {"return fails(color, 3, 'a', 'b', 1, 0, 0)", "Could not get color from table or stack."},
        {"return fails(color, 1, 1, 0, 'x', 1)", "Expected number for color field."},
        // Integer colours: integers only, their low 8 bits; the stack form needs two values, reads four.
        {"return color_int(1, {red = 255, green = 128, blue = 0, alpha = 256})", "0.0|255.0|128.0|0.0"},
        {"return fails(color_int, 1, {red = 255, green = 128.0, blue = 0, alpha = 1})",
         "Expected integer for ColorARGBInt field."},
        {"return fails(color_int, 1, {red = 255, green = '128', blue = 0, alpha = 1})",
         "Expected integer for ColorARGBInt field."},
        {"return color_int(1, 1, 2, 3, 4)", "4.0|1.0|2.0|3.0"},
        {"return fails(color_int, 1, 1, 2, 3)", "Expected integer for ColorARGBInt field."},
        {"return fails(color_int, 1, 1)", "Could not get ColorARGBInt from table or stack."},
        // Points.
        {"return point2(1, {x = -1, y = 2})", "-1.0|2.0"},
        {"return point2(1, {x = 65535, y = 65538})", "-1.0|2.0"},
        {"return fails(point2, 1, {x = 1.5, y = 2})", "Expected integer for Point2DInt field."},
        {"return point2(1, 3, 4)", "3.0|4.0"},
        {"return fails(point2, 1, 3)", "Could not get Point2DInt from table or stack."},
        {"return point3(1, {x = 1, y = 2.5, z = '3'})", "1.0|2.5|3.0"},
        {"return point3(1, 1, 2, 3)", "1.0|2.0|3.0"},
        {"return fails(point3, 1, 1, 2)", "Expected number for Point3D field."},
        {"return fails(point3, 1, 1)", "Could not get Point3D from table or stack."},
        {"return point3(1, {x = 1e300, y = -1e300, z = 0})", "inf|-inf|0.0"},
    };
    for(const auto &c : cases) {
        // The snippet is added to the message because all cases share this one line, which alone
        // would not tell which of them failed.
        EXPECT_EQ(lab.run(c.code), c.expected) << c.code;
    }
}

// The wrappers' tables are flattened by `text`, so a missing, extra or renamed field fails as
// surely as a wrong value.
TEST_F(EngineConversions, HandlesResolutionsAndMatricesAsPlainTables) {
    // A handle splits into its high 16 bits as id and its low 16 bits as index: 131077 is 2 *
    // 65536 + 5, so id 2 and index 5. The matrix reader ignores a fourth row and accepts the
    // numeric string '6'. Unlike colour fields, rows offered solely by an `__index` metamethod are
    // not found, hence "Expected table". For bad elements just the start of the message is
    // compared.
    const struct {
        const char *code;
        const char *expected;
    } cases[] = {
        {"return text(handle(0xFFFFFFFF))", "{handle=4294967295,id=65535,index=65535}"},
        {"return text(handle(2 * 65536 + 5))", "{handle=131077,id=2,index=5}"},
        {"return text(resolution(480, 640))", "{height=480,width=640}"},
        {"return text(matrix({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}))",
         "{1={1=1.0,2=0.0,3=0.0},2={1=0.0,2=1.0,3=0.0},3={1=0.0,2=0.0,3=1.0}}"},
        {"return text(matrix({{1, 2, 3}, {4, 5, '6'}, {7, 8, 9}, {10, 11, 12}}))",
         "{1={1=1.0,2=2.0,3=3.0},2={1=4.0,2=5.0,3=6.0},3={1=7.0,2=8.0,3=9.0}}"},
        {"return (fails(matrix, {{1, 0, 0}, {0, 1, 'x'}, {0, 0, 1}}):match('^bad argument') ~= nil)", "true"},
        {"return (fails(matrix, {{1, 0, 0}, {0, 1}, {0, 0, 1}}):match('^bad argument') ~= nil)", "true"},
        {"return fails(matrix, 5)", "Expected table"},
        {"return fails(matrix, {{1, 0, 0}, 'row', {0, 0, 1}})", "Expected table"},
        {"return fails(matrix, setmetatable({}, {__index = function() return {1, 2, 3} end}))", "Expected table"},
    };
    for(const auto &c : cases) {
        EXPECT_EQ(lab.run(c.code), c.expected) << c.code;
    }
}

// Builds two tag entries by hand, one with its path and data inside the tag data region and one
// with values that lead nowhere, and checks the tables that Lua gets for them.
TEST_F(EngineConversions, ATagTableDescribesItsEntry) {
    VorneltTest::TagDataRegion region;
    // The writes below need the region, so the test stops here if it could not be set up.
    ASSERT_TRUE(region);
    // The path has to lie inside the region, since a path elsewhere is reported as an empty
    // string.
    std::strcpy(region.at(0x100), "weapons\\pistol\\pistol");
    Tag tags[2]{};
    // Members are given by position: three classes, handle, path, data address and the indexed
    // flag. The handle 0xE1740003 reads back as id 0xE174 = 57716 and index 3.
    tags[0] = Tag{TAG_CLASS_WEAPON,
                  TAG_CLASS_ITEM,
                  TAG_CLASS_OBJECT,
                  ResourceHandle{0xE1740003},
                  region.at(0x100),
                  reinterpret_cast<std::byte *>(region.at(0x200)),
                  1,
                  {}};
    // Ordinary static storage, not part of the region, so the second tag has a valid string that
    // must still not be read.
    static char outside[] = "elsewhere";
    // 0x12345678 is expected to come back as "none", the same text as `TAG_CLASS_NONE`. The data
    // address 0xFFFFFFFF is still reported as a number, but `data` is nil for it.
    tags[1] = Tag{static_cast<TagClassInt>(0x12345678),
                  TAG_CLASS_NONE,
                  TAG_CLASS_NONE,
                  ResourceHandle{0xFFFFFFFF},
                  outside,
                  reinterpret_cast<std::byte *>(std::uintptr_t{0xFFFFFFFF}),
                  0,
                  {}};
    // A lambda converts to a `lua_CFunction` only without captures, so the array travels as an
    // upvalue of the closure. It is a light userdata pointing at a local array, so `tag` may be
    // called only while this test body runs.
    lua_pushlightuserdata(state, tags);
    lua_pushcclosure(
        state,
        [](lua_State *s) -> int {
            const auto *entries = static_cast<const Tag *>(lua_touserdata(s, lua_upvalueindex(1)));
            // The index counts from 0, as in the C++ array and unlike Lua's own habit, and is not
            // range checked: scripts here must pass 0 or 1.
            lua_push_engine_tag(s, &entries[luaL_checkinteger(s, 1)]);
            return 1;
        },
        1);
    lua_setglobal(state, "tag");
    // Stored as a number so that the script can compare it with `t.dataAddress` directly.
    lab.set("root", reinterpret_cast<std::uintptr_t>(region.at(0x200)));

    // A weapon's "data" is the proxy of its root structure, a weapon's (its label is 32 bytes); the tag
    // whose root address is 0xFFFFFFFF has none.
    EXPECT_EQ(lab.run("local t = tag(0) return t.primaryClass, t.secondaryClass, t.tertiaryClass, text(t.handle), "
                      "t.path, t.dataAddress == root, t.indexed, type(t.data), #t.data.label"),
              "weapon|item|object|{handle=3782475779,id=57716,index=3}|weapons\\pistol\\pistol|true|true|table|32");
    // The empty piece between 65535 and 4294967295 in the expected text is the path.
    EXPECT_EQ(lab.run("local t = tag(1) return t.primaryClass, t.secondaryClass, t.handle.index, t.path, "
                      "t.dataAddress, t.indexed, t.data"),
              "none|none|65535||4294967295|false|nil")
        << "a path outside the tag data is not read";
}

// Checks the round trip for the shared case table: value to string, then the same string back to
// the same value. Strings that are mere fallbacks do not belong in that table, because they cannot
// be turned back.
TEST(EngineEnumerationStrings, EveryValueAndItsStringBothWays) {
    for(const auto &c : VorneltTest::engine_enum_value_cases) {
        EXPECT_EQ(c.enumeration->to_string(c.value), c.string) << c.enumeration->name;
        EXPECT_EQ(c.enumeration->from_string(c.string), c.value) << c.enumeration->name << " " << c.string;
    }
    // Pins the size of the table, so an entry lost or added there is noticed even though the loop
    // above would still pass.
    EXPECT_EQ(std::size(VorneltTest::engine_enum_value_cases), 240u);
}

// Covers what the round trip cannot: values without a string of their own, and texts that match no
// value.
TEST(EngineEnumerationStrings, FallbacksAndTheTextsThatNameNoValue) {
    using namespace VorneltTest;
    // The fallback differs by enumeration: "unknown" for most, but "none" for game types and
    // teams. The same words can also be real strings, as "none" is for `PlayerObjectiveMode` at
    // 0xFFFFFFFF, where 0 is "unknown". In `CacheFileEngine`, 0x861A0261 has 0x0261 = 609 in its
    // low 16 bits, the value of "custom", and reads "custom compressed".
    const struct {
        const EngineEnumCase &enumeration;
        std::uint32_t value;
        const char *string;
    } to_strings[] = {
        {enum_ObjectType, 11, "sound_scenery"},
        {enum_ObjectType, 12, "unknown"},
        {enum_NetworkGameType, 0, "none"},
        {enum_NetworkGameType, 6, "none"},
        {enum_NetworkGameMultiplayerTeam, 2, "none"},
        {enum_NetworkGameMultiplayerTeam, 1, "blue"},
        {enum_CacheFileEngine, 609, "custom"},
        {enum_CacheFileEngine, 0x861A0261, "custom compressed"},
        {enum_CacheFileEngine, 8, "unknown"},
        {enum_BaseObjectAttachmentType, 5, "unknown"},
        {enum_BaseObjectAttachmentType, 255, "invalid"},
        {enum_UnitAnimationState, 255, "invalid"},
        {enum_UnitAnimationState, 48, "unknown"},
        {enum_UnitAnimationState, 23, "unknown23"},
        {enum_PlayerObjectiveMode, 0xFFFFFFFF, "none"},
        {enum_PlayerObjectiveMode, 0, "unknown"},
        {enum_UnitThrowingGrenadeState, 4, "unknown"},
        {enum_UnitScreamType, 5, "ressurection"},
        {enum_EngineEdition, 3, "unknown"},
        {enum_CameraType, 4, "unknown"},
        {enum_ScenarioTeamIndex, 10, "unknown"},
        {enum_UIWidgetType, 6, "u_i_widget_type_custom_not_implemented"},
        {enum_DamageEffectCategory, 13, "unknown"},
    };
    for(const auto &c : to_strings) {
        EXPECT_EQ(c.enumeration.to_string(c.value), c.string) << c.enumeration.name << " " << c.value;
    }
    // Matching is exact: a capital letter, a leading space or the number as text is refused. A
    // fallback such as "unknown" is refused too, so `to_string` output cannot always be fed back.
    // `UnitThrowingGrenadeState` is the exception in this table: a text it does not know gives 0
    // without an error.
    const struct {
        const EngineEnumCase &enumeration;
        const char *string;
        std::uint32_t value; ///< when `error` is null
        // The exact message of the expected exception, or null when the conversion must succeed.
        const char *error;
    } from_strings[] = {
        {enum_ObjectType, "sound_scenery", 11, nullptr},
        {enum_ObjectType, "unknown", 0, "Invalid object type."},
        {enum_NetworkGameType, "none", 0, "Invalid server game type."},
        {enum_NetworkGameMultiplayerTeam, "none", 0, "Invalid multiplayer team."},
        {enum_CacheFileEngine, "gantrel", 6790, nullptr},
        {enum_BaseObjectAttachmentType, "invalid", 255, nullptr},
        {enum_PlayerObjectiveMode, "juggernaut", 35, nullptr},
        {enum_PlayerObjectiveMode, "none", 0xFFFFFFFF, nullptr},
        {enum_UnitThrowingGrenadeState, "no such state", 0, nullptr},
        {enum_UnitThrowingGrenadeState, "in_hand", 2, nullptr},
        {enum_WeaponState, "Ready", 0, "Invalid weapon state."},
        {enum_WeaponState, " ready", 0, "Invalid weapon state."},
        {enum_WeaponState, "9", 0, "Invalid weapon state."},
        {enum_NetworkPlayerColor, "unknown", 0, "Invalid network color."},
        {enum_ScenarioTeamIndex, "unknown", 0, "Unknown value for ScenarioTeamIndex enum"},
        {enum_UIWidgetType, "", 0, "Unknown value for UIWidgetType enum"},
        {enum_DamageEffectCategory, "damage_effect_category_shotgun", 12, nullptr},
    };
    for(const auto &c : from_strings) {
        // Both are declared inside the loop, so an error or value from one case cannot leak into
        // the next.
        std::string error;
        std::uint32_t value = 0;
        try {
            value = c.enumeration.from_string(c.string);
        }
        catch(const std::runtime_error &failure) {
            error = failure.what();
        }
        // One comparison covers both directions of failure: an unexpected exception leaves a text
        // where "" is expected, and a missing one leaves "" where a message is expected.
        EXPECT_EQ(error, c.error != nullptr ? c.error : "") << c.enumeration.name << " " << c.string;
        // After an expected exception `value` still holds its initial 0, which says nothing about
        // the conversion, so it is not compared.
        if(c.error == nullptr) {
            EXPECT_EQ(value, c.value) << c.enumeration.name << " " << c.string;
        }
    }
}

// A few strings of every enumeration at their values, written here as the enumerations list them, so that a
// string moved to another value in the record definitions fails both ways.
TEST(EngineEnumerationStrings, StringsOfEveryEnumerationAtTheirValues) {
    using namespace VorneltTest;
    // Compressed cache file engines again keep the plain engine's number in the low 16 bits:
    // 0x861A0006 is "demo compressed" and 6 is "demo". The sample leaves gaps on purpose of
    // brevity alone; the full round trip is run over the shared case table.
    const struct {
        const EngineEnumCase &enumeration;
        std::uint32_t value;
        const char *string;
    } strings[] = {
        {enum_EngineEdition, 0, "custom"},
        {enum_EngineEdition, 1, "retail"},
        {enum_EngineEdition, 2, "demo"},
        {enum_CacheFileEngine, 5, "xbox"},
        {enum_CacheFileEngine, 6, "demo"},
        {enum_CacheFileEngine, 7, "retail"},
        {enum_CacheFileEngine, 0x861A0006, "demo compressed"},
        {enum_CacheFileEngine, 0x861A0007, "retail compressed"},
        {enum_MapGameType, 0, "single_player"},
        {enum_MapGameType, 1, "multiplayer"},
        {enum_MapGameType, 2, "user_interface"},
        {enum_NetworkGameServerType, 0, "none"},
        {enum_NetworkGameServerType, 1, "dedicated"},
        {enum_NetworkGameServerType, 2, "local"},
        {enum_NetworkGameType, 1, "ctf"},
        {enum_NetworkGameType, 2, "slayer"},
        {enum_NetworkGameType, 4, "king"},
        {enum_NetworkGameType, 5, "race"},
        {enum_ObjectType, 0, "biped"},
        {enum_ObjectType, 3, "equipment"},
        {enum_ObjectType, 5, "projectile"},
        {enum_ObjectType, 7, "device_machine"},
        {enum_ObjectType, 9, "device_light_fixture"},
        {enum_ObjectType, 10, "placeholder"},
        {enum_ObjectNetworkRole, 0, "master"},
        {enum_ObjectNetworkRole, 1, "puppet"},
        {enum_ObjectNetworkRole, 3, "local_only"},
        {enum_BaseObjectAttachmentType, 0, "light"},
        {enum_BaseObjectAttachmentType, 1, "looping_sound"},
        {enum_BaseObjectAttachmentType, 3, "contrail"},
        {enum_BaseObjectAttachmentType, 4, "particle"},
        {enum_NetworkGameMultiplayerTeam, 0, "red"},
        {enum_CameraType, 0, "first_person"},
        {enum_CameraType, 1, "vehicle"},
        {enum_CameraType, 2, "cinematic"},
        {enum_CameraType, 3, "debug"},
        {enum_UnitThrowingGrenadeState, 0, "none"},
        {enum_UnitThrowingGrenadeState, 1, "begin"},
        {enum_UnitThrowingGrenadeState, 3, "released"},
        {enum_UnitAnimationState, 0, "idle"},
        {enum_UnitAnimationState, 7, "move_right"},
        {enum_UnitAnimationState, 16, "ready"},
        {enum_UnitAnimationState, 24, "airborne_dead"},
        {enum_UnitAnimationState, 29, "impulse"},
        {enum_UnitAnimationState, 34, "ressurect_front"},
        {enum_UnitAnimationState, 42, "unknown42"},
        {enum_UnitAnimationState, 44, "yelo_seat_boarding"},
        {enum_UnitAnimationState, 47, "yelo_transforming"},
        {enum_UnitAnimationState, 255, "invalid"},
        {enum_UnitReplacementAnimationState, 0, "none"},
        {enum_UnitReplacementAnimationState, 2, "weapon_drop"},
        {enum_UnitReplacementAnimationState, 6, "weapon_reload2"},
        {enum_UnitReplacementAnimationState, 8, "throw_grenade"},
        {enum_UnitOverlayAnimationState, 1, "fire1"},
        {enum_UnitOverlayAnimationState, 4, "charged2"},
        {enum_UnitOverlayAnimationState, 5, "chamber1"},
        {enum_UnitBaseSeat, 0, "asleep"},
        {enum_UnitBaseSeat, 3, "crouch"},
        {enum_UnitBaseSeat, 4, "flee"},
        {enum_UnitSpeechPriority, 1, "idle"},
        {enum_UnitSpeechPriority, 4, "communicate"},
        {enum_UnitSpeechPriority, 7, "involuntary"},
        {enum_UnitSpeechPriority, 9, "scream"},
        {enum_UnitSpeechPriority, 10, "death"},
        {enum_UnitScreamType, 0, "fear"},
        {enum_UnitScreamType, 1, "enemy_grenade"},
        {enum_UnitScreamType, 3, "maimed_limb"},
        {enum_UnitScreamType, 4, "maimed_head"},
        {enum_AiCommunicationType, 0, "death"},
        {enum_AiCommunicationType, 13, "lost_contact"},
        {enum_AiCommunicationType, 25, "sighted_friend_player"},
        {enum_AiCommunicationType, 31, "flee"},
        {enum_AiCommunicationType, 38, "vehicle_woohoo"},
        {enum_AiCommunicationType, 39, "vehicle_scared"},
        {enum_AiCommunicationType, 40, "vehicle_falling"},
        {enum_AiCommunicationType, 47, "leap"},
        {enum_AiCommunicationType, 56, "postcombat_celebrate"},
        {enum_BipedMovementState, 0, "moving"},
        {enum_BipedMovementState, 1, "idle"},
        {enum_BipedMovementState, 2, "gesturing"},
        {enum_WeaponState, 0, "idle"},
        {enum_WeaponState, 3, "chamber1"},
        {enum_WeaponState, 6, "reload2"},
        {enum_WeaponState, 7, "charged1"},
        {enum_WeaponState, 9, "ready"},
        {enum_WeaponMagazineState, 0, "idle"},
        {enum_WeaponMagazineState, 1, "chambering_start"},
        {enum_WeaponMagazineState, 2, "chambering_finish"},
        {enum_NetworkPlayerColor, 0, "white"},
        {enum_NetworkPlayerColor, 4, "gray"},
        {enum_NetworkPlayerColor, 9, "cyan"},
        {enum_NetworkPlayerColor, 12, "teal"},
        {enum_NetworkPlayerColor, 13, "sage"},
        {enum_NetworkPlayerColor, 16, "maroon"},
        {enum_PlayerObjectiveMode, 22, "race"},
        {enum_PlayerObjectiveMode, 34, "hill"},
        {enum_PlayerObjectiveMode, 41, "ball"},
    };
    for(const auto &c : strings) {
        EXPECT_EQ(c.enumeration.to_string(c.value), c.string) << c.enumeration.name << " " << c.value;
        std::uint32_t value = 0;
        try {
            value = c.enumeration.from_string(c.string);
        }
        catch(const std::runtime_error &failure) {
            // Needed for entries whose value is 0: a refused string leaves `value` at 0, and the
            // comparison below would then pass. The failure is not fatal, so the remaining entries
            // are still checked.
            ADD_FAILURE() << c.enumeration.name << " " << c.string << ": " << failure.what();
        }
        EXPECT_EQ(value, c.value) << c.enumeration.name << " " << c.string;
    }
}

} // namespace
