// The rules of the Lua tag bindings, as tables of Lua cases over the tags of a map that the map file writer
// lays out by Lua keys and that the stand-in game loads: key matching and the kinds' reads and writes, the
// class dispatch, reflexive proxies, pushers and the enumeration conversions. Each tag of the map is handed
// to Lua as its root proxy, through the class dispatch, in a global named after it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#include "engine/tag_definitions/tag_definitions.hpp"
#include "tag_binding_cases.hpp"
#include "tag_binding_game_support.hpp"

namespace {

using namespace Vornelt::Engine;
using namespace VorneltTest;

// Each row is looked up by path and class together: bsp and scenario share one path and differ
// only in the class, collision and far_collision share the class and differ in the path. The code
// is four characters and their zero, so the trailing space of "fog ", "sky " and "hmt " belongs to
// it and must not be trimmed. put_tag goes through map_tag, which throws for a tag that the map
// does not have, so a row without its tag fails every test of this fixture in SetUp.
const MapTag map_tags[] = {
    {"weapon", "weapons\\rifle\\rifle", "weap"},
    {"fog", "weather\\fog", "fog "},
    {"physics", "vehicles\\physics", "phys"},
    {"collision", "vehicles\\collision", "coll"},
    {"far_collision", "vehicles\\far_collision", "coll"},
    {"bitmap", "ui\\bitmap", "bitm"},
    {"collection", "ui\\collection", "tagc"},
    {"widgets", "ui\\widgets", "Soul"},
    {"spheroid", "effects\\spheroid", "boom"},
    {"sky", "sky\\sky", "sky "},
    {"messages", "ui\\messages", "hmt "},
    {"environment", "shaders\\environment", "senv"},
    {"dialogue", "dialogue\\marine", "udlg"},
    {"strings", "ui\\strings", "str#"},
    {"globals", "globals\\globals", "matg"},
    {"animations", "vehicles\\animations", "antr"},
    {"bsp", "levels\\test\\bindings\\bindings", "sbsp"},
    {"scenario", "levels\\test\\bindings\\bindings", "scnr"},
};

// The proxies view the tag data of the loaded map directly. What a case writes is therefore there
// for the cases after it and, unless it is put back, for later tests too: SetUp makes new proxies
// but leaves the bytes alone. Several tables below count on a value that an earlier row stored, so
// rows cannot be moved or removed without reading their neighbours.
class TagBindingsGame : public TagBindingGameTest {
protected:
    // GoogleTest calls this once, before the first test of the suite. load_map keeps a static
    // flag, so the first call in the executable decides the map, and a later call returns at once
    // whatever map it names.
    static void SetUpTestSuite() { load_map("tag_bindings"); }

    // Every test gets its own fixture object with its own LuaProxyCalls, so the globals have to be
    // filled again each time. This also replaces proxies that a test has altered, such as those
    // whose _data was overwritten.
    void SetUp() override {
        for(const MapTag &t : map_tags) {
            put_tag(t);
        }
    }

    // This member hides the free function of the same name inside the class, so the call has to be
    // qualified: without the namespace it would find this one-argument member and not compile. One
    // value is left on the stack, which the caller must pop.
    void push_tag_data(const Tag &tag) { VorneltTest::push_tag_data(state, tag); }
};

// A structure's accessor takes string and number keys and refuses other types with "Invalid key
// type". A number is turned into its text first, so weapon[1] looks for a field "1". The text then
// counts up to its first zero byte, for reads, writes, flag bits and the name in the error alike:
// 'lab\0el' is reported as lab, and '\0label' as an empty name. The key is judged before the
// value, so weapon[1] = 'x' complains about the key.
TEST_F(TagBindingsGame, KeysAreMatchedWholeByTheirText) {
    // The zero bytes are written as Lua escapes, with a doubled backslash in C++. A real zero byte
    // in the literal would end the chunk there, since a case holds its chunk as a plain character
    // pointer. The _data rows call the accessors by hand because weapon._data finds the raw field
    // of the table and never gets as far as __index.
    expect_cases({
        {"a number key is looked up by its text", "return weapon[1]", "error: Unknown field 1"},
        {"a float key too", "return weapon[1.5]", "error: Unknown field 1.5"},
        {"assigned, whatever the value", "weapon[1] = 'x'", "error: Unknown field 1"},
        {"a boolean key", "return weapon[true]", "error: Invalid key type"},
        {"a table key", "weapon[{}] = 1", "error: Invalid key type"},
        {"a key ends at its first zero byte", "return weapon['label\\0junk']:sub(1, 5)", "rifle"},
        {"another case is another key", "return weapon.Label", "error: Unknown field Label"},
        {"one character more", "return weapon.labels", "error: Unknown field labels"},
        {"a key of no structure of the chain ends with the root", "return weapon.nonsense",
         "error: Unknown field nonsense"},
        {"_data read through the accessor", "return getmetatable(weapon).__index(weapon, '_data')", "nil"},
        {"_data written through the accessor changes nothing",
         "getmetatable(weapon).__newindex(weapon, '_data', 5); return type(weapon._data)", "userdata"},
        {"the descriptor's fields are not the proxy's", "return weapon._tag_class", "error: Unknown field _tag_class"},
        {"nor is a type", "return rawget(weapon, '_type')", "nil"},
        {"a key written ends at its first zero byte too",
         "local kept = fog.layerCount; fog['layerCount\\0junk'] = 9; local stored = fog.layerCount; fog.layerCount = "
         "kept; return stored",
         "9"},
        {"so does a flag bit's name",
         "local f = weapon.flags; return tostring(f['does_not_cast_shadow\\0x'] == "
         "f.does_not_cast_shadow)",
         "true"},
        {"an unknown key is named up to its zero byte", "return weapon['lab\\0el']", "error: Unknown field lab"},
        {"a zero byte first leaves no key", "return weapon['\\0label']", "error: Unknown field "},
    });
}

// rawset goes past __newindex, which leaves _data as it is, so it is the way a script can really
// change the field. An accessor wants a table whose _data is a light userdata: nil, the number 5
// and a first argument that is no table end in the same error, raised before memory is read or
// written. The local p is the same table as the global, so the change lasts until the next SetUp.
TEST_F(TagBindingsGame, ProxiesWhoseAddressAScriptReplacedTouchNothing) {
    expect_cases({
        {"removed", "local p = weapon; rawset(p, '_data', nil); return p.label", "error: Invalid proxy"},
        {"not a light userdata", "local p = fog; rawset(p, '_data', 5); p.layerCount = 1", "error: Invalid proxy"},
        {"a flag set", "local f = weapon.flags; rawset(f, '_data', false); return f.does_not_cast_shadow",
         "error: Invalid proxy"},
        {"a reflexive's length", "local r = weapon.magazines; rawset(r, '_data', {}); return #r",
         "error: Invalid proxy"},
        {"a reflexive's elements", "local r = weapon.magazines; rawset(r, '_data', nil); return r.count",
         "error: Invalid proxy"},
        {"an accessor called on something else", "return getmetatable(weapon).__index(5, 'label')",
         "error: Invalid proxy"},
    });
}

// A proxy belongs to the load of the map during which it was made. The test keeps one proxy of
// each sort, loads the map again in the same Lua state, and expects every use of the old ones to
// raise an error while newly made ones work.
TEST_F(TagBindingsGame, ProxiesKeptPastAMapLoadReachNothing) {
    // Kept in globals as scripts keep them: a root, a flag set, a block, an element, an engine value that a
    // member hands out, and an element of another tag.
    lua.run("kept = {root = weapon, flags = weapon.flags, block = weapon.magazines, element = weapon.magazines[1], "
            "value = weapon.model, bitmap = bitmap.bitmapData[0]}");
    // Taken before the second load, to be compared with the address after it.
    const std::byte *weapon_data = map_tag("weapons\\rifle\\rifle", "weap").data;
    // One value for each of the five writes tried below through kept proxies: the root's
    // zoomLevels, the flag, the magazine's roundsTotalInitial, the model's path and the bitmap's
    // width. A write that got through would change this text.
    const char *values = "return weapon.zoomLevels .. ' ' .. tostring(weapon.flags.does_not_cast_shadow) .. ' ' .. "
                         "weapon.magazines[1].roundsTotalInitial .. ' ' .. weapon.model.path .. ' ' .. "
                         "bitmap.bitmapData[0].width";
    // The same map again: its tag data lies where it lay, and is another load's all the same.
    ASSERT_TRUE(Standin::game_start_map("tag_bindings"));
    // The address has to be the same for the test to mean anything. With equal addresses, a proxy
    // of the old load cannot be told from a new one by its pointer, so the errors below must come
    // from knowing which load it belongs to.
    ASSERT_EQ(map_tag("weapons\\rifle\\rifle", "weap").data, weapon_data);
    // Only the globals get new proxies; the table kept still holds the old ones. The right-hand
    // sides of the writes below read through these new proxies and so do not raise the error
    // themselves.
    for(const MapTag &t : map_tags) {
        put_tag(t);
    }
    // Read after the second load and before any use of the kept proxies, so that the comparison at
    // the end sees nothing but their effect.
    const std::string loaded = outcome(values);
    const char *ended = "error: The tag data of this proxy is of a map that is no longer loaded";
    // Each write gives a value that differs from the present one (one more, the flag negated, a
    // longer path), because storing an equal value would go unnoticed. The two rows after the
    // check of the script's position show that new proxies of the same bytes are not refused.
    expect_cases({
        {"a root read", "return kept.root.zoomLevels", ended},
        {"a root written", "kept.root.zoomLevels = weapon.zoomLevels + 1", ended},
        {"a flag read", "return kept.flags.does_not_cast_shadow", ended},
        {"a flag written", "kept.flags.does_not_cast_shadow = not weapon.flags.does_not_cast_shadow", ended},
        {"a block's length", "return #kept.block", ended},
        {"a block's count", "return kept.block.count", ended},
        {"a block's element", "return kept.block[1]", ended},
        {"an element read", "return kept.element.roundsTotalInitial", ended},
        {"an element written", "kept.element.roundsTotalInitial = weapon.magazines[1].roundsTotalInitial + 1", ended},
        {"an engine value read", "return kept.value.path", ended},
        {"an engine value written", "kept.value.path = weapon.model.path .. 'x'", ended},
        {"an element of another tag", "kept.bitmap.width = bitmap.bitmapData[0].width + 1", ended},
        {"the error has the script's position",
         "local ok, e = pcall(function() return kept.root.zoomLevels end); "
         "return e:match('^%[string \"[^\"]*\"%]:%d+: The tag data') ~= nil",
         "true"},
        {"a proxy made since works", "return weapon.magazines[1].roundsTotalInitial", "-1"},
        {"and so do its engine values", "return type(weapon.model.path)", "string"},
    });
    // The same chunk again, through the new proxies. An error alone would not show that a refused
    // write had left memory untouched.
    EXPECT_EQ(outcome(values), loaded) << "nothing was written through the kept proxies";
}

// An integer is cut to the low bits of its field and read back with the field's sign: 65537 is
// 0x10001 and leaves 1 in a uint16, and 70000 is 0x11170 and leaves 0x1170, which is 4464 and lies
// in memory as 70 11. A float field rounds the Lua double to the nearest float. Numeric strings
// are converted first; a fraction for an integer, or text that is no number, is an error and
// stores nothing.
TEST_F(TagBindingsGame, ScalarsReadAndWriteByTheirWidth) {
    // The fraction row expects the 7 that the numeric string before it stored. The midpoint rows
    // bracket the halfway point between the largest float and 2^128, about 3.40282357e38:
    // 3.40282356e38 lies below it and gives the bytes FFFF7F7F, 3.4028236e38 lies above it and
    // gives infinity, 0000807F. The later rows put the old value back, so that infinities do not
    // stay in the tag.
    expect_cases({
        {"uint16 keeps the low 16 bits", "local d = bitmap.bitmapData[0]; d.width = 65537; return d.width", "1"},
        {"uint16 of -1", "local d = bitmap.bitmapData[0]; d.width = -1; return d.width", "65535"},
        {"int16 of 65535", "weapon.zoomLevels = 65535; return weapon.zoomLevels", "-1"},
        {"int16 of 70000 at its offset", "fog.layerCount = 70000; return fog.layerCount .. ' ' .. bytes(fog, 0x86, 2)",
         "4464 7011"},
        {"int16 of -2", "fog.layerCount = -2; return fog.layerCount", "-2"},
        {"int8 of 256", "local s = bsp.pathfindingSurfaces[0]; s.data = 256; return s.data", "0"},
        {"int8 reads sign-extended", "return bsp.pathfindingSurfaces[2].data", "-1"},
        {"a float widened", "weapon.scale = 0.1; return string.format('%.17g', weapon.scale)", "0.10000000149011612"},
        {"a float beyond the float range", "weapon.scale = 1e300; return weapon.scale == math.huge", "true"},
        {"and below", "weapon.scale = -1e300; return weapon.scale == -math.huge", "true"},
        {"a float at its offset", "bsp.vehicleFloor = 2.5; return bytes(bsp, 0x10, 4)", "00002040"},
        {"a numeric string", "weapon.zoomLevels = '7'; return weapon.zoomLevels", "7"},
        {"a fraction for an integer",
         "local ok, e = pcall(function() weapon.zoomLevels = 1.5 end); return e:find('number has no integer "
         "representation') ~= nil and weapon.zoomLevels",
         "7"},
        {"a string that is no number",
         "local ok, e = pcall(function() weapon.scale = 'x' end); return e:find('number "
         "expected, got string') ~= nil",
         "true"},
        {"a float just below the midpoint to the next power of two rounds to the largest float",
         "local kept = weapon.scale; weapon.scale = 3.40282356e38; local b = bytes(weapon, 0x184, 4); weapon.scale = "
         "kept; return b",
         "FFFF7F7F"},
        {"just above it the float overflows to infinity",
         "local kept = weapon.scale; weapon.scale = 3.4028236e38; local b = bytes(weapon, 0x184, 4); weapon.scale = "
         "kept; return b",
         "0000807F"},
        {"a numeric string beyond the float range",
         "local kept = weapon.scale; weapon.scale = '-1e39'; local b = bytes(weapon, 0x184, 4); weapon.scale = kept; "
         "return b",
         "000080FF"},
        {"float bounds beyond the float range",
         "local kept = weapon.zoomMagnificationRange; weapon.zoomMagnificationRange = {-1e300, 1e39}; local r = "
         "weapon.zoomMagnificationRange; local b = bytes(weapon, 0x3DC, 8); weapon.zoomMagnificationRange = kept; "
         "return tostring(r[1] == -math.huge) .. ' ' .. tostring(r[2] == math.huge) .. ' ' .. b",
         "true true 000080FF0000807F"},
    });
}

// The kinds differ in what they do with a text they do not know. A class name that is unknown is
// stored as FFFFFFFF and reads "none", while an unknown enumeration text raises an error and
// leaves the old value. Enumerations take no numbers and no numeric strings, and "unknown", which
// reading can give, cannot be written. A name holds 31 characters and a zero in 32 bytes, and
// reading gives all 32, whatever lies behind the zero.
TEST_F(TagBindingsGame, NamesClassesAndEnumerations) {
    // The label rows build on each other. After 31 letters a, 'abcdef' and its zero cover bytes 0
    // to 6 and leave an a in byte 7; 'ab' and its zero then cover bytes 0 to 2. That gives 61 62
    // 00 64 65 66 00 61, where the last 61 is still from the 31 letters. Likewise the row that
    // finds inhibits_primary kept after a refused write needs the row before it, which stored that
    // value as 2.
    expect_cases({
        {"a name reads as all 32 bytes", "return #weapon.label .. ' ' .. weapon.label:sub(1, 5)", "32 rifle"},
        {"31 characters",
         "weapon.label = string.rep('a', 31); return #weapon.label .. ' ' .. bytes(weapon, 0x30C + 30, 2)", "32 6100"},
        {"32 characters are too long and change nothing",
         "local ok, e = pcall(function() weapon.label = string.rep('b', 32) end); return message(e) .. ' ' .. "
         "weapon.label:sub(1, 1)",
         "String too long a"},
        {"a short name over a long one keeps the old bytes behind its zero",
         "weapon.label = 'abcdef'; weapon.label = 'ab'; return bytes(weapon, 0x30C, 8)", "6162006465660061"},
        {"a class by its name", "local d = bitmap.bitmapData[0]; d.bitmapClass = 'sound'; return d.bitmapClass",
         "sound"},
        {"an unknown class name",
         "local d = bitmap.bitmapData[0]; d.bitmapClass = 'snd!'; return d.bitmapClass .. ' ' "
         ".. bytes(d, 0, 4)",
         "none FFFFFFFF"},
        {"a class from the map", "bitmap.bitmapData[0].bitmapClass = 'bitmap'; return bitmap.bitmapData[0].bitmapClass",
         "bitmap"},
        {"an enumeration", "return weapon.secondaryTriggerMode", "weapon_secondary_trigger_mode_slaved_to_primary"},
        {"an enumeration written",
         "weapon.secondaryTriggerMode = 'weapon_secondary_trigger_mode_inhibits_primary'; "
         "return bytes(weapon, 0x32C, 2)",
         "0200"},
        {"unknown is no value",
         "local ok, e = pcall(function() weapon.secondaryTriggerMode = 'unknown' end); return message(e) .. ' ' .. "
         "weapon.secondaryTriggerMode",
         "Unknown value for WeaponSecondaryTriggerMode enum weapon_secondary_trigger_mode_inhibits_primary"},

        {"nor is a number", "weapon.secondaryTriggerMode = 3",
         "error: Unknown value for WeaponSecondaryTriggerMode enum"},
        {"an enumeration from the map", "return bitmap.bitmapData[0].format", "bitmap_data_format_dxt1"},
        {"its last value", "local d = bitmap.bitmapData[0]; d.format = 'bitmap_data_format_p8_bump'; return d.format",
         "bitmap_data_format_p8_bump"},
        {"a handle as a table, read only",
         "local d = bitmap.bitmapData[0]; local h = d.bitmapTagHandle; return h.index .. ' ' .. (h.handle >> 16 == "
         "h.id and 'id' or 'no id')",
         "0 id"},
        {"a handle is not written", "bitmap.bitmapData[0].bitmapTagHandle = 1", "error: Invalid operation"},
        {"a name reads as all 32 bytes, the zero padding included",
         "local n = collision.regions[0].name; return #n .. ' ' .. n:byte(5) .. ' ' .. n:byte(32) .. ' ' .. "
         "n:sub(1, 4)",
         "32 0 0 hull"},
        {"a name that fills its 32 bytes reads as all of them",
         "local r = collision.regions[1]; local kept = bytes(r, 0, 32); poke(r, 0, string.rep('41', 32)); local n = "
         "r.name; poke(r, 0, kept); return n",
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {"31 characters read back with their zero as the last byte",
         "local r = collision.regions[2]; local kept = bytes(r, 0, 32); r.name = string.rep('z', 31); local n = "
         "r.name; "
         "poke(r, 0, kept); return #n .. ' ' .. n:byte(31) .. ' ' .. n:byte(32)",
         "32 122 0"},
        {"unknown is no value of another enumeration either",
         "local d = bitmap.bitmapData[0]; local before = d.format; local ok, e = pcall(function() d.format = 'unknown' "
         "end); return message(e) .. ' ' .. tostring(d.format == before)",
         "Unknown value for BitmapDataFormat enum true"},
        {"nor of the scenario's type", "scenario.type = 'unknown'", "error: Unknown value for ScenarioType enum"},
        {"the number of a value is no value",
         "local d = bitmap.bitmapData[0]; local ok, e = pcall(function() d.format = 0 end); return message(e)",
         "Unknown value for BitmapDataFormat enum"},
        {"nor is its numeric string", "weapon.secondaryTriggerMode = '0'",
         "error: Unknown value for WeaponSecondaryTriggerMode enum"},
        {"a number for the scenario's type", "scenario.type = 1", "error: Unknown value for ScenarioType enum"},
    });
}

// Lua cannot write such a value, since the accessor refuses every text that is not one of the
// enumeration's, so the test writes the field from C++ and reads it through the Lua global, which
// views the same memory.
TEST_F(TagBindingsGame, AValueOutsideAnEnumerationReadsUnknown) {
    auto &weapon =
        *reinterpret_cast<Vornelt::Engine::TagDefinitions::Weapon *>(map_tag("weapons\\rifle\\rifle", "weap").data);
    // The tag data outlives the test, so the field is put back at the end. The checks in the loop
    // are EXPECT and not ASSERT, so a failure there does not skip that step.
    const auto kept = weapon.secondary_trigger_mode;
    for(std::uint16_t value : {5, 0xFFFF}) {
        // Copies the two bytes as they are, which stores a number that has no enumerator in the
        // two-byte field.
        std::memcpy(&weapon.secondary_trigger_mode, &value, 2);
        EXPECT_EQ(outcome("return weapon.secondaryTriggerMode"), "unknown") << value;
    }
    weapon.secondary_trigger_mode = kept;
}

// The kinds differ in what a bad table leaves behind. Lenient bounds, such as densityGradient,
// keep the old number where an item is nil. Strict bounds and float[2] need both items, but store
// the first before they look at the second, so {7} for windPeriod stores 7 and then raises an
// error. A matrix checks all nine numbers first and stores nothing if one is bad. What is read is
// a new Lua table, so changing it does not change the tag.
TEST_F(TagBindingsGame, BoundsArraysAndMatrices) {
    // Rows share state here. The matrix written as 9 to 1 puts 9.0 first, bytes 00001041, and the
    // two failing writes after it look for that 9.0. The density gradient goes from {0.25, 0.75}
    // over {2.5} to 2.5 and 0.75, and then {1.25, 'x'} stores 1.25 before it fails and leaves
    // 0.75. In that last row b is a copy, so the assignment that follows does not alter what it
    // reports.
    expect_cases({
        {"bounds read as numbers", "local b = fog.densityGradient; return b[1] .. ' ' .. b[2]", "0.5 1.5"},
        {"a nil bound stays",
         "fog.densityGradient = {nil, 5}; local b = fog.densityGradient; return b[1] .. ' ' .. b[2]", "0.5 5.0"},
        {"bounds need a table", "fog.densityGradient = 5", "error: Invalid value type"},
        {"a copy", "local b = fog.densityGradient; b[1] = 9; return fog.densityGradient[1]", "0.5"},
        {"float[2] needs a table", "fog.windPeriod = 3", "error: Expected table"},
        {"float[2] stores element 1 before element 2 fails",
         "local ok, e = pcall(function() fog.windPeriod = {7} end); return tostring(e:find('number expected, got "
         "nil') ~= nil) .. ' ' .. fog.windPeriod[1] .. ' ' .. fog.windPeriod[2]",
         "true 7.0 4.0"},
        {"float bounds need both",
         "local ok = pcall(function() weapon.zoomMagnificationRange = {3} end); local r = "
         "weapon.zoomMagnificationRange; return r[1] .. ' ' .. r[2]",
         "3.0 8.0"},
        {"float bounds need a table", "weapon.zoomMagnificationRange = 3", "error: Expected table"},
        {"a matrix reads as rows",
         "local m = physics.inertialMatrixAndInverse[0].matrix; return m[1][1] .. m[2][2] .. m[3][3] .. #m",
         "1.05.09.03"},
        {"a matrix is written whole",
         "local e = physics.inertialMatrixAndInverse[0]; e.matrix = {{9, 8, 7}, {6, 5, 4}, {3, 2, 1}}; return "
         "bytes(e, 0, 4) .. ' ' .. e.matrix[3][3]",
         "00001041 1.0"},
        {"a missing row stores nothing",
         "local e = physics.inertialMatrixAndInverse[0]; local ok, m = pcall(function() e.matrix = {{1, 1, 1}, {1, 1, "
         "1}} "
         "end); return message(m) .. ' ' .. e.matrix[1][1]",
         "Expected table 9.0"},
        {"a bad number stores nothing",
         "local e = physics.inertialMatrixAndInverse[0]; local ok = pcall(function() e.matrix = {{1, 1, 1}, {1, 1, 1}, "
         "{1, 1, 'x'}} end); return tostring(ok) .. ' ' .. e.matrix[1][1]",
         "false 9.0"},
        {"a matrix needs a table", "physics.inertialMatrixAndInverse[0].matrix = 5", "error: Expected table"},
        {"lenient bounds: an empty table changes nothing",
         "fog.densityGradient = {0.25, 0.75}; fog.densityGradient = {}; local b = fog.densityGradient; return b[1] .. "
         "' ' .. b[2]",
         "0.25 0.75"},
        {"lenient bounds: a lower bound alone",
         "fog.densityGradient = {2.5}; local b = fog.densityGradient; return b[1] .. ' ' .. b[2]", "2.5 0.75"},
        {"lenient bounds: a bad upper item after a stored lower one",
         "local ok, e = pcall(function() fog.densityGradient = {1.25, 'x'} end); local b = fog.densityGradient; "
         "fog.densityGradient = {0.5, 5}; return tostring(e:find('number expected, got string') ~= nil) .. ' ' .. b[1] "
         ".. ' ' .. b[2]",
         "true 1.25 0.75"},
        // Every error of an accessor carries the position of the script line, as luaL_error puts it.
        {"a matrix's error has the script's position",
         "local e = physics.inertialMatrixAndInverse[0]; local errors = {}; for _, value in ipairs({5, {{1, 1, 1}}, "
         "{{1, 1, 1}, {1, 1, 1}, {1, 1, 'x'}}}) do local ok, m = pcall(function() e.matrix = value end); "
         "errors[#errors + 1] = m:match('^%[string \"[^\"]*\"%]:%d+: ') ~= nil end local ok, m = pcall(function() "
         "weapon.zoomMagnificationRange = 3 end); errors[#errors + 1] = m:match('^%[string \"[^\"]*\"%]:%d+: ') ~= "
         "nil; return tostring(errors[1]) .. tostring(errors[2]) .. tostring(errors[3]) .. tostring(errors[4])",
         "truetruetruetrue"},
    });
}

// Flag sets, dependencies, value records, data blobs and reflexives are read as proxies over their
// bytes inside the tag, and assigning to such a member is always "Invalid operation"; a script
// changes them through the proxy's own keys. A flag bit takes true or false and nothing else, nil
// included, and its name is looked up before the value is checked. A key that a structure lacks is
// looked for in its base, and in the base of that, before it is refused.
TEST_F(TagBindingsGame, CompositeMembersAreReadAsProxiesAndNotAssigned) {
    // The flag rows follow each other: does_not_cast_shadow is bit 0 and set by the map,
    // brighter_than_it_should_be is bit 2. Setting the second gives 1 + 4 = 5, bytes 0500, and
    // clearing the first then leaves 4, bytes 0400. Each read makes a new table with a new
    // metatable, so == between two proxies of the same bytes is false and the rows compare _data
    // instead.
    expect_cases({
        {"a flag bit",
         "return tostring(weapon.flags.does_not_cast_shadow) .. ' ' .. "
         "tostring(weapon.flags.transparent_self_occlusion)",
         "true false"},
        {"a bit set alone", "weapon.flags.brighter_than_it_should_be = true; return bytes(weapon, 2, 2)", "0500"},
        {"and cleared alone", "weapon.flags.does_not_cast_shadow = false; return bytes(weapon, 2, 2)", "0400"},
        {"a bit takes only booleans", "weapon.flags.does_not_cast_shadow = 1", "error: Expected boolean"},
        {"nil neither", "weapon.flags.does_not_cast_shadow = nil", "error: Expected boolean"},
        {"an unknown bit before the value", "weapon.flags.no_such_bit = 1", "error: Unknown field no_such_bit"},
        {"a flag set is not assigned", "weapon.flags = {}", "error: Invalid operation"},
        {"a dependency is not assigned", "weapon.model = 1", "error: Invalid operation"},
        {"nor a value record", "physics.centerOfMass = {1, 2, 3}", "error: Invalid operation"},
        {"nor a data blob", "bsp.clusterData = 1", "error: Invalid operation"},
        {"nor a reflexive", "weapon.magazines = {}", "error: Invalid operation"},
        {"every key of a structure of dependencies", "dialogue.idleCombat = 1", "error: Invalid operation"},
        {"two reads, two proxies of the same bytes",
         "local a, b = animations.flags, animations.flags; return tostring(rawequal(a, b)) .. ' ' .. "
         "tostring(rawequal(getmetatable(a), getmetatable(b))) .. ' ' .. tostring(a._data == b._data)",
         "false false true"},
        {"a dependency's value proxy views it", "return tostring(weapon.model._data == weapon.model._data)", "true"},
        {"a member of a base", "weapon.scale = 1.25; return weapon.scale", "1.25"},
        {"a member of the base's base", "return type(weapon.model)", "table"},
        {"a shader's base answers what the derived one does not know", "return environment.power", "2.5"},
        {"and refuses what neither knows", "return environment.nonsense", "error: Unknown field nonsense"},
        {"an element of a globals block",
         "local d = globals.difficulty[0]; d.impossMajorUpgrade_2 = 3.5; return "
         "bytes(d, 0x1EC, 4)",
         "00006040"},
        {"a key like it", "return globals.difficulty[0].impossMajorUpgrade_3",
         "error: Unknown field impossMajorUpgrade_3"},
    });
}

// The dispatch takes the descriptor table with the tag's data, class and handle, and leaves in its
// place a proxy with the accessors of the class's root structure, or nil for a class without one.
// The proxy does not carry the descriptor's fields along, which is why pairs finds a single entry,
// _data.
TEST_F(TagBindingsGame, TheClassDispatchGivesEachClassItsRoot) {
    // The scenario row saves the bytes at 0x3C and 0x4C, writes both keys, records the bytes and
    // puts the old ones back before it tries the six refused keys. The type is stored as 2, bytes
    // 0200, and 0.25 as 0000803E. stores runs each assignment in its own pcall, so one refusal
    // does not hide the next.
    expect_cases({
        {"tagc and Soul share their root's accessors",
         "return tostring(getmetatable(collection).__index == getmetatable(widgets).__index) .. #widgets.tags",
         "true2"},
        {"a class without a root has no data", "return tostring(spheroid)", "nil"},
        {"codes with a trailing space", "return type(fog) .. type(sky) .. type(messages)", "tabletabletable"},
        {"a root proxy holds only its address", "local n = 0; for k in pairs(weapon) do n = n + 1 end; return n", "1"},
        {"the scenario stores its type and its local north and refuses every other key",
         "local t, n = bytes(scenario, 0x3C, 2), bytes(scenario, 0x4C, 4); scenario.type = "
         "'scenario_type_user_interface'; "
         "scenario.localNorth = 0.25; local stored = bytes(scenario, 0x3C, 2) .. ' ' .. bytes(scenario, 0x4C, 4); "
         "poke(scenario, 0x3C, t); poke(scenario, 0x4C, n); return stored .. ' ' .. stores(scenario, {{'dontUse', 1}, "
         "{'flags', {}}, {'skies', {}}, {'hudMessages', 1}, {'scripts', {}}, {'structureBsps', 0}})",
         "0200 0000803E Invalid operation Invalid operation Invalid operation Invalid operation Invalid operation "
         "Invalid operation"},
    });
    const Tag &weapon = map_tag("weapons\\rifle\\rifle", "weap");
    // From here to the pop the stack grows to four entries: the proxy, its address, its metatable
    // and the __index function. That is why the metatable is fetched from index -2, where the
    // proxy lies by then.
    lua_getglobal(state, "weapon");
    lua_getfield(state, -1, "_data");
    EXPECT_EQ(lua_touserdata(state, -1), weapon.data) << "the root proxy views the tag's data";
    ASSERT_TRUE(lua_getmetatable(state, -2));
    lua_getfield(state, -1, "__index");
    EXPECT_EQ(lua_tocfunction(state, -1), Vornelt::Plugins::lua_engine_weapon__index);
    lua_pop(state, 4);
    // Two dispatches of one tag: two tables with two metatables over the same memory.
    push_tag_data(weapon);
    // Both results stay on the stack, since the point is to compare two proxies that exist at the
    // same time.
    push_tag_data(weapon);
    EXPECT_FALSE(lua_rawequal(state, -1, -2));
    lua_getmetatable(state, -1);
    // The metatable of the second proxy has just been pushed, so the first proxy is now at -3, and
    // at -2 would be the second one again.
    lua_getmetatable(state, -3);
    EXPECT_FALSE(lua_rawequal(state, -1, -2));
    lua_pop(state, 4);
}

/// What the class dispatch gives a tag of the code: the accessors in the metatable of its proxy, and whether
/// the proxy views the address of the descriptor; nulls for nil. The stack is as it was.
struct Dispatched {
    // Stays null, as newindex does, when the dispatch leaves nil, so a code without a root is told
    // from one with accessors by this field alone.
    lua_CFunction index = nullptr;
    lua_CFunction newindex = nullptr;
    bool views_the_tag_data = false;
    // True when the dispatch swapped exactly one entry: the result lies directly above the marker
    // string, and the marker is still there.
    bool stack_kept = false;
};

// Builds the same descriptor as push_tag_data, but from a bare class number, so that codes without
// a tag in the map can be tried. The class is a full lua_Integer, which lets the caller set bits
// above the low 32. Nothing is read through the accessors, so one address serves for all the
// classes, whatever structure really lies there.
Dispatched dispatch(lua_State *state, lua_Integer tag_class) {
    // The start of the loaded map's tag data, which has room for the largest root structure.
    void *const tag_data = reinterpret_cast<void *>(get_tag_data_address());
    Dispatched result;
    // A marker below the descriptor. If the dispatch popped too much or left something extra,
    // either the height or the type of this entry would be wrong.
    lua_pushliteral(state, "below");
    const int top = lua_gettop(state);
    lua_createtable(state, 0, 3);
    lua_pushlightuserdata(state, tag_data);
    lua_setfield(state, -2, "_tag_data");
    lua_pushinteger(state, tag_class);
    lua_setfield(state, -2, "_tag_class");
    lua_pushinteger(state, 0xE1F60000);
    lua_setfield(state, -2, "_tag_handle");
    Vornelt::Plugins::lua_engine_attach_tag_data_metatable(state);
    // Has to be taken right after the call, because the lookups below push entries of their own.
    result.stack_kept = lua_gettop(state) == top + 1 && lua_type(state, top) == LUA_TSTRING;
    if(lua_istable(state, -1) && lua_getmetatable(state, -1)) {
        lua_getfield(state, -1, "__index");
        result.index = lua_tocfunction(state, -1);
        // The __index function now lies on top, so the metatable has moved from -1 to -2.
        lua_getfield(state, -2, "__newindex");
        result.newindex = lua_tocfunction(state, -1);
        // Drops both functions and the metatable, which brings the proxy back to the top for the
        // _data lookup.
        lua_pop(state, 3);
        lua_getfield(state, -1, "_data");
        result.views_the_tag_data = lua_touserdata(state, -1) == tag_data;
        lua_pop(state, 1);
    }
    // top is the marker's own index, so this removes the marker and everything above it, whether
    // the dispatch left a proxy or nil.
    lua_settop(state, top - 1);
    return result;
}

// Compares C function pointers, so a class wired to the accessors of another structure is found
// even if the two have similar keys. Soul and tagc are meant to share a pair.
TEST_F(TagBindingsGame, EveryClassCodeGetsTheAccessorsOfItsRootStructure) {
    using namespace Vornelt::Plugins;
    // Both accessors are listed for each code, since a class could get the right __index together
    // with the __newindex of another structure.
    const struct {
        char code[5];
        lua_CFunction index;
        lua_CFunction newindex;
    } classes[] = {
        {"DeLa", lua_engine_ui_widget_definition__index, lua_engine_ui_widget_definition__newindex},
        {"Soul", lua_engine_tag_collection__index, lua_engine_tag_collection__newindex},
        {"actr", lua_engine_actor__index, lua_engine_actor__newindex},
        {"actv", lua_engine_actor_variant__index, lua_engine_actor_variant__newindex},
        {"ant!", lua_engine_antenna__index, lua_engine_antenna__newindex},
        {"antr", lua_engine_model_animations__index, lua_engine_model_animations__newindex},
        {"bipd", lua_engine_biped__index, lua_engine_biped__newindex},
        {"bitm", lua_engine_bitmap__index, lua_engine_bitmap__newindex},
        {"cdmg", lua_engine_continuous_damage_effect__index, lua_engine_continuous_damage_effect__newindex},
        {"coll", lua_engine_model_collision_geometry__index, lua_engine_model_collision_geometry__newindex},
        {"colo", lua_engine_color_table__index, lua_engine_color_table__newindex},
        {"cont", lua_engine_contrail__index, lua_engine_contrail__newindex},
        {"ctrl", lua_engine_device_control__index, lua_engine_device_control__newindex},
        {"deca", lua_engine_decal__index, lua_engine_decal__newindex},
        {"devc", lua_engine_input_device_defaults__index, lua_engine_input_device_defaults__newindex},
        {"devi", lua_engine_device__index, lua_engine_device__newindex},
        {"dobc", lua_engine_detail_object_collection__index, lua_engine_detail_object_collection__newindex},
        {"effe", lua_engine_effect__index, lua_engine_effect__newindex},
        {"elec", lua_engine_lightning__index, lua_engine_lightning__newindex},
        {"eqip", lua_engine_equipment__index, lua_engine_equipment__newindex},
        {"flag", lua_engine_flag__index, lua_engine_flag__newindex},
        {"fog ", lua_engine_fog__index, lua_engine_fog__newindex},
        {"font", lua_engine_font__index, lua_engine_font__newindex},
        {"foot", lua_engine_material_effects__index, lua_engine_material_effects__newindex},
        {"garb", lua_engine_garbage__index, lua_engine_garbage__newindex},
        {"glw!", lua_engine_glow__index, lua_engine_glow__newindex},
        {"grhi", lua_engine_grenade_hud_interface__index, lua_engine_grenade_hud_interface__newindex},
        {"hmt ", lua_engine_hud_message_text__index, lua_engine_hud_message_text__newindex},
        {"hud#", lua_engine_hud_number__index, lua_engine_hud_number__newindex},
        {"hudg", lua_engine_hud_globals__index, lua_engine_hud_globals__newindex},
        {"item", lua_engine_item__index, lua_engine_item__newindex},
        {"itmc", lua_engine_item_collection__index, lua_engine_item_collection__newindex},
        {"jpt!", lua_engine_damage_effect__index, lua_engine_damage_effect__newindex},
        {"lens", lua_engine_lens_flare__index, lua_engine_lens_flare__newindex},
        {"lifi", lua_engine_device_light_fixture__index, lua_engine_device_light_fixture__newindex},
        {"ligh", lua_engine_light__index, lua_engine_light__newindex},
        {"lsnd", lua_engine_sound_looping__index, lua_engine_sound_looping__newindex},
        {"mach", lua_engine_device_machine__index, lua_engine_device_machine__newindex},
        {"matg", lua_engine_globals__index, lua_engine_globals__newindex},
        {"metr", lua_engine_meter__index, lua_engine_meter__newindex},
        {"mgs2", lua_engine_light_volume__index, lua_engine_light_volume__newindex},
        {"mod2", lua_engine_gbxmodel__index, lua_engine_gbxmodel__newindex},
        {"mode", lua_engine_model__index, lua_engine_model__newindex},
        {"mply", lua_engine_multiplayer_scenario_description__index,
         lua_engine_multiplayer_scenario_description__newindex},
        {"ngpr", lua_engine_preferences_network_game__index, lua_engine_preferences_network_game__newindex},
        {"obje", lua_engine_object__index, lua_engine_object__newindex},
        {"part", lua_engine_particle__index, lua_engine_particle__newindex},
        {"pctl", lua_engine_particle_system__index, lua_engine_particle_system__newindex},
        {"phys", lua_engine_physics__index, lua_engine_physics__newindex},
        {"plac", lua_engine_placeholder__index, lua_engine_placeholder__newindex},
        {"pphy", lua_engine_point_physics__index, lua_engine_point_physics__newindex},
        {"proj", lua_engine_projectile__index, lua_engine_projectile__newindex},
        {"rain", lua_engine_weather_particle_system__index, lua_engine_weather_particle_system__newindex},
        {"sbsp", lua_engine_scenario_structure_bsp__index, lua_engine_scenario_structure_bsp__newindex},
        {"scen", lua_engine_scenery__index, lua_engine_scenery__newindex},
        {"scex", lua_engine_shader_transparent_chicago_extended__index,
         lua_engine_shader_transparent_chicago_extended__newindex},
        {"schi", lua_engine_shader_transparent_chicago__index, lua_engine_shader_transparent_chicago__newindex},
        {"scnr", lua_engine_scenario__index, lua_engine_scenario__newindex},
        {"senv", lua_engine_shader_environment__index, lua_engine_shader_environment__newindex},
        {"sgla", lua_engine_shader_transparent_glass__index, lua_engine_shader_transparent_glass__newindex},
        {"shdr", lua_engine_shader__index, lua_engine_shader__newindex},
        {"sky ", lua_engine_sky__index, lua_engine_sky__newindex},
        {"smet", lua_engine_shader_transparent_meter__index, lua_engine_shader_transparent_meter__newindex},
        {"snd!", lua_engine_sound__index, lua_engine_sound__newindex},
        {"snde", lua_engine_sound_environment__index, lua_engine_sound_environment__newindex},
        {"soso", lua_engine_shader_model__index, lua_engine_shader_model__newindex},
        {"sotr", lua_engine_shader_transparent_generic__index, lua_engine_shader_transparent_generic__newindex},
        {"spla", lua_engine_shader_transparent_plasma__index, lua_engine_shader_transparent_plasma__newindex},
        {"ssce", lua_engine_sound_scenery__index, lua_engine_sound_scenery__newindex},
        {"str#", lua_engine_string_list__index, lua_engine_string_list__newindex},
        {"swat", lua_engine_shader_transparent_water__index, lua_engine_shader_transparent_water__newindex},
        {"tagc", lua_engine_tag_collection__index, lua_engine_tag_collection__newindex},
        {"trak", lua_engine_camera_track__index, lua_engine_camera_track__newindex},
        {"udlg", lua_engine_dialogue__index, lua_engine_dialogue__newindex},
        {"unhi", lua_engine_unit_hud_interface__index, lua_engine_unit_hud_interface__newindex},
        {"unit", lua_engine_unit__index, lua_engine_unit__newindex},
        {"ustr", lua_engine_unicode_string_list__index, lua_engine_unicode_string_list__newindex},
        {"vcky", lua_engine_virtual_keyboard__index, lua_engine_virtual_keyboard__newindex},
        {"vehi", lua_engine_vehicle__index, lua_engine_vehicle__newindex},
        {"weap", lua_engine_weapon__index, lua_engine_weapon__newindex},
        {"wind", lua_engine_wind__index, lua_engine_wind__newindex},
        {"wphi", lua_engine_weapon_hud_interface__index, lua_engine_weapon_hud_interface__newindex},
    };
    // Pins the number of rows, so a row that is lost or added has to be noticed here.
    ASSERT_EQ(std::size(classes), 82U);
    for(const auto &c : classes) {
        const Dispatched got = dispatch(state, class_code(c.code));
        EXPECT_EQ(got.index, c.index) << c.code;
        EXPECT_EQ(got.newindex, c.newindex) << c.code;
        EXPECT_TRUE(got.views_the_tag_data) << c.code;
        EXPECT_TRUE(got.stack_kept) << c.code;
    }
    // Codes of no root: nil in the descriptor's place. The match is on the four bytes, the trailing space
    // and the letter case included, and on the low 32 bits of the integer alone.
    for(const char *code : {"boom", "fog\0", "WEAP", "Weap", "dela", "soul", "unic", "hmt_"}) {
        // class_code takes an array of five characters, and these literals have become pointers of
        // unequal origin, "fog\0" with one zero more, so the number is put together by hand. The
        // step through uint8_t keeps a character from being sign-extended into the higher bytes.
        const auto value = static_cast<lua_Integer>(
            std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
            std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3])));
        const Dispatched got = dispatch(state, value);
        EXPECT_EQ(got.index, nullptr) << code;
        EXPECT_TRUE(got.stack_kept) << code;
    }
    // Bit 32 is set above the code of weap, and below all of the upper 32 bits above that of vehi,
    // which makes that number negative. Both must find their class as if only the low half were
    // there.
    EXPECT_EQ(dispatch(state, lua_Integer{1} << 32 | class_code("weap")).index, lua_engine_weapon__index);
    EXPECT_EQ(dispatch(state, lua_Integer{-1} << 32 | class_code("vehi")).newindex, lua_engine_vehicle__newindex);
}

// A reflexive takes a whole number from 0 to count - 1, or the key "count". Every other string is
// "Invalid key", '1' included, although a structure's accessor does turn a number into text. An
// index is first checked against the count, which is unsigned, and then the whole block must lie
// in the tag data before even element 0 is handed out. Assigning is refused for every key.
TEST_F(TagBindingsGame, ReflexivesGiveTheirCountAndElements) {
    // Index 3 of three regions raises an error and does not give nil, so ipairs, which starts at 1
    // and stops at nil, visits elements 1 and 2 and ends in that error. far_collision shows the
    // order of the checks: -1 fails on the count, while 0 and 50000000 pass it and fail on the
    // block. In the one-byte row the text "2-1" is the data of element 1, which is 2, followed by
    // that of element 2, which is -1.
    expect_cases({
        {"the length and the count", "local r = collision.regions; return #r .. ' ' .. r.count", "3 3"},
        {"elements from 0", "return collision.regions[0].name:sub(1, 4) .. collision.regions[2].name:sub(1, 6)",
         "hullturret"},
        {"past the last", "return collision.regions[3]", "error: Index out of bounds"},
        {"below the first", "return collision.regions[-1]", "error: Index out of bounds"},
        {"another string key", "return collision.regions.first", "error: Invalid key"},
        {"count is matched whole", "return collision.regions.Count", "error: Invalid key"},
        {"a numeric string is a string", "return collision.regions['1']", "error: Invalid key"},
        {"on another block too", "return weapon.magazines['0']", "error: Invalid key"},
        {"with a fraction as well", "return collision.regions['1.0']", "error: Invalid key"},
        {"an element counted from the numeric string's value is not given",
         "local ok = pcall(function() return bsp.pathfindingSurfaces['2'] end); return tostring(ok)", "false"},
        {"a whole float is an index", "return collision.regions[1.0].name:sub(1, 6)", "wheels"},
        {"a fraction is not",
         "local ok, e = pcall(function() return collision.regions[1.5] end); return "
         "e:find('number has no integer representation') ~= nil",
         "true"},
        {"nor a boolean",
         "local ok, e = pcall(function() return collision.regions[true] end); return "
         "e:find('number expected, got boolean') ~= nil",
         "true"},
        {"an element's own block", "local p = collision.regions[2].permutations; return #p .. p[1].name:sub(1, 7)",
         "2damaged"},
        {"an empty block", "local p = collision.regions[0].permutations; return #p .. p.count", "00"},
        {"an empty block has no element 0", "return collision.regions[0].permutations[0]",
         "error: Index out of bounds"},
        {"a count without elements", "return #physics.massPoints", "3"},
        {"has no element", "return physics.massPoints[0]", "error: The block lies outside the tag data"},
        // A block is followed only where all of its elements lie in the tag data.
        {"elements that would end past 2^32", "return far_collision.regions[50000000]",
         "error: The block lies outside the tag data"},
        {"not even the first of them", "return type(far_collision.regions[0])",
         "error: The block lies outside the tag data"},
        {"past the count first", "return far_collision.regions[-1]", "error: Index out of bounds"},
        {"a count of 2^31 is positive", "return #bsp.pathfindingEdges", "2147483648"},
        {"but its elements do not fit the tag data", "return type(bsp.pathfindingEdges[2147483647])",
         "error: The block lies outside the tag data"},
        {"one-byte elements lie one byte apart", "local s = bsp.pathfindingSurfaces; return s[1].data .. s[2].data",
         "2-1"},
        {"nothing is assigned through a reflexive", "collision.regions[0] = {}", "error: Invalid operation"},
        {"not even its count", "collision.regions.count = 5", "error: Invalid operation"},
        {"two reads of an element, two proxies",
         "local r = collision.regions; return tostring(r[0] == r[0]) .. "
         "tostring(r[0]._data == r[0]._data)",
         "falsetrue"},
        {"ipairs starts at 1 and ends with an error",
         "local names = ''; local ok, e = pcall(function() for i, region in ipairs(collision.regions) do names = "
         "names .. i end end); return names .. ' ' .. message(e)",
         "12 Index out of bounds"},
        {"the element of a magazine", "return weapon.magazines[1].roundsTotalInitial", "-1"},
        {"a magazine's flags", "return tostring(weapon.magazines[0].flags.wastes_rounds_when_reloaded)", "true"},
        {"an element does not know its holder's keys", "return weapon.magazines[0].magazines",
         "error: Unknown field magazines"},
        {"a data blob's proxy views it", "return type(strings.strings[0].string)", "table"},
    });
    // The worked example of a collision geometry's regions: element 2 lies 2 * 84 bytes on, and its own
    // block of permutations 72 bytes into it.
    auto &geometry = *reinterpret_cast<Vornelt::Engine::TagDefinitions::ModelCollisionGeometry *>(
        map_tag("vehicles\\collision", "coll").data);
    // Read from the C++ structure, so that the expected addresses do not come from the bindings
    // under test.
    auto *elements = reinterpret_cast<std::byte *>(geometry.regions.elements);
    // outcome gives back only text, so the chunk leaves the light userdata in a global, from which
    // the C++ side fetches the pointer itself.
    EXPECT_EQ(outcome("region_data = collision.regions[2]._data; return type(region_data)"), "userdata");
    lua_getglobal(state, "region_data");
    EXPECT_EQ(lua_touserdata(state, -1), elements + 168);
    lua_pop(state, 1);
    EXPECT_EQ(outcome("permutations_data = collision.regions[2].permutations._data; return 1"), "1");
    lua_getglobal(state, "permutations_data");
    EXPECT_EQ(lua_touserdata(state, -1), elements + 168 + 72);
    lua_pop(state, 1);
    // The count is read afresh at every use.
    EXPECT_EQ(outcome("kept = collision.regions; return #kept"), "3");
    // Changed behind the back of the proxy that Lua holds in kept. The proxy has only the address
    // of the block, so its length, its count and its bounds check must all follow the new number.
    geometry.regions.count = 2;
    EXPECT_EQ(outcome("return #kept .. ' ' .. kept.count"), "2 2");
    // Element 2 still lies in memory; it is refused because the count is now 2.
    EXPECT_EQ(outcome("return kept[2]"), "error: Index out of bounds");
    // The map's data is shared with the other tests, which expect three regions again.
    geometry.regions.count = 3;
}

// Calls the exported pushers directly on C++ objects, without a descriptor or the class dispatch.
// Each call must add one new table to the stack, even for an object that already has a proxy, with
// the accessors that the dispatch gives the same type.
TEST_F(TagBindingsGame, PushersPushOneNewProxyOfTheirOwnType) {
    auto &fog = *reinterpret_cast<Vornelt::Engine::TagDefinitions::Fog *>(map_tag("weather\\fog", "fog ").data);
    const int top = lua_gettop(state);
    Vornelt::Plugins::lua_push_meta_engine_fog(state, fog);
    Vornelt::Plugins::lua_push_meta_engine_fog(state, fog);
    // An ASSERT, because the calls to lua_setglobal below take their values from the top and would
    // name the wrong ones if a pusher had left more or fewer than one entry.
    ASSERT_EQ(lua_gettop(state), top + 2);
    EXPECT_FALSE(lua_rawequal(state, -1, -2));
    // Takes the top entry, so pushed_fog is the proxy of the second call and pushed_again that of
    // the first.
    lua_setglobal(state, "pushed_fog");
    lua_setglobal(state, "pushed_again");
    // A flag set has a pusher of its own, which takes a reference to the member inside the
    // structure, so the proxy views the tag's bits.
    Vornelt::Plugins::lua_push_meta_engine_fog_flags(state, fog.flags);
    lua_setglobal(state, "pushed_flags");
    // The layer count is written through the dispatched proxy and read through the pushed one,
    // which shows that both view the same bytes. The length of 0 is that of a plain table whose
    // single entry has a string key, since a structure's metatable has no __len.
    expect_cases({
        {"the same address", "return tostring(pushed_fog._data == pushed_again._data)", "true"},
        {"the type's accessors",
         "fog.layerCount = 12; return pushed_fog.layerCount .. ' ' .. "
         "tostring(getmetatable(pushed_fog).__index == getmetatable(fog).__index)",
         "12 true"},
        {"a plain table's length", "return #pushed_fog", "0"},
        {"no length function", "return tostring(getmetatable(pushed_fog).__len)", "nil"},
        {"a flag set pushed like a structure", "return tostring(pushed_flags.fog_screen_only)", "true"},
    });
}

// A plain TEST, because the conversions work on values and text alone and need neither the map nor
// a Lua state. Reading is lenient, giving "unknown" for a number out of range; parsing is strict
// and throws a std::runtime_error that names the enumeration.
TEST(TagEnumerations, ConvertEveryValueAndRefuseEveryOtherText) {
    const auto &cases = tag_enumeration_cases();
    // Pins the number of enumerations, as the sum at the end pins that of their values; without
    // the two, a shortened table of cases would pass unnoticed.
    ASSERT_EQ(cases.size(), 148U);
    std::size_t values = 0;
    for(const TagEnumerationCase &e : cases) {
        SCOPED_TRACE(e.name);
        const std::string message = std::string("Unknown value for ") + e.name + " enum";
        // The values run from 0 to count - 1, so count is the first number outside, and 65535 is
        // the largest that 16 bits hold.
        EXPECT_EQ(e.to_string(e.count), "unknown");
        EXPECT_EQ(e.to_string(65535), "unknown");
        // True only for a std::runtime_error with exactly the expected message. A text that is
        // accepted gives false, and an exception of another type is not caught here and fails the
        // test.
        auto refused = [&](const std::string &text) {
            try {
                e.from_string(text);
            }
            catch(const std::runtime_error &error) {
                return error.what() == message;
            }
            return false;
        };
        EXPECT_TRUE(refused("unknown"));
        EXPECT_TRUE(refused(""));
        // Keyed by text, so two values with the same text would leave one entry, and the sum of
        // values would come out too low.
        std::map<std::string, std::uint16_t> texts;
        for(std::uint16_t value = 0; value < e.count; value++) {
            texts[e.to_string(value)] = value;
        }
        for(const auto &[text, value] : texts) {
            EXPECT_EQ(e.from_string(text), value) << text;
            std::string upper = text;
            // Only the first character is changed. If it has no capital form the text stays as it
            // was, and the branch for known texts takes it.
            upper[0] = static_cast<char>(std::toupper(upper[0]));
            // A near miss is refused, unless it is the text of another value ("unused1" less a character).
            for(const std::string &miss : {upper, text + "x", text.substr(0, text.size() - 1)}) {
                // A near miss that is itself a text of this enumeration must give that value, and
                // not the one it was made from.
                if(texts.count(miss) != 0) {
                    EXPECT_EQ(e.from_string(miss), texts.at(miss)) << miss;
                }
                else {
                    EXPECT_TRUE(refused(miss)) << miss;
                }
            }
            values++;
        }
    }
    EXPECT_EQ(values, 1415U);
    // The smallest case, an enumeration with a single value: 0 has a text and 1 is already out of
    // range.
    const auto &one_value = tag_binding_enumeration("UnitHUDInterfacePanelType");
    EXPECT_EQ(one_value.to_string(0), "unit_h_u_d_interface_panel_type_integrated_light");
    EXPECT_EQ(one_value.to_string(1), "unknown");
    using namespace Vornelt::Plugins;
    using namespace Vornelt::Engine::TagDefinitions;
    // These call the exported functions with their own enumeration types, where the table of cases
    // goes by 16-bit numbers. The literal texts and numbers also tie the conversions to fixed
    // spellings and values, which a round trip alone would not do: it would pass just as well if
    // both directions had the same wrong text.
    EXPECT_EQ(lua_engine_sound_sample_rate_to_string(static_cast<SoundSampleRate>(0)), "sound_sample_rate_22050__hz");
    EXPECT_EQ(lua_engine_projectile_response_to_string(static_cast<ProjectileResponse>(2)),
              "projectile_response_reflect");
    EXPECT_EQ(static_cast<int>(lua_engine_bitmap_sprite_budget_size_from_string("bitmap_sprite_budget_size_1024x1024")),
              5);
    EXPECT_EQ(static_cast<int>(lua_engine_scenario_team_index_from_string("scenario_team_index_unused9")), 9);
    // A text of another enumeration is no value of this one.
    EXPECT_THROW(lua_engine_scenario_team_index_from_string("projectile_response_reflect"), std::runtime_error);
}

} // namespace
