// The field tables of the tag structures through their Lua bindings: for each domain (shaders, sounds, the
// HUD, models, collision geometry, animations, the scenario, structure BSPs, AI, effects and particles,
// contrails and lights, the environment, the interface, objects, globals and physics, weapon and grenade
// HUDs, damage), the keys whose widths, signs, bounds rules, enumeration texts, flag bits and refusals
// matter, and the offsets and strides of the blocks that lead to them, as tables of Lua cases over the
// tags of the map "tag_fields". The map file writer lays the tags out by Lua keys; a case sets the bytes
// it reads with poke() and looks at what a write stored with bytes().
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <vornelt/plugins/lua_plugin.hpp>

#include "engine/tag_definitions/tag_definitions.hpp"
#include "tag_binding_game_support.hpp"

namespace {

using namespace VorneltTest;

// The first column is the name under which the Lua cases reach a tag, the second its path and the
// third its four-character class code, padded with a blank where the class is shorter, as in "sky
// ". A path alone does not name a tag: "levels\\test\\fields\\fields" stands here once as "scnr"
// and once as "sbsp", so a lookup needs both. Entries such as empty_scenario, bare_unit_hud and
// still_animations give the reflexive cases blocks with no elements; renaming an entry breaks the
// cases that use its name.
const MapTag field_tags[] = {
    {"scenario", "levels\\test\\fields\\fields", "scnr"},
    {"empty_scenario", "levels\\test\\fields\\empty", "scnr"},
    {"bsp", "levels\\test\\fields\\fields", "sbsp"},
    {"environment", "shaders\\fields\\environment", "senv"},
    {"chicago", "shaders\\fields\\chicago", "schi"},
    {"extended", "shaders\\fields\\extended", "scex"},
    {"generic", "shaders\\fields\\generic", "sotr"},
    {"looping", "sound\\fields\\looping", "lsnd"},
    {"sound_environment", "sound\\fields\\environment", "snde"},
    {"sound", "sound\\fields\\sound", "snd!"},
    {"unit_hud", "hud\\fields\\unit", "unhi"},
    {"bare_unit_hud", "hud\\fields\\bare", "unhi"},
    {"hud_globals", "hud\\fields\\globals", "hudg"},
    {"hud_messages", "hud\\fields\\messages", "hmt "},
    {"meter", "hud\\fields\\meter", "metr"},
    {"weapon_hud", "hud\\fields\\weapon", "wphi"},
    {"grenade_hud", "hud\\fields\\grenade", "grhi"},
    {"model", "models\\fields\\model", "mode"},
    {"gbxmodel", "models\\fields\\gbxmodel", "mod2"},
    {"collision", "models\\fields\\collision", "coll"},
    {"animations", "models\\fields\\animations", "antr"},
    {"still_animations", "models\\fields\\still", "antr"},
    {"track", "cameras\\fields\\track", "trak"},
    {"effect", "effects\\fields\\effect", "effe"},
    {"particle", "effects\\fields\\particle", "part"},
    {"particle_system", "effects\\fields\\system", "pctl"},
    {"point_physics", "effects\\fields\\point", "pphy"},
    {"contrail", "effects\\fields\\contrail", "cont"},
    {"light", "effects\\fields\\light", "ligh"},
    {"light_volume", "effects\\fields\\light_volume", "mgs2"},
    {"lens_flare", "effects\\fields\\lens_flare", "lens"},
    {"damage", "effects\\fields\\damage", "jpt!"},
    {"continuous_damage", "effects\\fields\\continuous", "cdmg"},
    {"lightning", "effects\\fields\\lightning", "elec"},
    {"material_effects", "effects\\fields\\materials", "foot"},
    {"sky", "sky\\fields\\sky", "sky "},
    {"rain", "weather\\fields\\rain", "rain"},
    {"detail_objects", "weather\\fields\\detail", "dobc"},
    {"font", "ui\\fields\\font", "font"},
    {"widget", "ui\\fields\\widget", "DeLa"},
    {"input_device", "ui\\fields\\device", "devc"},
    {"keyboard", "ui\\fields\\keyboard", "vcky"},
    {"scenario_descriptions", "ui\\fields\\scenarios", "mply"},
    {"color_table", "ui\\fields\\colors", "colo"},
    {"sprites", "ui\\fields\\sprites", "bitm"},
    {"bitmap", "ui\\fields\\bitmap", "bitm"},
    {"tag_collection", "ui\\fields\\collection", "tagc"},
    {"strings", "ui\\fields\\strings", "str#"},
    {"unicode_strings", "ui\\fields\\unicode", "ustr"},
    {"rifle", "weapons\\fields\\rifle", "weap"},
    {"hog", "vehicles\\fields\\hog", "vehi"},
    {"cyborg", "characters\\fields\\cyborg", "bipd"},
    {"item_collection", "items\\fields\\collection", "itmc"},
    {"actor_variant", "characters\\fields\\variant", "actv"},
    {"globals", "globals\\fields\\globals", "matg"},
    {"physics", "vehicles\\fields\\physics", "phys"},
    {"flag", "objects\\fields\\flag", "flag"},
    {"antenna", "objects\\fields\\antenna", "ant!"},
};

// A Lua plugin that reads a nested value of one tag of each domain through the tag's root proxy and writes
// others back. It gets each tag from the Lua API (Engine.tag.getTag), whose tag table holds the root proxy
// in "data".
constexpr const char *visitor = R"lua(
function PluginMetadata()
    return {name = "Tag visitor", author = "tests", version = "1.0.0", targetApi = "1.0.0", reloadable = false}
end

function PluginInit()
    return true
end

-- The root proxy of a tag, as the Lua API hands the tag over.
local function root(path, class)
    return Engine.tag.getTag(path, class).data
end

function VisitTags()
    local seen = {}
    local function see(domain, text) seen[#seen + 1] = domain .. ": " .. text end
    local shader = root("shaders\\fields\\environment", "shader_environment")
    see("shader", "material red " .. shader.materialColor.red)
    shader.specularFlags.extra_shiny = true
    shader.perpendicularColor.blue = 0.75
    local sound = root("sound\\fields\\sound", "sound")
    see("sound", "natural pitch " .. sound.pitchRanges[0].naturalPitch)
    sound.pitchRanges[0].permutations[0].gain = 0.5
    local hud = root("hud\\fields\\unit", "unit_hud_interface")
    see("unit HUD", "xbox shading " .. tostring(hud.meters[0].meterFlags.use_xbox_shading))
    hud.overlays[0].flashPeriod = 0.5
    local model = root("models\\fields\\model", "model")
    see("model", "marker node " .. model.regions[0].permutations[0].markers[0].nodeIndex)
    model.nodes[0].defaultTranslation.z = 4
    local collision = root("models\\fields\\collision", "model_collision_geometry")
    see("collision", "breakable " .. tostring(collision.nodes[0].bsps[0].surfaces[1].flags.breakable))
    collision.regions[0].damageThreshold = 7
    local animations = root("models\\fields\\animations", "model_animations")
    see("animations", "grip " .. animations.units[0].weapons[0].gripMarker:match("^[^%z]*"))
    animations.nodes[0].nodeJointFlags.hinge = true
    local scenario = root("levels\\test\\fields\\fields", "scenario")
    see("scenario", "move time up to " .. scenario.encounters[0].squads[0].movePositions[0].time[2])
    scenario.bipeds[0].position.y = 12.5
    local bsp = root("levels\\test\\fields\\fields", "scenario_structure_bsp")
    see("BSP", "subcluster from x " .. bsp.clusters[0].subclusters[0].worldBoundsX[1])
    bsp.lightmaps[0].materials[1].flags.coplanar = true
    local effect = root("effects\\fields\\effect", "effect")
    see("effect", string.format("part class %08X", effect.events[0].parts[0].typeClass))
    effect.events[0].particles[0].radius = {0.5, 1.5}
    local particle = root("effects\\fields\\particle", "particle")
    see("particle", "lives up to " .. particle.lifespan[2])
    particle.shaderFlags.sort_bias = true
    local rain = root("weather\\fields\\rain", "weather")
    see("weather", "second type " .. rain.particleTypes[1].renderMode)
    rain.particleTypes[0].rotationRate = {nil, 3}
    local widget = root("ui\\fields\\widget", "ui_widget_definition")
    see("widget", "opens a widget " .. tostring(widget.eventHandlers[0].flags.open_widget))
    widget.searchAndReplaceFunctions[2].searchString = "lua"
    local rifle = root("weapons\\fields\\rifle", "weapon")
    see("weapon", "rounds " .. rifle.magazines[0].magazineObjects[0].rounds)
    rifle.triggers[1].flags.analog_rate_of_fire = true
    local globals = root("globals\\fields\\globals", "globals")
    see("globals", "velocity scale up to " .. globals.materials[0].particleEffects[0].velocityScale[2])
    globals.fallingDamage[0].harmfulFallingVelocity = {3, 6}
    local damage = root("effects\\fields\\damage", "damage_effect")
    see("damage", "skips shields " .. tostring(damage.damageFlags.skips_shields))
    damage.color.alpha = 0.75
    return table.concat(seen, "\n")
end
)lua";

/// The framework with the visitor plugin, started in the game once, and the map loaded.
void start_game() {
    // Two suites call this function: TagFields from its suite set-up, and the TagDataPlugin test
    // from its body, as that test does not use the fixture. The guard lets either run first, alone
    // or after the other, with a single start of the game. It is set before the map is loaded, so
    // a load that fails is not tried again by a later caller.
    static bool started = false;
    if(started) {
        return;
    }
    started = true;
    // The callback puts the plugin into the game directory as part of the loading, so that the
    // file is there before the tick below, which is when plugins are loaded. A plugin written
    // after that tick would not be in the list that the last test reads.
    TagBindingGameTest::load_map("tag_fields", [] {
        std::filesystem::create_directories(game_directory / "vornelt" / "plugins");
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // script is therefore complete on disk when the first tick reads it; a named stream that
        // stayed open could leave part of the text in its buffer.
        std::ofstream(game_directory / "vornelt" / "plugins" / "tag_visitor.lua") << visitor;
    });
    game_main_loop_tick(); // the plugins load on the first tick
}

// The suite set-up starts the game once, while SetUp runs before each test and gives the Lua side
// its tag names and the two helper functions. Within a test the cases share the tag memory and run
// over what earlier cases left there. Many depend on it: a case that writes a name of 32
// characters looks for the first letter of the 31 stored by the case above it, so cases must not
// be reordered or removed without following the bytes they use.
class TagFields : public TagBindingGameTest {
protected:
    static void SetUpTestSuite() { start_game(); }

    // `assigned` reads a key and writes the same value back inside one protected call, so a scalar
    // keeps its bytes and gives 'stored', while a nested proxy gives the text of its refusal.
    // `shape` indexes from zero, so r[#r] is the first element past the end and has to fail, also
    // for an empty block. Its answer "2/2 Index out of bounds at 116 by 4" means two elements by
    // length and by count, the block at byte 116 of its parent and elements 4 bytes apart. With
    // fewer than two elements the stride is "-" and stays unchecked.
    void SetUp() override {
        // The tags are bound before the two chunks below are run and before any case, so a case
        // can use a name from the table directly. A new tag needs an entry in the table and a
        // place in the map; the loop itself does not change.
        for(const MapTag &t : field_tags) {
            put_tag(t);
        }
        // A chunk that gives, for each key of a list, what assigning the proxy's own value back does.
        lua.run("function assigned(p, keys) local out = {} for _, k in ipairs(keys) do "
                "local ok, e = pcall(function() p[k] = p[k] end) out[#out + 1] = ok and 'stored' or message(e) end "
                "return table.concat(out, ', ') end");
        // For a reflexive: its count and "count", whether element `count` is out of bounds, where its proxy
        // lies in the parent and the distance between its first two elements (or "-" for fewer).
        lua.run("function shape(parent, r) local ok, e = pcall(function() return r[#r] end) "
                "return #r .. '/' .. r.count .. (ok and ' in bounds' or ' ' .. message(e)) .. ' at ' .. "
                "(address(r) - address(parent)) .. ' by ' .. (#r > 1 and address(r[1]) - address(r[0]) or '-') end");
    }
};

// A derived shader's accessor passes a key it does not know on to Shader, for reads and for
// writes, and an error is raised when Shader does not know the key either. The flag keys differ by
// shader type, yet the chicago and the generic one return the same flag accessor, which the case
// shows by comparing the __index functions. The map flags do not share their bits: v_clamped is
// bit 3 (08) in a chicago map and bit 2 (04) in a generic map.
TEST_F(TagFields, ShadersHandTheirBaseKeysToShader) {
    // Bytes are written in memory order, lowest first. Power 3 is the float 0x40400000 and shows
    // as 00004040 at offset 4 of the base part. In the numeric case 0x35 is 0011 0101, and setting
    // bit 7 gives 1011 0101, or B5, so the other bits have survived. The enumeration case reads
    // FFFF, which has no text and gives "unknown", before 0100, which is the value 1. In the
    // three-flag case the bits 1, 2 and 3 of three separate tags give 02, 04 and 08.
    expect_cases({
        {"a key of Shader through the environment shader", "return environment.power", "1.5"},
        {"its flags too", "poke(environment, 0, '0200'); return tostring(environment.shaderFlags.ignore_normals)",
         "true"},
        {"a key that neither knows", "return environment.shaderFlag", "error: Unknown field shaderFlag"},
        {"a base key written through the derived shader", "generic.power = 3; return bytes(generic, 4, 4)", "00004040"},
        {"three keys, one flag set over the byte at 0x29",
         "chicago.shaderTransparentChicagoFlags.decal = true; extended.shaderTransparentChicagoExtendedFlags.two_sided "
         "= true; generic.shaderTransparentGenericFlags.first_map_is_in_screenspace = true; return bytes(chicago, "
         "0x29, 1) .. bytes(extended, 0x29, 1) .. bytes(generic, 0x29, 1) .. tostring(getmetatable("
         "chicago.shaderTransparentChicagoFlags).__index == "
         "getmetatable(generic.shaderTransparentGenericFlags).__index)",
         "020408true"},
        {"numeric is bit 7, the other bits kept",
         "poke(generic, 0x29, '35'); generic.shaderTransparentGenericFlags.numeric = true; return bytes(generic, 0x29, "
         "1)",
         "B5"},
        {"the counter limit is unsigned", "poke(generic, 0x28, 'FF'); return generic.numericCounterLimit", "255"},
        {"a value outside the enumeration",
         "poke(environment, 0x2A, 'FFFF'); local t = environment.shaderEnvironmentType; poke(environment, 0x2A, "
         "'0100'); return t .. ' ' .. environment.shaderEnvironmentType",
         "unknown shader_environment_type_blended"},
        {"a bit takes a boolean", "environment.diffuseFlags.rescale_bump_map = 1", "error: Expected boolean"},
        {"the flag set of a chicago map", "local m = chicago.maps[0]; m.flags.v_clamped = true; return bytes(m, 0, 1)",
         "08"},
        {"the flag set of a generic map", "local m = generic.maps[1]; m.flags.v_clamped = true; return bytes(m, 0, 1)",
         "04"},
        {"a colour of Shader read through a derived shader is a live proxy",
         "extended.tintColor.red = 0.5; return bytes(extended, 0x14, 4)", "0000003F"},
        {"numericCounterLimit is an unsigned byte in ShaderTransparentChicago, ...ChicagoExtended and ...Generic",
         "return reads(chicago, {{'numericCounterLimit', 0x28, 'FF'}}) .. ' ' .. reads(extended, "
         "{{'numericCounterLimit', 0x28, 'FF'}}) .. ' ' .. reads(generic, {{'numericCounterLimit', 0x28, 'FF'}})",
         "255 255 255"},
    });
}

// Two kinds of bounds meet here, and the other tests rely on the difference. Float bounds are
// strict: they want a table, store the lower number first and then raise an error if the upper one
// is missing, so {0.5} leaves 0.5 behind. Angle bounds are lenient: a nil element leaves the
// stored bound alone, and {nil, 1.2} over {0.25, 0.75} keeps 0.25. They also differ in the error
// for a value that is no table, "Expected table" against "Invalid value type".
TEST_F(TagFields, SoundsTheirBoundsAndPitchRanges) {
    // Integers are cut to the width of the field and read back with its sign: 40000 into a signed
    // word is 40000 - 65536 = -25536, and -1 into an unsigned 32-bit word reads as 4294967295. A
    // name field has 32 bytes including its closing zero, so 31 characters fit; bytes 30 and 31
    // are then 6E 00, the last n and the zero. The angle bound 1.2 goes through %.6g because a
    // 32-bit float cannot hold 1.2 exactly and would print with a tail of digits.
    expect_cases({
        {"float bounds store the lower bound before the missing upper one fails",
         "local d = looping.detailSounds[0]; local ok, e = pcall(function() d.randomPeriodBounds = {0.5} end); return "
         "tostring(e:find('number expected, got nil') ~= nil) .. ' ' .. d.randomPeriodBounds[1]",
         "true 0.5"},
        {"angle bounds keep a bound given as nil",
         "local d = looping.detailSounds[0]; d.yawBounds = {0.25, 0.75}; d.yawBounds = {nil, 1.2}; local b = "
         "d.yawBounds; return b[1] .. ' ' .. string.format('%.6g', b[2])",
         "0.25 1.2"},
        {"angle bounds need a table", "looping.detailSounds[0].pitchBounds = 'x'", "error: Invalid value type"},
        {"float bounds need one too", "looping.detailSounds[0].distanceBounds = 'x'", "error: Expected table"},
        {"a pitch range's name of 31 characters",
         "local p = sound.pitchRanges[0]; p.name = string.rep('n', 31); return bytes(p, 30, 2)", "6E00"},
        {"32 are too long", "sound.pitchRanges[0].name = string.rep('n', 32)", "error: String too long"},
        {"an unsigned word of -1",
         "local p = sound.pitchRanges[0]; p.unknownFfffffff_0 = -1; return p.unknownFfffffff_0", "4294967295"},
        {"an int16 of 40000", "sound_environment.priority = 40000; return sound_environment.priority", "-25536"},
        {"unknown is an ordinary key",
         "sound_environment.unknown = -7; return sound_environment.unknown .. ' ' .. bytes(sound_environment, 0, 4)",
         "-7 F9FFFFFF"},
        {"blocks, dependencies and flag sets are not assigned",
         "return assigned(looping, {'tracks', 'detailSounds', 'flags', 'continuousDamageEffect'}) .. '; ' .. "
         "assigned(looping.detailSounds[0], {'sound', 'flags'}) .. '; ' .. assigned(sound.pitchRanges[0], "
         "{'permutations'}) .. '; ' .. assigned(looping.tracks[0], {'flags', 'start', 'alternateEnd'})",
         "Invalid operation, Invalid operation, Invalid operation, Invalid operation; Invalid operation, Invalid "
         "operation; Invalid operation; Invalid operation, Invalid operation, Invalid operation"},
        {"a detail sound's bits through its flag proxy",
         "local d = looping.detailSounds[0]; d.flags.dont_play_without_alternate = true; return bytes(d, 0x1C, 1)",
         "02"},
        {"the sound's own flag set", "sound.flags.thirsty_grunt = true; return bytes(sound, 0, 1)", "04"},
        {"a pitch range's permutations",
         "local p = sound.pitchRanges[0].permutations; return #p .. ' ' .. "
         "(address(p) - address(sound.pitchRanges[0]))",
         "1 60"},
    });
}

// The groups of this interface have no proxies of their own in the root: their fields appear there
// as flat keys with the group's prefix, such as shieldPanelMeterFlags, while an element of the
// meters block has the same flags as meterFlags. The two keys lead to the same accessor at
// different offsets, 0x138 (312) in the root and 0xC0 (192) in the meter. Without a prefix a key
// starts with a small letter, so anchorOffset is known and AnchorOffset is not.
TEST_F(TagFields, UnitHudInterfacesLayTheirGroupsOutFlat) {
    // The meter flag case pokes 00 7F and expects 20 7F: use_xbox_shading is bit 5 of its own
    // byte, and the signed minimum value in the next byte must not change. The block-key case
    // joins two lengths as text, so "21" means two elements and one element. The two latch cases
    // belong together: the first puts 05 into the byte and shows that a refused assignment leaves
    // it there, and the second sets bit 7 over it, 0x05 + 0x80 = 0x85.
    expect_cases({
        {"an unsigned sequence index", "poke(unit_hud, 0x78, 'FFFF'); return unit_hud.hudBackgroundSequenceIndex",
         "65535"},
        {"a signed count of flashes", "poke(unit_hud, 0x68, 'FFFF'); return unit_hud.hudBackgroundNumberOfFlashes",
         "-1"},
        {"a signed minimum meter value",
         "poke(unit_hud, 0x139, 'FF'); return unit_hud.shieldPanelMeterMinimumMeterValue", "-1"},
        {"a meter flag alone in its byte",
         "poke(unit_hud, 0x138, '007F'); unit_hud.shieldPanelMeterFlags.use_xbox_shading = true; return "
         "bytes(unit_hud, 0x138, 2)",
         "207F"},
        {"a panel type outside the enumeration", "local m = unit_hud.meters[0]; poke(m, 0, '0100'); return m.type",
         "unknown"},
        {"the one panel type, written as text",
         "local m = unit_hud.meters[0]; m.type = 'unit_h_u_d_interface_panel_type_integrated_light'; return m.type .. "
         "' ' .. bytes(m, 0, 2)",
         "unit_h_u_d_interface_panel_type_integrated_light 0000"},
        {"singular and plural block keys",
         "return #unit_hud.hudBackgroundMultitexOverlay .. #unit_hud.motionSensorBackgroundMultitexOverlays", "21"},
        {"the background's block with the other ending", "return unit_hud.hudBackgroundMultitexOverlays",
         "error: Unknown field hudBackgroundMultitexOverlays"},
        {"the motion sensor's", "return unit_hud.motionSensorBackgroundMultitexOverlay",
         "error: Unknown field motionSensorBackgroundMultitexOverlay"},
        {"a panel's meter flags over its byte 0xC0, with the root's meter flag accessors",
         "local m = unit_hud.meters[0]; local f = m.meterFlags; return (address(f) - address(m)) .. ' ' .. "
         "(address(unit_hud.shieldPanelMeterFlags) - address(unit_hud)) .. ' ' .. tostring(getmetatable(f).__index == "
         "getmetatable(unit_hud.shieldPanelMeterFlags).__index)",
         "192 312 true"},
        {"a group without prefix starts small", "return unit_hud.overlays[0].AnchorOffset",
         "error: Unknown field AnchorOffset"},
        {"anchorOffset", "local o = unit_hud.overlays[0]; o.anchorOffset.x = -3; return bytes(o, 0, 2)", "FDFF"},
        {"a HUD sound's scale", "local s = unit_hud.sounds[0]; s.scale = 2.5; return bytes(s, 0x14, 4)", "00002040"},
        {"its latches are not assigned",
         "local s = unit_hud.sounds[0]; poke(s, 0x10, '05'); local ok, e = pcall(function() s.latchedTo = {} end); "
         "return message(e) .. ' ' .. bytes(s, 0x10, 1)",
         "Invalid operation 05"},
        {"but written bit by bit",
         "local s = unit_hud.sounds[0]; s.latchedTo.health_major_damage = true; return "
         "bytes(s, 0x10, 1)",
         "85"},
        {"the unit and grenade HUD sounds answer the same keys alike",
         "local u, g = unit_hud.sounds[0], grenade_hud.totalGrenadesWarningSounds[0]; return assigned(u, {'sound', "
         "'latchedTo', 'scale'}) .. ' | ' .. assigned(g, {'sound', 'latchedTo', 'scale'})",
         "Invalid operation, Invalid operation, stored | Invalid operation, Invalid operation, stored"},
        {"a panel meter's own flags",
         "local m = unit_hud.meters[0]; m.meterMoreFlags.flash_once_if_activated_while_disabled = true; return "
         "bytes(m, 0xE8, 1)",
         "02"},
        {"the root's anchor", "poke(unit_hud, 0, '0300'); return unit_hud.anchor",
         "h_u_d_interface_anchor_bottom_right"},
    });
}

// A message element is two bytes of different sign, so poking FFFF gives the type -1 and the data
// 255. Writing 300 into the data then stores 300 - 256 = 44, and the type must still be -1 from
// the poke before it. The key _data is special in the setter: it is accepted without an error and
// has no effect, whereas an unknown key would raise one. The proxy still holds its userdata
// afterwards, so a script cannot redirect it this way.
TEST_F(TagFields, HudGlobalsMessageTextsAndMeters) {
    // Two colour layouts stand side by side. iconColor is made of floats, so 0.5 shows as
    // 0000003F, while the flashing and help colours use one byte per channel. There red = 9
    // appears in the third byte (00000900) and alpha = 128 in the fourth (00000080). The loops
    // over an enumeration go one value past its last text on purpose, so the final "unknown" marks
    // where the range ends: 4 for the interpolations and 3 for the anchors.
    expect_cases({
        {"a message element's signed type and unsigned data",
         "local e = hud_messages.messageElements[0]; poke(e, 0, 'FFFF'); return e.type .. ' ' .. e.data", "-1 255"},
        {"300 into the data byte",
         "local e = hud_messages.messageElements[0]; e.data = 300; return e.data .. ' ' .. "
         "e.type",
         "44 -1"},
        {"nothing of a message text is assigned",
         "return assigned(hud_messages, {'textData', 'messageElements', 'messages'})",
         "Invalid operation, Invalid operation, Invalid operation"},
        {"_data through its setter changes nothing",
         "getmetatable(hud_messages).__newindex(hud_messages, '_data', 1); return type(hud_messages._data)",
         "userdata"},
        {"nor of an anniversary remap",
         "return assigned(hud_globals.anniversaryHudRemaps[0], {'sourceBitmap', 'targets'})",
         "Invalid operation, Invalid operation"},
        {"the meter's colour interpolations in place",
         "local t = {} for v = 0, 4 do poke(meter, 0x3C, string.format('%02X00', v)) t[#t + 1] = "
         "meter.interpolateColors end return table.concat(t, ' ')",
         "meter_interpolate_colors_linearly meter_interpolate_colors_faster_near_empty "
         "meter_interpolate_colors_faster_near_full meter_interpolate_colors_through_random_noise unknown"},
        {"its colour anchors",
         "local t = {} for v = 0, 3 do poke(meter, 0x3E, string.format('%02X00', v)) t[#t + 1] = meter.anchorColors "
         "end return table.concat(t, ' ')",
         "meter_anchor_colors_at_both_ends meter_anchor_colors_at_empty meter_anchor_colors_at_full unknown"},
        {"a waypoint arrow's name of 31 characters with its zero",
         "local a = hud_globals.waypointArrows[0]; a.name = string.rep('w', 31); return bytes(a, 30, 2)", "7700"},
        {"32 keep the old name",
         "local a = hud_globals.waypointArrows[0]; local ok, e = pcall(function() a.name = string.rep('x', 32) end); "
         "return message(e) .. ' ' .. a.name:sub(1, 1)",
         "String too long w"},
        {"a flash group behind a prefix",
         "hud_globals.timeOutFlashFlashingColor.red = 9; return bytes(hud_globals, "
         "0x384, 4)",
         "00000900"},
        {"Flash written once", "return hud_globals.timeOutFlashingColor", "error: Unknown field timeOutFlashingColor"},
        {"signed ticks", "poke(hud_globals, 0x11C, 'FFFF'); return hud_globals.objectiveUptimeTicks", "-1"},
        {"an unsigned text index", "poke(hud_globals, 0x3D8, 'FFFF'); return hud_globals.loadingBeginText", "65535"},
        {"iconColor holds four floats", "hud_globals.iconColor.blue = 0.5; return bytes(hud_globals, 0x7C, 4)",
         "0000003F"},
        {"hudHelpDefaultColor four bytes",
         "hud_globals.hudHelpDefaultColor.alpha = 128; return bytes(hud_globals, "
         "0xD0, 4)",
         "00000080"},
        {"a button icon is a messaging group",
         "local b = hud_globals.buttonIcons[0]; b.widthOffset = -2; b.flags.override_default_color = true; return "
         "bytes(b, 2, 2) .. bytes(b, 0xD, 1)",
         "FEFF02"},
        {"a waypoint arrow's flags are read",
         "return tostring(hud_globals.waypointArrows[0].flags.dont_rotate_when_pointing_offscreen)", "false"},
    });
}

// Node indices have a different sign depending on where they are stored: unsigned words in nodes,
// markers and uncompressed vertices, but signed bytes in compressed vertices, where FF reads as -1
// and 200 as 200 - 256 = -56. A rotation is handed over as three Lua tables of three numbers. Its
// setter checks the nine cells before it stores any, so a boolean in the last one leaves all 36
// bytes as they were, unlike float bounds, which have already stored their lower number when the
// upper one fails.
TEST_F(TagFields, ModelsTheirNodesRegionsAndGeometry) {
    // Writing 256 into the region byte of a marker instance stores 0, and the 07 poked into the
    // next byte must survive, which shows that the store is one byte wide. Likewise 70000 into a
    // 16-bit level of detail gives 70000 - 65536 = 4464. In the rotation case "333" joins the
    // lengths of the outer table and of two rows, and "1.00.0" joins the cells [2][2] and [3][2],
    // 1.0 and 0.0. The comparison of both model roots checks that ten keys answer a write alike.
    expect_cases({
        {"a node's name of 31 characters",
         "local n = model.nodes[0]; n.name = string.rep('n', 31); return bytes(n, 30, 2)", "6E00"},
        {"32 keep the old name",
         "local n = model.nodes[0]; local ok, e = pcall(function() n.name = string.rep('x', 32) end); return "
         "message(e) "
         ".. ' ' .. n.name:sub(1, 1)",
         "String too long n"},
        {"a node's indices are unsigned",
         "local n = model.nodes[0]; poke(n, 0x20, 'FFFF'); return n.nextSiblingNodeIndex", "65535"},
        {"so is a permutation marker's",
         "local m = model.regions[0].permutations[0].markers[0]; poke(m, 0x20, 'FFFF'); return m.nodeIndex", "65535"},
        {"and an uncompressed vertex's",
         "local v = model.geometries[0].parts[0].uncompressedVertices[0]; poke(v, 0x38, 'FFFF'); return v.node0Index",
         "65535"},
        {"a compressed vertex's are signed bytes",
         "local v = model.geometries[0].parts[0].compressedVertices[0]; poke(v, 0x1C, 'FF'); v.node1Index = 200; "
         "return v.node0Index .. ' ' .. v.node1Index",
         "-1 -56"},
        {"70000 into a level of detail", "local p = model.regions[0].permutations[0]; p.low = 70000; return p.low",
         "4464"},
        {"256 into a marker instance's region leaves its permutation",
         "local i = model.markers[0].instances[0]; poke(i, 1, '07'); i.regionIndex = 256; return bytes(i, 0, 2)",
         "0007"},
        {"a checksum of all bits set reads signed",
         "model.nodeListChecksum = 4294967295; return model.nodeListChecksum .. ' ' .. bytes(model, 4, 4)",
         "-1 FFFFFFFF"},
        {"the identity into a node's rotation",
         "local n = model.nodes[0]; n.rotation = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; local r = n.rotation; return #r .. "
         "#r[1] .. #r[3] .. ' ' .. bytes(n, 0x6C, 8) .. ' ' .. r[2][2] .. r[3][2]",
         "333 0000803F00000000 1.00.0"},
        {"a boolean cell leaves all nine floats",
         "local n = model.nodes[0]; local before = bytes(n, 0x6C, 36); local ok = pcall(function() n.rotation = {{2, "
         "2, "
         "2}, {2, 2, 2}, {2, 2, true}} end); return tostring(ok) .. ' ' .. tostring(bytes(n, 0x6C, 36) == before)",
         "false true"},
        {"a geometry's flags have one key",
         "local g = model.geometries[0]; g.flags.unused = true; return "
         "tostring(g.flags.unused) .. bytes(g, 0, 1)",
         "true01"},
        {"its other keys are not bits", "return model.geometries[0].flags.used", "error: Unknown field used"},
        {"composites are not assigned",
         "return assigned(model.geometries[0], {'flags', 'parts'}) .. '; ' .. assigned(model.shaders[0], {'shader'})",
         "Invalid operation, Invalid operation; Invalid operation"},
        {"the two roots take the same writes",
         "local keys = {'flags', 'nodeListChecksum', 'superHighDetailCutoff', 'lowDetailNodeCount', 'baseMapVScale', "
         "'markers', 'nodes', 'regions', 'geometries', 'shaders'} local a, b = assigned(model, keys), "
         "assigned(gbxmodel, keys) return tostring(a == b) .. ' ' .. a",
         "true Invalid operation, stored, stored, stored, stored, Invalid operation, Invalid operation, Invalid "
         "operation, Invalid operation, Invalid operation"},
        {"the model's flags", "model.flags.ignore_skinning = true; return bytes(model, 0, 1)", "04"},
        {"a part's flags", "local p = model.geometries[0].parts[0]; p.flags.zoner = true; return bytes(p, 0, 1)", "02"},
        {"a permutation's flags",
         "local p = model.regions[0].permutations[0]; p.flags.cannot_be_chosen_randomly = "
         "true; return bytes(p, 0x20, 1)",
         "01"},
        {"every node index of a ModelNode is unsigned",
         "return reads(model.nodes[0], {{'nextSiblingNodeIndex', 0x20, 'FFFF'}, {'firstChildNodeIndex', 0x22, "
         "'FFFF'}, {'parentNodeIndex', 0x24, 'FFFF'}})",
         "65535 65535 65535"},
        {"both node indices of a ModelVertexUncompressed are unsigned",
         "return reads(model.geometries[0].parts[0].uncompressedVertices[0], {{'node0Index', 0x38, 'FFFF'}, "
         "{'node1Index', 0x3A, 'FFFF'}})",
         "65535 65535"},
        {"the packed normal, binormal and tangent of a ModelVertexCompressed are raw unsigned words",
         "return reads(model.geometries[0].parts[0].compressedVertices[0], {{'normal', 0x0C, 'FFFFFFFF'}, "
         "{'binormal', 0x10, 'FFFFFFFF'}, {'tangent', 0x14, 'FFFFFFFF'}})",
         "4294967295 4294967295 4294967295"},
    });
}

// The word "plane" stands for two things. In a 3D node, a 2D reference and a surface it is an
// unsigned index that can be written, while in a 2D node it is a nested structure at the start of
// the element. That one refuses an assignment but passes on its members, so plane.vector.j = 2
// lands at byte 4 of the node. Code that handles these elements by a common key has to keep the
// cases apart.
TEST_F(TagFields, CollisionGeometryNodesAndBsps) {
    // The node case pokes eight bytes of FF at 0x20, which covers four unsigned words at once, and
    // the two bytes at 0x32 separately for the signed nameThing. Region flags span more than one
    // byte: with 55 in the first, forces_drop_weapon is bit 0 and causes_head_maimed_scream bit 1
    // of the second, so the results are 5501 and then 5503, and the first byte never changes. In a
    // surface both the poked FF and the number 255 read back as -1.
    expect_cases({
        {"a node's numbers are unsigned and nameThing signed",
         "local n = collision.nodes[0]; poke(n, 0x20, 'FFFFFFFFFFFFFFFF'); poke(n, 0x32, 'FFFF'); return n.region .. ' "
         "' "
         ".. n.parentNode .. ' ' .. n.nextSiblingNode .. ' ' .. n.firstChildNode .. ' ' .. n.nameThing",
         "65535 65535 65535 65535 -1"},
        {"a sphere's node", "local s = collision.pathfindingSpheres[0]; poke(s, 0, 'FFFF'); return s.node", "65535"},
        {"a BSP's references are unsigned words",
         "local b = collision.nodes[0].bsps[0]; local n = b.bsp3dNodes[0]; poke(n, 0, 'FFFFFFFF'); n.backChild = -1; "
         "return n.plane .. ' ' .. bytes(n, 4, 4)",
         "4294967295 FFFFFFFF"},
        {"a breakable surface is a signed byte",
         "local s = collision.nodes[0].bsps[0].surfaces[0]; poke(s, 9, 'FF'); local before = s.breakableSurface; "
         "s.breakableSurface = 255; return before .. ' ' .. s.breakableSurface",
         "-1 -1"},
        {"a node's name of 31 characters",
         "local n = collision.nodes[0]; n.name = string.rep('c', 31); return bytes(n, "
         "30, 2)",
         "6300"},
        {"32 are too long", "collision.nodes[0].name = string.rep('c', 32)", "error: String too long"},
        {"region flags over two bytes",
         "local r = collision.regions[0]; poke(r, 0x20, '55'); r.flags.forces_drop_weapon = true; local one = bytes(r, "
         "0x20, 2); r.flags.causes_head_maimed_scream = true; return one .. ' ' .. bytes(r, 0x20, 2)",
         "5501 5503"},
        {"a 2D node's plane is a value proxy", "collision.nodes[0].bsps[0].bsp2dNodes[0].plane = 1",
         "error: Invalid operation"},
        {"whose members are written",
         "local n = collision.nodes[0].bsps[0].bsp2dNodes[0]; n.plane.vector.j = 2; "
         "return bytes(n, 4, 4)",
         "00000040"},
        {"the other planes are numbers",
         "local b = collision.nodes[0].bsps[0]; b.bsp3dNodes[0].plane = 5; b.bsp2dReferences[0].plane = 6; "
         "b.surfaces[0].plane = 7; return bytes(b.bsp3dNodes[0], 0, 1) .. bytes(b.bsp2dReferences[0], 0, 1) .. "
         "bytes(b.surfaces[0], 0, 1)",
         "050607"},
        {"the root's flags", "collision.flags.only_damaged_while_occupied = true; return bytes(collision, 0, 1)", "40"},
        {"a surface's flags",
         "local s = collision.nodes[0].bsps[0].surfaces[1]; s.flags.breakable = true; return "
         "bytes(s, 8, 1)",
         "08"},
        {"a leaf's flags",
         "local l = collision.nodes[0].bsps[0].leaves[0]; l.flags.contains_double_sided_surfaces = "
         "true; return bytes(l, 0, 1)",
         "01"},
        {"plane of a ModelCollisionGeometryBSP3DNode, BSP2DReference and BSPSurface is an unsigned word, stored",
         "local b = collision.nodes[0].bsps[0]; local out = {} for _, p in ipairs{b.bsp3dNodes[0], "
         "b.bsp2dReferences[0], b.surfaces[0]} do out[#out + 1] = reads(p, {{'plane', 0, 'FFFFFFFF'}}) .. '/' .. "
         "stores(p, {{'plane', 7}}) end return table.concat(out, ' ')",
         "4294967295/stored 4294967295/stored 4294967295/stored"},
    });
}

// The marker case guards against a write that runs over its neighbours. The grip marker starts at
// 0x20, so its last letter and closing zero are at 0x3E and 0x3F, and the name before it and the
// hand marker must still begin with n and h. The key "function" is a reserved word in Lua and
// '25hz_pal' begins with a digit, so neither can follow a dot; both are reached with a string in
// brackets.
TEST_F(TagFields, AnimationGraphs) {
    // The frame info is not reached through a block of the animation tag in these cases, so a
    // record of this structure gets a Lua name of its own. It has to be in place before the cases
    // run, as they poke and read it like a tag.
    put_record("frame_info", "ModelAnimationsFrameInfoDxDyDzDyaw");
    // The overlay's two enumerations are neighbouring words at 2 and 4, so writing the function
    // c_out (2) and the control scale (1) gives 02000100 in a single look. The function texts end
    // at 3, which is why 0400 is already "unknown", just as FFFF is. Of the root's keys tested
    // here limpBodyNodeRadius alone takes a value; the other eleven are blocks or flag sets and
    // refuse. In the frame info the poked 1.0 at byte 8 must stay when dyaw stores 1.5 at byte 12.
    expect_cases({
        {"a grip marker of 31 characters between the name and the hand marker",
         "local w = animations.units[0].weapons[0]; w.name = 'n'; w.handMarker = 'h'; w.gripMarker = string.rep('g', "
         "31); return bytes(w, 0x3E, 2) .. ' ' .. w.name:sub(1, 1) .. w.handMarker:sub(1, 1)",
         "6700 nh"},
        {"32 are too long", "animations.units[0].weapons[0].gripMarker = string.rep('g', 32)",
         "error: String too long"},
        {"a node's indices are unsigned",
         "local n = animations.nodes[0]; poke(n, 0x24, 'FFFF'); return n.parentNodeIndex", "65535"},
        {"an overlay's functions in place",
         "local o = animations.objects[0]; local t = {} for _, v in ipairs{'0000', '0300', '0400', 'FFFF'} do poke(o, "
         "2, "
         "v) t[#t + 1] = o['function'] end return table.concat(t, ' ')",
         "animation_function_a_out animation_function_d_out unknown unknown"},
        {"and its function controls",
         "local o = animations.objects[0]; local t = {} for _, v in ipairs{'0000', '0100', '0200'} do poke(o, 4, v) "
         "t[#t "
         "+ 1] = o.functionControls end return table.concat(t, ' ')",
         "animation_function_controls_frame animation_function_controls_scale unknown"},
        {"the texts written back",
         "local o = animations.objects[1]; o['function'] = 'animation_function_c_out'; o.functionControls = "
         "'animation_function_controls_scale'; return bytes(o, 2, 4)",
         "02000100"},
        {"the one key of the root that is assigned",
         "animations.limpBodyNodeRadius = 0.5; return bytes(animations, "
         "0x60, 4)",
         "0000003F"},
        {"the others are not",
         "return assigned(animations, {'objects', 'units', 'weapons', 'vehicles', 'devices', 'unitDamage', "
         "'firstPersonWeapons', 'soundReferences', 'flags', 'nodes', 'animations'})",
         "Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid "
         "operation, Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid operation"},
        {"a key the root does not have", "animations.limpBodyNodeRadiuses = 1",
         "error: Unknown field limpBodyNodeRadiuses"},
        {"dyaw after dz", "poke(frame_info, 8, '0000803F'); frame_info.dyaw = 1.5; return bytes(frame_info, 8, 8)",
         "0000803F0000C03F"},
        {"the root's flags", "animations.flags.force_idle_compression = true; return bytes(animations, 0x64, 1)", "02"},
        {"a node's joint flags",
         "local n = animations.nodes[0]; n.nodeJointFlags.no_movement = true; return bytes(n, "
         "0x28, 1)",
         "04"},
        {"an animation's flags",
         "local a = animations.animations[1]; a.flags['25hz_pal'] = true; return bytes(a, 0x3A, "
         "1)",
         "04"},
    });
}

// The nine kinds of placement have separate Lua types but begin with the same fields, so the cases
// run over a list of block names rather than over one kind. Behind the common part the kinds
// differ: scenery and light fixtures have bspIndices at 0x20 and the other seven do not know the
// key, and the float at 0x48 is bodyVitalityModifier in a biped but bodyVitality in a vehicle.
// Each of the two refuses or takes its own name only.
TEST_F(TagFields, ScenarioPlacements) {
    // The head case first clears 0x24 bytes in each placement, which also removes the bspIndices
    // written by an earlier case, and then sets one field of each group. The result reads as type
    // 0700, name 0900, notPlaced 0800 (on_hard is bit 3), permutation FEFF for -2, then x and y
    // zero, z 0000803F for 1.0, two zero angles and roll 0000803F, then four zero bytes. In the
    // spawn flag case A5 A5 becomes A5 A7, as ctf_allowed is bit 1 of the second byte.
    expect_cases({
        {"an unsigned name and a signed permutation",
         "local s = scenario.scenery[0]; poke(s, 2, 'FFFF'); poke(s, 6, 'FFFF'); return s.name .. ' ' .. "
         "s.desiredPermutation",
         "65535 -1"},
        {"the appearance player index is a signed byte",
         "local s = scenario.scenery[0]; s.appearancePlayerIndex = 300; local a = s.appearancePlayerIndex; "
         "s.appearancePlayerIndex = 255; return a .. ' ' .. s.appearancePlayerIndex",
         "44 -1"},
        {"nested fields are not assigned",
         "return assigned(scenario.scenery[0], {'notPlaced', 'position', 'rotation'}) .. '; ' .. "
         "assigned(scenario.bipeds[0], {'flags'}) .. '; ' .. assigned(scenario.machines[0], {'deviceFlags', "
         "'machineFlags'}) .. '; ' .. assigned(scenario.lightFixtures[0], {'color'})",
         "Invalid operation, Invalid operation, Invalid operation; Invalid operation; Invalid operation, Invalid "
         "operation; Invalid operation"},
        {"but written through their proxies",
         "local s = scenario.scenery[0]; s.position.x = 2.5; return bytes(s, 8, 4)", "00002040"},
        {"a vehicle's spawn flags over two bytes",
         "local v = scenario.vehicles[0]; poke(v, 0x5A, 'A5A5'); v.multiplayerSpawnFlags.ctf_allowed = true; return "
         "bytes(v, 0x5A, 2)",
         "A5A7"},
        {"an equipment's flags before its appearance index",
         "local e = scenario.equipment[0]; poke(e, 0x24, '2A'); e.miscFlags.obsolete = true; return bytes(e, 0x22, 3)",
         "02002A"},
        {"the float at 0x48 has each unit's own key",
         "scenario.bipeds[0].bodyVitalityModifier = 1; scenario.vehicles[0].bodyVitality = 2; return "
         "bytes(scenario.bipeds[0], 0x48, 4) .. bytes(scenario.vehicles[0], 0x48, 4)",
         "0000803F00000040"},
        {"and not the other's", "return scenario.bipeds[0].bodyVitality", "error: Unknown field bodyVitality"},
        {"bspIndices only of scenery and light fixtures",
         "local out = {} for _, b in ipairs{'bipeds', 'vehicles', 'weapons', 'equipment', 'machines', 'controls', "
         "'soundScenery'} do local ok, e = pcall(function() return scenario[b][0].bspIndices end) out[#out + 1] = "
         "message(e) end scenario.scenery[0].bspIndices = 3; scenario.lightFixtures[0].bspIndices = 4; return "
         "table.concat(out, ', ') .. ' ' .. bytes(scenario.scenery[0], 0x20, 1) .. bytes(scenario.lightFixtures[0], "
         "0x20, 1)",
         "Unknown field bspIndices, Unknown field bspIndices, Unknown field bspIndices, Unknown field bspIndices, "
         "Unknown field bspIndices, Unknown field bspIndices, Unknown field bspIndices 0304"},
        {"every placement begins with the same head",
         "local heads = {} for _, b in ipairs{'scenery', 'bipeds', 'vehicles', 'equipment', 'weapons', 'machines', "
         "'controls', 'lightFixtures', 'soundScenery'} do local p = scenario[b][0]; poke(p, 0, string.rep('00', "
         "0x24)); p.type = 7; p.name = 9; p.desiredPermutation = -2; p.notPlaced.on_hard = true; p.position.z = 1; "
         "p.rotation.roll = 1; heads[#heads + 1] = bytes(p, 0, 0x24) end for i = 2, #heads do if heads[i] ~= heads[1] "
         "then return 'differs: ' .. i end end return #heads .. ' ' .. heads[1]",
         "9 070009000800FEFF00000000000000000000803F00000000000000000000803F00000000"},
        {"a unit's flag", "local b = scenario.bipeds[0]; b.flags.dead = true; return bytes(b, 0x4C, 1)", "01"},
        {"a control's flag",
         "local c = scenario.controls[0]; c.controlFlags.usable_from_both_sides = true; return "
         "bytes(c, 0x30, 1)",
         "01"},
        {"a machine's flags",
         "local m = scenario.machines[0]; m.deviceFlags.not_usable_from_any_side = true; "
         "m.machineFlags.opened_by_melee_attack = true; return bytes(m, 0x2C, 5)",
         "1000000008"},
        {"a weapon's item flags",
         "local w = scenario.weapons[0]; w.flags.does_accelerate = true; return bytes(w, "
         "0x4C, 1)",
         "04"},
        {"in each of the nine placements, type and name are unsigned, desiredPermutation a signed word and "
         "appearancePlayerIndex a signed byte",
         "local out = {} for _, k in ipairs{'scenery', 'bipeds', 'vehicles', 'equipment', 'weapons', 'machines', "
         "'controls', 'lightFixtures', 'soundScenery'} do out[#out + 1] = reads(scenario[k][0], {{'type', 0, 'FFFF'}, "
         "{'name', 2, 'FFFF'}, {'desiredPermutation', 6, 'FFFF'}, {'appearancePlayerIndex', 0x24, 'FF'}}) end "
         "return table.concat(out, ', ')",
         "65535 65535 -1 -1, 65535 65535 -1 -1, 65535 65535 -1 -1, 65535 65535 -1 -1, 65535 65535 -1 -1, "
         "65535 65535 -1 -1, 65535 65535 -1 -1, 65535 65535 -1 -1, 65535 65535 -1 -1"},
    });
}

// The parameters of a trigger volume are three floats and their setter works like strict bounds:
// it goes through the table in order and stores as it goes. A fourth number is ignored, and a
// missing one raises an error after the numbers before it have been stored. A read builds a new
// Lua table each time, so two reads are equal in content but not the same object. Unlike flags and
// positions, whose proxies write through, such a table is a copy.
TEST_F(TagFields, ScenarioBlocksAndCameraTracks) {
    // The cases read the script node table as a record of its own, by this name, and not through a
    // key of the scenario.
    put_record("script_nodes", "ScenarioScriptNodeTable");
    // The three floats fill 0x24 to 0x2F, so the AAAAAAAA poked at 0x30 would be damaged by a
    // fourth store. The cases after it build on one another: {4, 5, 6, 7} leaves 4, 5, 6; {8}
    // replaces the first and fails, leaving 8, 5, 6; the number 9 changes nothing; and the two
    // reads then give 8.0, 5.0, 6.0. Both cutscene types have a name and a position, but the
    // camera point's starts at 0x28 and the flag's at 0x24, hence the four zero bytes in front.
    expect_cases({
        {"three parameters of four",
         "local v = scenario.triggerVolumes[0]; poke(v, 0x30, 'AAAAAAAA'); v.parameters = {4, 5, 6, 7}; return "
         "bytes(v, "
         "0x24, 16)",
         "000080400000A0400000C040AAAAAAAA"},
        {"a table of one stores the first and fails on the second",
         "local v = scenario.triggerVolumes[0]; local ok, e = pcall(function() v.parameters = {8} end); return "
         "tostring(e:find('number expected, got nil') ~= nil) .. ' ' .. bytes(v, 0x24, 12)",
         "true 000000410000A0400000C040"},
        {"a number stores nothing",
         "local v = scenario.triggerVolumes[0]; local ok, e = pcall(function() v.parameters = 9 end); return "
         "message(e) "
         ".. ' ' .. bytes(v, 0x24, 4)",
         "Expected table 00000041"},
        {"two reads, two tables alike",
         "local v = scenario.triggerVolumes[0]; local a, b = v.parameters, v.parameters; return tostring(rawequal(a, "
         "b)) "
         ".. ' ' .. table.concat(a, ',') .. ' ' .. table.concat(b, ',')",
         "false 8.0,5.0,6.0 8.0,5.0,6.0"},
        {"unsigned words of a BSP reference",
         "local b = scenario.structureBsps[1]; poke(b, 0, string.rep('FF', 12)); local t = b.bspStart .. ' ' .. "
         "b.bspSize .. ' ' .. b.bspAddress; b.bspStart = 0; b.bspStart = -1; return t .. ' ' .. bytes(b, 0, 4)",
         "4294967295 4294967295 4294967295 FFFFFFFF"},
        {"of the script node table",
         "poke(script_nodes, 0x28, 'FFFFFFFF'); script_nodes.firstElementPtr = -1; return script_nodes.data .. ' ' .. "
         "script_nodes.firstElementPtr",
         "4294967295 4294967295"},
        {"of a cutscene flag and a camera point",
         "local f, c = scenario.cutsceneFlags[0], scenario.cutsceneCameraPoints[0]; f.unknown = -1; poke(c, 0, "
         "'FFFFFFFF'); return f.unknown .. ' ' .. c.unknown .. ' ' .. bytes(f, 0, 4)",
         "4294967295 4294967295 FFFFFFFF"},
        {"a decal's yaw is signed", "local d = scenario.decals[0]; poke(d, 2, '80'); return d.yaw", "-128"},
        {"a grenade count too",
         "local p = scenario.playerStartingProfile[0]; poke(p, 0x51, 'FF'); return p.startingPlasmaGrenadeCount", "-1"},
        {"a flag's position follows its name, a camera point's four bytes later",
         "local f, c = scenario.cutsceneFlags[0], scenario.cutsceneCameraPoints[0]; f.position.x = 1; c.position.x = "
         "1; "
         "return bytes(f, 0x24, 4) .. ' ' .. bytes(c, 0x24, 8)",
         "0000803F 000000000000803F"},
        {"composites are not assigned",
         "return assigned(track, {'controlPoints', 'flags'}) .. '; ' .. assigned(scenario.structureBsps[0], "
         "{'structureBsp'}) .. '; ' .. assigned(scenario.playerStartingProfile[0], {'primaryWeapon'}) .. '; ' .. "
         "assigned(scenario.comments[0], {'comment', 'position'}) .. '; ' .. assigned(scenario.sourceFiles[0], "
         "{'source', 'name'})",
         "Invalid operation, Invalid operation; Invalid operation; Invalid operation; Invalid operation, Invalid "
         "operation; Invalid operation, stored"},
        {"a camera track's control points", "local p = track.controlPoints; return #p .. ' ' .. p.count", "3 3"},
        {"its flag set", "track.flags.unused = true; return bytes(track, 0, 1)", "01"},
        {"the scenario's flags",
         "scenario.flags.do_not_apply_bungie_campaign_tag_patches = true; return "
         "bytes(scenario, 0x3E, 1)",
         "08"},
        {"a device group's flags",
         "local g = scenario.deviceGroups[0]; g.flags.can_change_only_once = true; return "
         "bytes(g, 0x24, 1)",
         "01"},
        {"a script node table's own keys",
         "script_nodes.name = 'nodes'; script_nodes.one = 257; return "
         "script_nodes.name:sub(1, 5) .. ' ' .. script_nodes.one",
         "nodes 1"},
    });
}

// The tag class in the compiled header is a four-character code kept as a little-endian word,
// while Lua sees the name of the class. So the bytes 6D 74 69 62 are "bitm" backwards and read as
// bitmap, and writing 'sound' stores 21 64 6E 73, the backward form of "snd!". A code that belongs
// to no class reads as none instead of raising an error. Flag names are compared with their case,
// so Fog_plane is not fog_plane.
TEST_F(TagFields, StructureBspBlocks) {
    // The header and the three kinds of vertex below are set up as single records with Lua names
    // of their own, because the cases do not get at them through the blocks of the BSP tag. They
    // must be there before the table of cases runs.
    put_record("header", "ScenarioStructureBSPCompiledHeaderCEA");
    put_record("compressed_vertex", "ScenarioStructureBSPMaterialCompressedRenderedVertex");
    // This vertex keeps its normal, binormal and tangent as nested proxies, so the cases find that
    // even its normal refuses an assignment. In the compressed vertex the same three keys are
    // packed into plain 32-bit numbers that can be written.
    put_record("uncompressed_vertex", "ScenarioStructureBSPMaterialUncompressedRenderedVertex");
    put_record("compressed_lightmap_vertex", "ScenarioStructureBSPMaterialCompressedLightmapVertex");
    // The index case stores 0 between the poke and the write of -1. Without it the second 65535
    // could be what the poke left behind, and the case would pass even if the write did nothing.
    // The yaw 200 is stored as C8 and reads as 200 - 256 = -56, while the unsigned byte in a
    // detail object turns 300 into 44. For a material's flags the poked 01 and the bit fog_plane
    // (bit 1) add up to 03. A cluster's two counts are given values that show their signs: 65535
    // reads as -1 and -1 as 65535.
    expect_cases({
        {"unsigned 16-bit indices",
         "local t = {} for _, f in ipairs{{bsp.fogRegions[0], 0x24, 'fog'}, {bsp.surfaces[0], 0, 'vertex0Index'}, "
         "{bsp.lightmaps[0], 0, 'bitmap'}, {bsp.runtimeDecals[0], 0xC, 'decalType'}} do poke(f[1], f[2], 'FFFF') local "
         "a = f[1][f[3]] f[1][f[3]] = 0 f[1][f[3]] = -1 t[#t + 1] = a .. '/' .. f[1][f[3]] end return table.concat(t, "
         "' ')",
         "65535/65535 65535/65535 65535/65535 65535/65535"},
        {"a runtime decal's signed yaw",
         "local d = bsp.runtimeDecals[0]; d.yaw = 200; return d.yaw .. ' ' .. bytes(d, "
         "0xE, 1)",
         "-56 C8"},
        {"an unsigned byte", "local d = bsp.detailObjects[0]; d.bullshit = 300; return d.bullshit", "44"},
        {"a marker's name of 31 characters",
         "local m = bsp.markers[0]; m.name = string.rep('m', 31); return bytes(m, "
         "30, 2)",
         "6D00"},
        {"32 keep it",
         "local m = bsp.markers[0]; local ok, e = pcall(function() m.name = string.rep('x', 32) end); return "
         "message(e) "
         ".. ' ' .. m.name:sub(1, 1)",
         "String too long m"},
        {"a subcluster's bounds need a table", "bsp.clusters[0].subclusters[0].worldBoundsX = 5",
         "error: Expected table"},
        {"and both their elements",
         "local s = bsp.clusters[0].subclusters[0]; local ok, e = pcall(function() s.worldBoundsX = {1.5} end); return "
         "tostring(e:find('number expected, got nil') ~= nil) .. ' ' .. s.worldBoundsX[1]",
         "true 1.5"},
        {"which they store",
         "local s = bsp.clusters[0].subclusters[0]; s.worldBoundsX = {1.5, 2.5}; return "
         "bytes(s, 0, 8)",
         "0000C03F00002040"},
        {"a class's name", "poke(header, 0x14, '6D746962'); return header.signature", "bitmap"},
        {"a code without one", "poke(header, 0x14, '78787878'); return header.signature", "none"},
        {"a class written by its name", "header.signature = 'sound'; return bytes(header, 0x14, 4)", "21646E73"},
        {"a material's fog plane bit",
         "local m = bsp.lightmaps[0].materials[1]; poke(m, 0x12, '0100'); m.flags.fog_plane = true; return bytes(m, "
         "0x12, 2)",
         "0300"},
        {"spelled otherwise", "return bsp.lightmaps[0].materials[1].flags.Fog_plane", "error: Unknown field Fog_plane"},
        {"a map leaf face's vertices",
         "local f = bsp.leafMapLeaves[0].faces[0]; return #f.vertices .. ' ' .. select(2, pcall(function() f.vertices "
         "= "
         "{} end)):gsub('^.*: ', '')",
         "2 Invalid operation"},
        {"a compressed normal is a word",
         "compressed_vertex.normal = -1; return compressed_vertex.normal .. ' ' .. "
         "bytes(compressed_vertex, 0xC, 4)",
         "4294967295 FFFFFFFF"},
        {"an uncompressed vertex takes no write",
         "return assigned(uncompressed_vertex, {'position', 'normal', 'binormal', 'tangent', 'textureCoords'})",
         "Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid operation"},
        {"nor does a mirror or a map leaf",
         "return assigned(bsp.clusters[0].mirrors[0], {'plane', 'shader', 'vertices'}) .. '; ' .. "
         "assigned(bsp.leafMapLeaves[0], "
         "{'faces', 'portalIndices'})",
         "Invalid operation, Invalid operation, Invalid operation; Invalid operation, Invalid operation"},
        {"a cluster's lens flare marker count is signed, its decal count not",
         "local c = bsp.clusters[0]; c.lensFlareMarkerCount = 65535; c.decalCount = -1; return c.lensFlareMarkerCount "
         ".. ' ' .. c.decalCount",
         "-1 65535"},
        {"a cluster's portal flags", "return type(bsp.clusters[0].portals[1])", "table"},
        {"the three world bounds of a ScenarioStructureBSPSubcluster are strict",
         "return bounds(bsp.clusters[0].subclusters[0], {{'worldBoundsX', 0}, {'worldBoundsY', 8}, "
         "{'worldBoundsZ', 0x10}})",
         "strict strict strict"},
        {"normal, binormal and tangent of a ScenarioStructureBSPMaterialCompressedRenderedVertex are raw unsigned "
         "words",
         "return reads(compressed_vertex, {{'normal', 0x0C, 'FFFFFFFF'}, {'binormal', 0x10, 'FFFFFFFF'}, "
         "{'tangent', 0x14, 'FFFFFFFF'}})",
         "4294967295 4294967295 4294967295"},
        {"so is the normal of a ScenarioStructureBSPMaterialCompressedLightmapVertex",
         "return reads(compressed_lightmap_vertex, {{'normal', 0, 'FFFFFFFF'}})", "4294967295"},
    });
}

// A squad's seven letter sets are 32-bit words with one bit per small letter, starting with a at
// bit 0. They follow each other at 4-byte steps from 84 to 108, in the order of the list in the
// case. Reading a set makes a new proxy each time, but the proxies look at the same bytes, so a
// bit set through one is seen through the other. That is the opposite of a bounds value, which is
// copied into a plain table.
TEST_F(TagFields, ScenarioAi) {
    // The letter z is bit 25, which is bit 1 of the fourth byte, so poking 00000002 at 0x54 makes
    // z true and leaves y, bit 24, false. A move position's time goes from {2, 3} to {5}, which
    // stores 5.0 and then fails, so the upper bound is still 3.0. Three widths show in the
    // indices: 255 reads as -1 in the signed byte, and -1 as 65535 and as 4294967295 in the
    // unsigned word and double word. The state fleeing is 0B; the poked 0C lies past the last
    // text.
    expect_cases({
        {"an addressee in place",
         "local l = scenario.aiConversations[0].lines[0]; local t = {} for v = 0, 3 do poke(l, 4, "
         "string.format('%02X00', "
         "v)) t[#t + 1] = l.addressee end return table.concat(t, ' ')",
         "scenario_addressee_none scenario_addressee_player scenario_addressee_participant unknown"},
        {"written as text",
         "local l = scenario.aiConversations[0].lines[0]; l.addressee = 'scenario_addressee_participant'; return "
         "bytes(l, 4, 2)",
         "0200"},
        {"the participants are indices",
         "local l = scenario.aiConversations[0].lines[0]; l.participant = 65535; "
         "l.addresseeParticipant = -1; return l.participant .. ' ' .. l.addresseeParticipant",
         "65535 65535"},
        {"an attacking set's keys are lower-case letters", "return scenario.encounters[0].squads[0].attacking.A",
         "error: Unknown field A"},
        {"z is bit 1 of the fourth byte",
         "local s = scenario.encounters[0].squads[0]; poke(s, 0x54, '00000002'); return tostring(s.attacking.z) .. "
         "tostring(s.attacking.y)",
         "truefalse"},
        {"two reads, two tables over the same bytes",
         "local s = scenario.encounters[0].squads[0]; local a, b = s.attacking, s.attacking; a.c = true; return "
         "tostring(rawequal(a, b)) .. ' ' .. tostring(rawequal(getmetatable(a), getmetatable(b))) .. ' ' .. "
         "tostring(b.c)",
         "false false true"},
        {"the seven sets lie 4 bytes apart",
         "local s = scenario.encounters[0].squads[0]; local t = {} for _, k in ipairs{'attacking', 'attackingSearch', "
         "'attackingGuard', 'defending', 'defendingSearch', 'defendingGuard', 'pursuing'} do t[#t + 1] = "
         "address(s[k]) - address(s) end return table.concat(t, ' ')",
         "84 88 92 96 100 104 108"},
        {"a move position's time of two numbers",
         "local m = scenario.encounters[0].squads[0].movePositions[0]; m.time = {2, 3}; return bytes(m, 0x14, 8)",
         "0000004000004040"},
        {"a number for it", "scenario.encounters[0].squads[0].movePositions[0].time = 2", "error: Expected table"},
        {"a table of one",
         "local m = scenario.encounters[0].squads[0].movePositions[0]; local ok, e = pcall(function() m.time = {5} "
         "end); "
         "return tostring(e:find('number expected, got nil') ~= nil) .. ' ' .. bytes(m, 0x14, 8)",
         "true 0000A04000004040"},
        {"signed, unsigned and word indices of a move position",
         "local m = scenario.encounters[0].squads[0].movePositions[0]; m.sequenceId = 255; m.clusterIndex = -1; "
         "m.surfaceIndex = -1; return m.sequenceId .. ' ' .. m.clusterIndex .. ' ' .. m.surfaceIndex",
         "-1 65535 4294967295"},
        {"an animation reference's name of 31 characters",
         "local a = scenario.aiAnimationReferences[0]; a.animationName = string.rep('a', 31); return bytes(a, 30, 2)",
         "6100"},
        {"32 keep it",
         "local a = scenario.aiAnimationReferences[0]; local ok, e = pcall(function() a.animationName = "
         "string.rep('x', 32) end); return message(e) .. ' ' .. a.animationName:sub(1, 1)",
         "String too long a"},
        {"unused is a bit like the others",
         "local s = scenario.encounters[0].squads[0]; s.flags.unused = true; s.flags.automatic_migration = true; "
         "return tostring(s.flags.unused) .. ' ' .. bytes(s, 0x28, 1)",
         "true 21"},
        {"a bit whose name begins with a digit",
         "local e = scenario.encounters[0]; e.flags['3d_firing_positions'] = true; return bytes(e, 0x20, 1)", "20"},
        {"a command point's position is not assigned",
         "local p = scenario.commandLists[0].points[0]; poke(p, 0, '0000803F'); local ok, e = pcall(function() "
         "p.position = {0, 0, 0} end); return message(e) .. ' ' .. p.position.x",
         "Invalid operation 1.0"},
        {"a squad's states and upgrade as texts",
         "local s = scenario.encounters[0].squads[0]; s.initialState = 'scenario_return_state_fleeing'; s.majorUpgrade "
         "= "
         "'scenario_major_upgrade_all'; poke(s, 0x26, '0C00'); return bytes(s, 0x24, 2) .. bytes(s, 0x80, 2) .. ' ' .. "
         "s.returnState",
         "0B000400 unknown"},
        {"a squad's respawn delay as float bounds",
         "local s = scenario.encounters[0].squads[0]; s.respawnDelay = {2, 5}; local r = s.respawnDelay; local ok, e = "
         "pcall(function() s.respawnDelay = 2 end); return r[1] .. ' ' .. r[2] .. ' ' .. message(e)",
         "2.0 5.0 Expected table"},
        {"the blocks of a squad are not assigned",
         "return assigned(scenario.encounters[0].squads[0], {'flags', 'attacking', 'pursuing', 'movePositions', "
         "'startingLocations'})",
         "Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid operation"},
        {"the flag sets of the AI blocks",
         "local c = scenario.aiConversations[0]; c.flags.player_must_be_looking = true; "
         "c.participants[0].flags.is_alternate "
         "= true; c.lines[0].flags.wait_until_everyone_nearby = true; scenario.commandLists[0].flags.manual_bsp_index "
         "= "
         "true; scenario.encounters[0].platoons[0].flags.start_in_defending_state = true; return bytes(c, 0x20, 1) .. "
         "bytes(c.participants[0], 2, 1) .. bytes(c.lines[0], 0, 1) .. bytes(scenario.commandLists[0], 0x20, 1) .. "
         "bytes(scenario.encounters[0].platoons[0], 0x20, 1)",
         "8004202004"},
        {"actorType, platoon and maneuverToSquad of a ScenarioSquad are plain unsigned integers, no enumerations",
         "return reads(scenario.encounters[0].squads[0], {{'actorType', 0x20, 'FFFF'}, {'platoon', 0x22, 'FFFF'}, "
         "{'maneuverToSquad', 0x4E, 'FFFF'}})",
         "65535 65535 65535"},
        {"a ScenarioSquad's respawnDelay and a ScenarioMovePosition's time are strict bounds",
         "local s = scenario.encounters[0].squads[0]; return bounds(s, {{'respawnDelay', 0x8C}}) .. ' ' .. "
         "bounds(s.movePositions[0], {{'time', 0x14}})",
         "strict strict"},
    });
}

// The angular bounds of a part, a particle and a particle state are the lenient kind, and their
// other float bounds are strict. The strict kind also comes with 16-bit integers in a particle's
// count, with the same order of steps. A part's class code is handed over as a plain number here
// and not as a class name, unlike the signature in the BSP header. The two letters at the front of
// the key are significant as well: flags is known and Flags is not.
TEST_F(TagFields, EffectsParticlesAndPointPhysics) {
    // Writing {70000} into the count stores 70000 - 65536 = 4464, or 70 11 in bytes, and then
    // fails, so the upper 03 00 from the poke above stays. The angular case relies on the 0.5
    // poked by the first case, which {nil, 4} must keep. The class bytes 61 63 65 64 form the
    // number 0x64656361, which is 1684366177, and adding 1 changes the first byte to 62. "312"
    // joins three element counts, 3, 1 and 2, from the system, a type and a state.
    expect_cases({
        {"a part's angle bounds read as numbers",
         "local p = effect.events[0].parts[0]; poke(p, 0x4C, '0000003F00001040'); local b = p.angularVelocityBounds; "
         "return b[1] .. ' ' .. b[2]",
         "0.5 2.25"},
        {"a particle's count as signed integers",
         "local p = effect.events[0].particles[0]; poke(p, 0x6C, 'FFFF0300'); local c = p.count; return c[1] .. ' ' .. "
         "c[2]",
         "-1 3"},
        {"the count needs a table and both numbers",
         "local p = effect.events[0].particles[0]; local ok, e = pcall(function() p.count = 4 end); local ok2, e2 = "
         "pcall(function() p.count = {70000} end); return message(e) .. ' ' .. tostring(e2:find('number expected, got "
         "nil') ~= nil) .. ' ' .. bytes(p, 0x6C, 4)",
         "Expected table true 70110300"},
        {"the angle bounds of a part, a particle and a particle state keep a nil bound",
         "local p, q = effect.events[0].parts[0], effect.events[0].particles[0]; local s = "
         "particle_system.particleTypes[0].particleStates[0]; p.angularVelocityBounds = {nil, 4}; q.angularVelocity = "
         "{nil, 4}; s.rotationRate = {nil, 4}; local ok, e = pcall(function() s.rotationRate = 4 end); return bytes(p, "
         "0x4C, 8) .. ' ' .. bytes(q, 0x94, 4) .. bytes(s, 0x5C, 4) .. ' ' .. message(e)",
         "0000003F00008040 0000804000008040 Invalid value type"},
        {"a class code as a number",
         "local p = effect.events[0].parts[0]; poke(p, 0x14, '61636564'); return "
         "math.type(p.typeClass) .. ' ' .. p.typeClass",
         "integer 1684366177"},
        {"written back as one",
         "local p = effect.events[0].parts[0]; p.typeClass = 1684366177 + 1; return bytes(p, "
         "0x14, 4)",
         "62636564"},
        {"create in, in place",
         "local p = effect.events[0].parts[0]; local t = {} for v = 0, 4 do poke(p, 0, string.format('%02X00', v)) "
         "t[#t + "
         "1] = p.createIn end return table.concat(t, ' ')",
         "effect_create_in_any_environment effect_create_in_air_only effect_create_in_water_only "
         "effect_create_in_space_only unknown"},
        {"create",
         "local p = effect.events[0].particles[0]; local t = {} for v = 0, 4 do poke(p, 4, string.format('%02X00', v)) "
         "t[#t + 1] = p.create end return table.concat(t, ' ')",
         "effect_create_independent_of_camera_mode effect_create_only_in_first_person "
         "effect_create_only_in_third_person "
         "effect_create_in_first_person_if_possible unknown"},
        {"violence mode", "local p = effect.events[0].parts[0]; poke(p, 2, '0200'); return p.violenceMode",
         "effect_violence_mode_nonviolent_mode_only"},
        {"a system's update physics and a type's sprite render modes",
         "poke(particle_system, 0x48, '0100'); local t = particle_system.particleTypes[0]; poke(t, 0x28, '0100'); "
         "return "
         "particle_system.systemUpdatePhysics .. ' ' .. t.complexSpriteRenderModes",
         "particle_system_system_update_physics_explosion particle_system_complex_sprite_render_modes_rotational"},
        {"an unsigned and a signed sequence count",
         "poke(particle, 0x98, 'FFFFFFFF'); return particle.firstSequenceIndex .. ' ' .. particle.initialSequenceCount",
         "65535 -1"},
        {"a type's flag in the third byte",
         "local t = particle_system.particleTypes[0]; poke(t, 0x20, '00000000'); t.flags.do_not_draw_in_third_person = "
         "true; return bytes(t, 0x20, 4)",
         "00000200"},
        {"a particle's scales, the second set kept",
         "local p = effect.events[0].particles[0]; poke(p, 0xE0, '0000000055000000'); p.aScalesValues.tint = true; "
         "return bytes(p, 0xE0, 8)",
         "0008000055000000"},
        {"composites are not assigned",
         "return assigned(effect.events[0], {'parts', 'particles'}) .. '; ' .. "
         "assigned(point_physics, {'flags'})",
         "Invalid operation, Invalid operation; Invalid operation"},
        {"a density is", "point_physics.density = 2.5; return bytes(point_physics, 0x20, 4)", "00002040"},
        {"physics constants at three levels",
         "local t = particle_system.particleTypes[0]; return #particle_system.physicsConstants .. #t.physicsConstants "
         ".. "
         "#t.particleStates[1].physicsConstants",
         "312"},
        {"Flags is not flags", "return effect.Flags", "error: Unknown field Flags"},
        {"the effect's flags",
         "effect.flags.disabled_in_anniversary_by_blood_setting = true; return bytes(effect, 0, 1)", "08"},
        {"a part's flags and scales",
         "local p = effect.events[0].parts[0]; p.flags.make_effect_work = true; p.bScalesValues.type_specific_scale = "
         "true; return bytes(p, 6, 1) .. bytes(p, 0x64, 1)",
         "0420"},
        {"a particle's own flags and the particle tag's",
         "local p = effect.events[0].particles[0]; p.flags.across_the_long_hue_path = true; "
         "particle.flags.random_vertical_"
         "mirroring = true; return bytes(p, 0x64, 1) .. bytes(particle, 1, 1)",
         "1008"},
        {"point physics flags", "point_physics.flags.no_gravity = true; return bytes(point_physics, 0, 1)", "20"},
        {"the particle's two map flag sets",
         "particle.mapFlags.unfiltered = true; return tostring(particle.secondaryMapFlags.unfiltered) .. ' ' .. "
         "bytes(particle, 0xDE, 1)",
         "false 01"},
        {"the particle shader flags",
         "particle.shaderFlags.dont_overdraw_fp_weapon = true; return bytes(particle, 0xD8, "
         "1)",
         "04"},
        {"the angular bounds of an EffectPart, an EffectParticle and a ParticleSystemTypeParticleState are lenient, "
         "their other float bounds strict",
         "local e = effect.events[0]; return bounds(e.parts[0], {{'velocityBounds', 0x40}, {'angularVelocityBounds', "
         "0x4C}, {'radiusModifierBounds', 0x54}}) .. ', ' .. bounds(e.particles[0], {{'distributionRadius', 0x70}, "
         "{'velocity', 0x84}, {'angularVelocity', 0x90}, {'radius', 0xA0}}) .. ', ' .. "
         "bounds(particle_system.particleTypes[0].particleStates[0], {{'durationBounds', 0x20}, "
         "{'transitionTimeBounds', 0x28}, {'scale', 0x48}, {'animationRate', 0x50}, {'rotationRate', 0x58}})",
         "strict lenient strict, strict strict lenient strict, strict strict strict strict lenient"},
        {"the bounds of a Particle and of ParticleSystemTypeStates are strict",
         "return bounds(particle, {{'lifespan', 0x38}, {'radiusAnimation', 0x74}, {'animationRate', 0x80}}) .. ', ' "
         ".. bounds(particle_system.particleTypes[0].states[0], {{'durationBounds', 0x20}, "
         "{'transitionTimeBounds', 0x28}})",
         "strict strict strict, strict strict"},
    });
}

// Two kinds of result have to be told apart. The bounds of a contrail come as a table of two
// numbers that is a copy, so changing it has no effect on the tag until it is assigned. Flags and
// colours come as proxies that write through at once, and for that reason an assignment to the key
// itself is refused. The contrail's two map flag sets have the same bit names but lie at 0xB2 and
// 0xE2, so a bit set in one must not appear in the other.
TEST_F(TagFields, ContrailsLightsAndLensFlares) {
    // The scale flag case pokes AA AA 55 00: the first two bytes belong to the other flag set and
    // must not move, and texture_animation_v is bit 1 of the second scale byte, so the last two
    // become 55 02. In the lens flare 0x40 and the sun bit, 0x01, give 41. The stores of the
    // contrail show {3, 4} as 00004040 and 00008040, and "78" is the sequence count 7 followed by
    // the unknownInt 8. The key radiusModifer has to be written exactly as it stands here.
    expect_cases({
        {"a contrail's scale flag in its second byte",
         "poke(contrail, 0, 'AAAA5500'); contrail.scaleFlags.texture_animation_v = true; return bytes(contrail, 0, 4)",
         "AAAA5502"},
        {"signed and unsigned sequence fields and an unsigned word",
         "poke(contrail, 0x40, 'FFFFFFFF'); poke(contrail, 0xA8, 'FFFFFFFF'); return contrail.sequenceCount .. ' ' .. "
         "contrail.firstSequenceIndex .. ' ' .. contrail.unknownInt",
         "-1 65535 4294967295"},
        {"a bounds table is a copy",
         "poke(contrail, 8, '0000803F00000040'); local v = contrail.pointVelocity; v[1] = 9; return v[1] .. ' ' .. "
         "contrail.pointVelocity[1] .. ' ' .. contrail.pointVelocity[2]",
         "9 1.0 2.0"},
        {"two map flag sets over their own bytes",
         "poke(contrail, 0xB2, '00'); poke(contrail, 0xE2, '00'); contrail.mapFlags.unfiltered = true; return "
         "tostring(contrail.secondaryMapFlags.unfiltered) .. ' ' .. bytes(contrail, 0xB2, 1)",
         "false 01"},
        {"a light volume frame's colour is not assigned",
         "local f = light_volume.frames[0]; local ok, e = pcall(function() f.tintColorHither = {1, 1, 1, 1} end); "
         "f.tintColorHither.red = 0.5; return message(e) .. ' ' .. bytes(f, 0x6C, 4)",
         "Invalid operation 0000003F"},
        {"a point state's duration", "local s = contrail.pointStates[0]; s.duration = {0.5, 2}; return bytes(s, 0, 8)",
         "0000003F00000040"},
        {"a number for it", "contrail.pointStates[0].duration = 3", "error: Expected table"},
        {"its transition duration", "contrail.pointStates[0].transitionDuration = 3", "error: Expected table"},
        {"sun on a lens flare whose byte holds 0x40",
         "poke(lens_flare, 0x30, '40'); lens_flare.flags.sun = true; return bytes(lens_flare, 0x30, 1)", "41"},
        {"the contrail's refusals",
         "return assigned(contrail, {'flags', 'scaleFlags', 'bitmap', 'shaderFlags', 'mapFlags', 'secondaryBitmap', "
         "'secondaryMapFlags', 'rotationAnimationCenter', 'pointStates'})",
         "Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid "
         "operation, Invalid operation, Invalid operation, Invalid operation"},
        {"its other keys are stored",
         "contrail.pointVelocity = {3, 4}; contrail.sequenceCount = 7; contrail.unknownInt = 8; contrail.renderType = "
         "'contrail_render_type_media_mapped'; return bytes(contrail, 8, 8) .. ' ' .. contrail.sequenceCount .. "
         "contrail.unknownInt .. ' ' .. contrail.renderType",
         "0000404000008040 78 contrail_render_type_media_mapped"},
        {"the light's refusals",
         "return assigned(light, {'flags', 'interpolationFlags', 'colorLowerBound', 'colorUpperBound', "
         "'primaryCubeMap', 'secondaryCubeMap', 'lensFlare', 'color'})",
         "Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid "
         "operation, Invalid operation, Invalid operation"},
        {"the radius modifier as float bounds",
         "light.radiusModifer = {1, 2}; local ok, e = pcall(function() light.radiusModifer = 1 end); return "
         "bytes(light, "
         "8, 8) .. ' ' .. message(e)",
         "0000803F00000040 Expected table"},
        {"a light's flags and colour interpolation",
         "light.flags.dont_fade_active_camouflage = true; light.interpolationFlags.more_colors = true; return "
         "bytes(light, 0, 1) .. bytes(light, 0x34, 1)",
         "2002"},
        {"a point state's scale flags",
         "local s = contrail.pointStates[0]; s.scaleFlags.color = true; return bytes(s, 0x64, 1)", "20"},
        {"a light volume's flags", "light_volume.flags.more_colors = true; return bytes(light_volume, 0x22, 1)", "02"},
        {"a reflection's two flag sets",
         "local r = lens_flare.reflections[0]; r.flags.occluded_by_solid_objects = true; r.moreFlags.more_colors = "
         "true; "
         "return bytes(r, 0, 1) .. bytes(r, 0x70, 1)",
         "0802"},
        {"Contrail pointVelocity, Light radiusModifer and ContrailPointState duration and transitionDuration are "
         "strict bounds",
         "return bounds(contrail, {{'pointVelocity', 0x08}}) .. ' ' .. bounds(light, {{'radiusModifer', 0x08}}) .. ' ' "
         ".. bounds(contrail.pointStates[0], {{'duration', 0}, {'transitionDuration', 0x08}})",
         "strict strict strict strict"},
    });
}

// Among the five bounds of a weather particle type rotationRate alone is lenient, so {nil, 2}
// keeps its lower bound, while {1} into the animation rate beside it stores 1 and raises an error.
// A number assigned to rotationRate fails with "Invalid value type", the mark of the lenient kind.
// The weather tag itself takes no value: it has a flag set and a block, and changes go through
// their proxies.
TEST_F(TagFields, SkiesWeatherAndDetailObjects) {
    // A sprite count is one unsigned byte, so 256 wraps to 0, which means none, and -1 to 255. The
    // flag byte at 0x21 lies between two other fields: 11 00 22 33 becomes 11 08 22 33, with bit 3
    // set and the neighbours kept. The lights block starts at 0xC4 with its count, and its element
    // pointer follows at 0xC8, which is what the comparison with word() uses. The marker name
    // begins at 0x10 of a light, so its last letter is at 0x10 + 30.
    expect_cases({
        {"256 sprites are none",
         "local t = detail_objects.types[0]; t.spriteCount = 256; local a = t.spriteCount; "
         "t.spriteCount = -1; return a .. ' ' .. t.spriteCount",
         "0 255"},
        {"a type's flag between its bytes",
         "local t = detail_objects.types[0]; poke(t, 0x20, '11002233'); t.flags.more_colors = true; return bytes(t, "
         "0x20, "
         "4)",
         "11082233"},
        {"a signed animation index", "local a = sky.animations[0]; a.animationIndex = 65535; return a.animationIndex",
         "-1"},
        {"the rotation rate reads as two numbers",
         "local p = rain.particleTypes[0]; poke(p, 0x10C, '0000003F0000A03F'); local r = p.rotationRate; return r[1] "
         ".. "
         "' ' .. r[2]",
         "0.5 1.25"},
        {"and keeps a nil bound, unlike the animation rate",
         "local p = rain.particleTypes[0]; p.rotationRate = {nil, 2}; local ok, e = pcall(function() p.animationRate = "
         "{1} end); local ok2, e2 = pcall(function() p.rotationRate = 5 end); return bytes(p, 0x10C, 8) .. ' ' .. "
         "tostring(e:find('number expected, got nil') ~= nil) .. ' ' .. message(e2)",
         "0000003F00000040 true Invalid value type"},
        {"a collection type outside the enumeration",
         "local t = {} for v = 0, 2 do poke(detail_objects, 0, string.format('%02X00', v)) t[#t + 1] = "
         "detail_objects.collectionType end return table.concat(t, ' ')",
         "detail_object_collection_type_screen_facing detail_object_collection_type_viewer_facing unknown"},
        {"the lights of a sky",
         "local l = sky.lights; return #l .. ' ' .. tostring(address(l[0]) == word(sky, 0xC8)) .. ' ' .. "
         "(address(l[0].flags) - address(l[0])) .. ' ' .. (address(l[1]) - address(l[0]))",
         "2 true 76 116"},
        {"a light's marker name of 31 characters",
         "local l = sky.lights[0]; l.lensFlareMarkerName = string.rep('l', 31); return bytes(l, 0x10 + 30, 2)", "6C00"},
        {"32 keep it",
         "local l = sky.lights[0]; local ok, e = pcall(function() l.lensFlareMarkerName = string.rep('x', 32) end); "
         "return message(e) .. ' ' .. l.lensFlareMarkerName:sub(1, 1)",
         "String too long l"},
        {"nothing of a weather system is assigned", "return assigned(rain, {'flags', 'particleTypes'})",
         "Invalid operation, Invalid operation"},
        {"but its flags are", "rain.flags.unused = true; return bytes(rain, 0, 1)", "01"},
        {"a particle type's refusals",
         "return assigned(rain.particleTypes[0], {'flags', 'physics', 'colorLowerBound', 'colorUpperBound', "
         "'spriteBitmap', 'shaderFlags', 'mapFlags', 'bitmap', 'flags_1', 'rotationAnimationCenter'})",
         "Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid "
         "operation, Invalid operation, Invalid operation, Invalid operation, Invalid operation"},
        {"and its stores",
         "local p = rain.particleTypes[0]; p.name = 'snow'; p.notBroken = -1; p.renderMode = "
         "'particle_orientation_screen_facing'; return p.name:sub(1, 4) .. ' ' .. p.notBroken .. ' ' .. p.renderMode",
         "snow 4294967295 particle_orientation_screen_facing"},
        {"a particle type's flags",
         "local p = rain.particleTypes[0]; p.flags.random_rotation = true; p.flags_1.unfiltered "
         "= true; return bytes(p, 0x20, 1) .. bytes(p, 0x206, 1)",
         "0401"},
        {"a sky light's flags", "local l = sky.lights[1]; l.flags.affects_interiors = true; return bytes(l, 0x4C, 1)",
         "02"},
        {"every bounds of a WeatherParticleSystemParticleType is strict but rotationRate",
         "return bounds(rain.particleTypes[0], {{'particleCount', 0xA4}, {'accelerationMagnitude', 0xCC}, "
         "{'particleRadius', 0xFC}, {'animationRate', 0x104}, {'rotationRate', 0x10C}})",
         "strict strict strict strict lenient"},
    });
}

// Fixed text fields are handed to Lua with all their 32 bytes, the closing zero and whatever
// follows it included. That is why the cases cut a result with sub() before comparing it, and why
// a script that wants only the text has to stop at the first zero. A store takes up to 31
// characters and refuses 32 without changing the field. A dependency refuses to be replaced as a
// whole, but its class can be set by name through the proxy.
TEST_F(TagFields, InterfaceTags) {
    // The font's flags are a plain signed number and not a flag set: 2147483648 is 0x80000000,
    // stored as 00 00 00 80 and read back as -2147483648. In the widget force_handle_mouse is bit
    // 7 of the second byte, so only that byte becomes 80. The bitmap data bit environment is bit 1
    // of the second byte, 00 02. The dependency's class 'font' is stored as 74 6E 6F 66, the four
    // letters from last to first, since the code is a little-endian word.
    expect_cases({
        {"a font's flags are a signed word", "font.flags = 2147483648; return bytes(font, 0, 4) .. ' ' .. font.flags",
         "00000080 -2147483648"},
        {"a character unsigned, its width signed",
         "local c = font.characters[0]; c.character = -1; c.characterWidth = -1; return bytes(c, 0, 4) .. ' ' .. "
         "c.character .. ' ' .. c.characterWidth",
         "FFFFFFFF 65535 -1"},
        {"force_handle_mouse is bit 7 of the widget's second flag byte",
         "poke(widget, 0x2C, '00000000'); widget.flags.force_handle_mouse = true; return bytes(widget, 0x2C, 4)",
         "00800000"},
        {"try_to_branch_on_failure is bit 3 of an event handler's second byte",
         "local h = widget.eventHandlers[0]; h.flags.try_to_branch_on_failure = true; return bytes(h, 0, 2)", "0008"},
        {"a replace function in place",
         "local r = widget.searchAndReplaceFunctions[1]; local t = {} for v = 0, 4 do poke(r, 0x20, "
         "string.format('%02X00', "
         "v)) t[#t + 1] = r.replaceFunction end return table.concat(t, ' ')",
         "u_i_replace_function_null u_i_replace_function_widget_s_controller u_i_replace_function_build_number "
         "u_i_replace_function_pid unknown"},
        {"written as text",
         "local r = widget.searchAndReplaceFunctions[1]; r.replaceFunction = 'u_i_replace_function_pid'; "
         "r.searchString "
         "= 'pid'; return bytes(r, 0x20, 2) .. ' ' .. r.searchString:sub(1, 3)",
         "0300 pid"},
        {"a device type in place",
         "local t = {} for v = 0, 3 do poke(input_device, 0, string.format('%02X00', v)) t[#t + 1] = "
         "input_device.deviceType end return table.concat(t, ' ')",
         "input_device_defaults_device_type_mouse_and_keyboard "
         "input_device_defaults_device_type_joysticks_gamepads_etc "
         "input_device_defaults_device_type_full_profile_definition unknown"},
        {"names of 31 characters, and 32 refused",
         "local out = {} for _, f in ipairs{{scenario_descriptions.multiplayerScenarios[0], "
         "'scenarioTagDirectoryPath', 0x20}, {color_table.colors[0], 'name', 0}, {sprites.bitmapGroupSequence[0], "
         "'name', 0}, {widget.conditionalWidgets[0], 'name', 0x10}} do f[1][f[2]] = string.rep('t', 31) local ok, e = "
         "pcall(function() f[1][f[2]] = string.rep('u', 32) end) out[#out + 1] = bytes(f[1], f[3] + 30, 2) .. "
         "message(e) end return table.concat(out, ' ')",
         "7400String too long 7400String too long 7400String too long 7400String too long"},
        {"a keyboard's font is not assigned, its dependency proxy is written",
         "local ok, e = pcall(function() keyboard.displayFont = 1 end); keyboard.displayFont.class = 'font'; return "
         "message(e) .. ' ' .. keyboard.displayFont.class .. ' ' .. bytes(keyboard, 0, 4)",
         "Invalid operation font 746E6F66"},
        {"nothing of a keyboard is assigned",
         "return assigned(keyboard, {'displayFont', 'backgroundBitmap', 'specialKeyLabelsStringList', 'virtualKeys'})",
         "Invalid operation, Invalid operation, Invalid operation, Invalid operation"},
        {"a search string reads as all 32 bytes",
         "local r = widget.searchAndReplaceFunctions[2]; r.searchString = 'ab'; local s = r.searchString; return #s .. "
         "' ' .. tostring(s:sub(3, 3) == '\\0')",
         "32 true"},
        {"the widget's other flag sets",
         "widget.flags_1.password = true; widget.flags_2.list_single_preview_no_scroll = true; return bytes(widget, "
         "0x11E, 1) .. bytes(widget, 0x150, 1)",
         "0208"},
        {"a conditional widget's flag",
         "local c = widget.conditionalWidgets[0]; c.flags.load_if_event_handler_function_"
         "fails = true; return bytes(c, 0x30, 1)",
         "01"},
        {"the input device's flag", "input_device.flags.unused = true; return bytes(input_device, 2, 1)", "01"},
        {"a bitmap's flags", "bitmap.flags.half_hud_scale = true; return bytes(bitmap, 6, 1)", "10"},
        {"a bitmap data's flags over two bytes",
         "local d = bitmap.bitmapData[0]; d.flags.environment = true; return bytes(d, 0xE, 2)", "0002"},
        {"the composites of a colour table's colour",
         "return assigned(color_table.colors[0], {'color'}) .. ' ' .. assigned(sprites.bitmapGroupSequence[0], "
         "{'sprites'})",
         "Invalid operation Invalid operation"},
    });
}

// Weapon, vehicle and biped answer for keys of several layers, and layers can use the same bit
// name. A vehicle has an unused bit in unitFlags at 0x17C and another in vehicleFlags at 0x2F0,
// and setting both must touch each word once. Names are matched letter for letter: one weapon flag
// is known only as it is spelt in the first half of its case, and roun and roundss are no rounds.
// A block element answers its own keys, not those of the tag that holds it.
TEST_F(TagFields, ObjectsUnitsAndItems) {
    // The object flag case pokes BF, which is 1011 1111 with only bit 6 clear, so setting that bit
    // gives FF. A seat's pitch range is lenient: {1, 2} then {7.5} leaves 7.5 and 2, {nil, 5}
    // leaves 7.5 and 5, and an empty table changes neither. The resource index 70000 is stored as
    // 4464, or 70 11, behind the type 01 00. For colour changes 0900 has no text and reads as
    // "unknown", and the refused text afterwards leaves that 0900 in place.
    expect_cases({
        {"a resource type in place",
         "local r = rifle.predictedResources[0]; local t = {} for v = 0, 2 do poke(r, 0, string.format('%02X00', v)) "
         "t[#t "
         "+ 1] = r.type end return table.concat(t, ' ')",
         "predicted_resource_type_bitmap predicted_resource_type_sound unknown"},
        {"its handle is read only", "rifle.predictedResources[0].tag = 1", "error: Invalid operation"},
        {"its index unsigned, its type set by text",
         "local r = rifle.predictedResources[1]; poke(r, 2, 'FFFF'); local i = r.resourceIndex; r.type = "
         "'predicted_resource_type_sound'; r.resourceIndex = 70000; return i .. ' ' .. bytes(r, 0, 4)",
         "65535 01007011"},
        {"a magazine's rounds are signed 16 bits",
         "local m = rifle.magazines[0]; poke(m, 6, 'FFFF'); local a = m.roundsTotalInitial; m.roundsTotalInitial = "
         "65536; return a .. ' ' .. m.roundsTotalInitial",
         "-1 0"},
        {"an object flag in the first byte",
         "poke(rifle, 2, 'BF'); rifle.flags.does_not_have_anniversary_geometry = true; return bytes(rifle, 2, 2)",
         "FF00"},
        {"a bit name letter for letter",
         "rifle.weaponFlags.obsolete_does_not_depower_active_camo_in_multilplayer = true; local ok, e = "
         "pcall(function() "
         "return rifle.weaponFlags.obsolete_does_not_depower_active_camo_in_multiplayer end); return bytes(rifle, "
         "0x309, "
         "1) .. ' ' .. message(e)",
         "20 Unknown field obsolete_does_not_depower_active_camo_in_multiplayer"},
        {"a unit's integrated light bit",
         "hog.unitFlags.integrated_light_cntrls_weapon = true; return bytes(hog, 0x17E, 1)", "80"},
        {"two sets, each with its own unused",
         "poke(hog, 0x17C, '00000000'); poke(hog, 0x2F0, '00000000'); hog.vehicleFlags.unused = true; "
         "hog.unitFlags.unused "
         "= true; return bytes(hog, 0x17C, 4) .. ' ' .. bytes(hog, 0x2F0, 4)",
         "20000000 00000100"},
        {"a magazine object's rounds and near misses",
         "local o = rifle.magazines[0].magazineObjects[0]; o.rounds = 3; local t = {o.rounds} for _, k in "
         "ipairs{'roun', 'roundss'} do local ok, e = pcall(function() return o[k] end) t[#t + 1] = message(e) end "
         "return table.concat(t, ', ')",
         "3, Unknown field roun, Unknown field roundss"},
        {"a seat's pitch range keeps a nil bound",
         "local s = hog.seats[0]; s.pitchRange = {1, 2}; s.pitchRange = {7.5}; local a = bytes(s, 0xC8, 8); "
         "s.pitchRange "
         "= {nil, 5}; local b = bytes(s, 0xC8, 8); s.pitchRange = {}; return a .. ' ' .. b .. ' ' .. bytes(s, 0xC8, 8)",
         "0000F04000000040 0000F0400000A040 0000F0400000A040"},
        {"and needs a table", "hog.seats[0].pitchRange = 7.5", "error: Invalid value type"},
        {"reads as two numbers", "local r = hog.seats[0].pitchRange; return r[1] .. ' ' .. r[2]", "7.5 5.0"},
        {"a seat's marker name of 31 characters",
         "local s = hog.seats[0]; s.markerName = string.rep('s', 31); return bytes(s, 0x24 + 30, 2)", "7300"},
        {"32 keep it",
         "local s = hog.seats[0]; local ok, e = pcall(function() s.markerName = string.rep('x', 32) end); return "
         "message(e) .. ' ' .. s.markerName:sub(1, 1)",
         "String too long s"},
        {"a seat's text message index",
         "local s = hog.seats[0]; s.hudTextMessageIndex = -1; return s.hudTextMessageIndex", "65535"},
        {"an element does not know its holder's keys", "return rifle.magazines[0].magazines",
         "error: Unknown field magazines"},
        {"colour changes by text",
         "local c = rifle.changeColors[0]; c.darkenBy = 'function_scale_by_c_out'; poke(c, 2, '0900'); return bytes(c, "
         "0, "
         "2) .. ' ' .. c.darkenBy .. ' ' .. c.scaleBy",
         "0700 function_scale_by_c_out unknown"},
        {"a text of no value",
         "local c = rifle.changeColors[0]; local ok, e = pcall(function() c.scaleBy = 'c_out' end); "
         "return message(e) .. ' ' .. bytes(c, 2, 2)",
         "Unknown value for FunctionScaleBy enum 0900"},
        {"and their refusals",
         "return assigned(rifle.changeColors[0], {'flags', 'colorLowerBound', 'colorUpperBound', 'permutations'})",
         "Invalid operation, Invalid operation, Invalid operation, Invalid operation"},
        {"their interpolation flags",
         "local c = rifle.changeColors[0]; poke(c, 4, '03'); c.flags.more_colors = false; "
         "return bytes(c, 4, 1) .. tostring(c.flags.blend_in_hsv)",
         "01true"},
        {"the flag sets of a biped and a unit seat",
         "cyborg.bipedFlags.unit_uses_old_ntsc_player_physics = true; hog.seats[1].flags.allow_ai_noncombatants = "
         "true; "
         "return bytes(cyborg, 0x2F5, 1) .. bytes(hog.seats[1], 1, 1)",
         "1004"},
        {"an item collection's permutations",
         "return #item_collection.permutations .. ' ' .. "
         "(address(item_collection.permutations) - address(item_collection))",
         "2 0"},
        {"an actor variant's flags and colour changes",
         "actor_variant.flags.prefer_passenger_seat = true; return bytes(actor_variant, 0, 1) .. ' ' .. "
         "#actor_variant.changeColors",
         "80 1"},
        {"a weapon's magazine flags",
         "local m = rifle.magazines[0]; m.flags.every_round_must_be_chambered = true; return "
         "bytes(m, 0, 1)",
         "02"},
        {"a trigger's flags",
         "local t = rifle.triggers[1]; t.flags.use_original_unit_adjust_projectile_ray = true; "
         "return bytes(t, 1, 1)",
         "40"},
    });
}

// The fifteen keys of the globals tag tested here are blocks and refuse an assignment, while _data
// goes through the setter without an error and without effect. An integer field takes a Lua number
// only if it is a whole one, so 3.5 is refused, not rounded. A whole number outside the 32-bit
// range of the field is not refused but wrapped. The rasterizer keys keep their underscore in
// front of a digit, as in default_2d and test_0.
TEST_F(TagFields, GlobalsAndPhysics) {
    // The three velocity scale cases follow one another: {0.5} stores the lower bound and fails,
    // {0.5, 2} stores both as 0000003F and 00000040, and the number 7 is turned away before
    // anything is stored, so the same eight bytes come back. In the playlist case 4294967295 reads
    // as -1 and 2147483648 as -2147483648, the same bits taken as signed. The centre of mass
    // refuses a table, but its z is written through the proxy at 0x14, where 3.0 is 00004040.
    expect_cases({
        {"a table of one into float bounds",
         "local p = globals.materials[0].particleEffects[0]; local ok, e = pcall(function() p.velocityScale = {0.5} "
         "end); "
         "return tostring(e:find('number expected, got nil') ~= nil) .. ' ' .. bytes(p, 0x18, 4)",
         "true 0000003F"},
        {"a table of two",
         "local p = globals.materials[0].particleEffects[0]; p.velocityScale = {0.5, 2}; return "
         "bytes(p, 0x18, 8)",
         "0000003F00000040"},
        {"a number stores nothing",
         "local p = globals.materials[0].particleEffects[0]; local ok, e = pcall(function() p.velocityScale = 7 end); "
         "return message(e) .. ' ' .. bytes(p, 0x18, 8)",
         "Expected table 0000003F00000040"},
        {"fractions kept",
         "local f = globals.fallingDamage[0]; f.harmfulFallingDistance = {1.25, 2.75}; local d = "
         "f.harmfulFallingDistance; return d[1] .. ' ' .. d[2]",
         "1.25 2.75"},
        {"every key of the globals is a block",
         "return assigned(globals, {'sounds', 'camera', 'playerControl', 'difficulty', 'grenades', 'rasterizerData', "
         "'interfaceBitmaps', 'weaponList', 'cheatPowerups', 'multiplayerInformation', 'playerInformation', "
         "'firstPersonInterface', 'fallingDamage', 'materials', 'playlistMembers'})",
         "Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid "
         "operation, Invalid operation, Invalid operation, Invalid operation, Invalid operation, Invalid operation, "
         "Invalid operation, Invalid operation, Invalid operation, Invalid operation"},
        {"_data is accepted", "getmetatable(globals).__newindex(globals, '_data', 3); return type(globals._data)",
         "userdata"},
        {"rasterizer keys with their underscores",
         "local r = globals.rasterizerData[0]; return type(r.default_2d) .. type(r.default_3d) .. "
         "type(r.distanceAttenuation_2d) .. type(r.test_0) .. type(r.test_3)",
         "tabletabletabletabletable"},
        {"the rasterizer data's flag",
         "local r = globals.rasterizerData[0]; r.flags.tint_edge_density = true; return "
         "bytes(r, 0x170, 1)",
         "01"},
        {"a mass point's name of 31 characters",
         "local p = physics.poweredMassPoints[0]; p.name = string.rep('p', 31); return bytes(p, 30, 2)", "7000"},
        {"32 keep it",
         "local p = physics.poweredMassPoints[0]; local ok, e = pcall(function() p.name = string.rep('x', 32) end); "
         "return "
         "message(e) .. ' ' .. p.name:sub(1, 1)",
         "String too long p"},
        {"a rating is an integer",
         "local m = globals.playlistMembers[0]; local ok, e = pcall(function() m.rating = 3.5 end); "
         "m.minimumExperience = "
         "4294967295; m.rating = 2147483648; return tostring(e:find('number has no integer representation') ~= nil) .. "
         "' "
         "' .. m.minimumExperience .. ' ' .. m.rating",
         "true -1 -2147483648"},
        {"the centre of mass is not assigned",
         "local ok, e = pcall(function() physics.centerOfMass = {1, 2, 3} end); physics.centerOfMass.z = 3; return "
         "message(e) .. ' ' .. bytes(physics, 0x14, 4)",
         "Invalid operation 00004040"},
        {"a powered mass point's flags",
         "local p = physics.poweredMassPoints[0]; p.flags.antigrav = true; return "
         "bytes(p, 0x20, 1)",
         "40"},
        {"a particle effect's flags",
         "local p = globals.materials[0].particleEffects[0]; p.flags.more_colors = true; "
         "return bytes(p, 0x10, 1)",
         "02"},
        {"the six bounds of GlobalsFallingDamage, GlobalsBreakableSurfaceParticleEffect and GlobalsPlayerInformation "
         "are strict",
         "return bounds(globals.fallingDamage[0], {{'harmfulFallingDistance', 0x08}, {'harmfulFallingVelocity', "
         "0x90}}) .. ' ' .. bounds(globals.materials[0].particleEffects[0], {{'velocityScale', 0x18}, "
         "{'angularVelocity', 0x24}, {'radius', 0x34}}) .. ' ' .. bounds(globals.playerInformation[0], "
         "{{'firstPersonIdleTime', 0x9C}})",
         "strict strict strict strict strict strict"},
    });
}

// One key name can stand for different types in these two tags. The frame rate of a weapon overlay
// and of a crosshair overlay is a signed 16-bit integer and refuses 30.5, while that of a grenade
// overlay is a float and keeps it. The overlay type bits differ too: show_on_default is bit 3 (08)
// for the weapon and bit 2 (04) for the grenade, which has no reload bit. A screen effect has
// lenient angle bounds and strict radius bounds side by side.
TEST_F(TagFields, WeaponAndGrenadeHudInterfaces) {
    // Strict bounds fail at the first element that is no number, so {1.0} stores 1.0 and then
    // fails, but {nil, 2.0} fails before any store and leaves 0000803F 00000000 as it was. The
    // lenient field takes {nil, 2.0}, keeps 0.5 and accepts an empty table as no change. The
    // crosshair case looks at four bytes, FE FF for the frame rate -2 and 05 00 for the sequence
    // index behind it. A weapon overlay's 70000 reads as 70000 - 65536 = 4464.
    expect_cases({
        {"angle bounds read as numbers",
         "local s = weapon_hud.screenEffect[0]; poke(s, 0x44, '0000003F0000E03F'); local b = s.convolutionFovInBounds; "
         "return b[1] .. ' ' .. b[2]",
         "0.5 1.75"},
        {"a nil bound kept, an empty table changes nothing",
         "local s = weapon_hud.screenEffect[0]; s.convolutionFovInBounds = {nil, 2.0}; local a = bytes(s, 0x44, 8); "
         "s.convolutionFovInBounds = {}; return a .. ' ' .. bytes(s, 0x44, 8)",
         "0000003F00000040 0000003F00000040"},
        {"a number for them", "weapon_hud.screenEffect[0].convolutionFovInBounds = 3", "error: Invalid value type"},
        {"float bounds beside them",
         "local s = weapon_hud.screenEffect[0]; poke(s, 0x4C, '0000000000000000'); local ok, e = pcall(function() "
         "s.convolutionRadiusOutBounds = {1.0} end); local ok2, e2 = pcall(function() s.convolutionRadiusOutBounds = 3 "
         "end); return tostring(e:find('number expected, got nil') ~= nil) .. ' ' .. bytes(s, 0x4C, 8) .. ' ' .. "
         "message(e2)",
         "true 0000803F00000000 Expected table"},
        {"{nil, 2} into the float bounds stores nothing",
         "local s = weapon_hud.screenEffect[0]; local ok = pcall(function() s.convolutionRadiusOutBounds = {nil, 2.0} "
         "end); return tostring(ok) .. ' ' .. bytes(s, 0x4C, 8)",
         "false 0000803F00000000"},
        {"a weapon overlay's frame rate is an integer, a grenade overlay's a float",
         "local w = weapon_hud.overlayElements[0].overlays[0]; local g = grenade_hud.totalGrenadesOverlays[0]; local "
         "ok, "
         "e = pcall(function() w.frameRate = 30.5 end); g.frameRate = 30.5; w.frameRate = 70000; return "
         "tostring(e:find('number has no integer representation') ~= nil) .. ' ' .. g.frameRate .. ' ' .. w.frameRate",
         "true 30.5 4464"},
        {"so is a crosshair overlay's, with its sequence index behind it",
         "local c = weapon_hud.crosshairs[0].crosshairOverlays[0]; c.frameRate = -2; c.sequenceIndex = 5; return "
         "bytes(c, 0x44, 4) .. ' ' .. c.frameRate",
         "FEFF0500 -2"},
        {"show_on_default by overlay",
         "local w = weapon_hud.overlayElements[0].overlays[0]; local g = grenade_hud.totalGrenadesOverlays[0]; "
         "w.type.show_on_default = true; g.type.show_on_default = true; local ok, e = pcall(function() return "
         "g.type.show_on_reload_overheating end); return bytes(w, 0x4A, 1) .. bytes(g, 0x4A, 1) .. ' ' .. message(e)",
         "0804 Unknown field show_on_reload_overheating"},
        {"a crosshair type in the third byte",
         "poke(weapon_hud, 0x9C, '00000000'); weapon_hud.crosshairTypes.primary_trigger_ready = true; return "
         "bytes(weapon_hud, 0x9C, 4)",
         "00000100"},
        {"the root's flags and its messaging flags",
         "weapon_hud.flags.use_parent_hud_flashing_parameters = true; weapon_hud.moreFlags.override_default_color = "
         "true; grenade_hud.messagingInformationFlags.width_offset_is_absolute_icon_width = true; return "
         "bytes(weapon_hud, 0x10, 1) .. bytes(weapon_hud, 0x149, 1) .. bytes(grenade_hud, 0x1C5, 1)",
         "010204"},
        {"signed digits and an unsigned text index",
         "poke(grenade_hud, 0x138, 'FF'); poke(grenade_hud, 0x1C6, 'FFFF'); return "
         "grenade_hud.totalGrenadesNumbersMaximumNumberOfDigits .. ' ' .. grenade_hud.messagingInformationTextIndex",
         "-1 65535"},
        {"the mask flags twice over",
         "local s = weapon_hud.screenEffect[0]; s.maskFlags.only_when_zoomed = true; "
         "s.convolutionFlags.only_when_zoomed "
         "= true; s.evenMoreFlags.masked = true; s.desaturationFlags.additive = true; return bytes(s, 4, 1) .. "
         "bytes(s, "
         "0x40, 1) .. bytes(s, 0x6C, 1) .. bytes(s, 0x8C, 1)",
         "01010404"},
        {"a crosshair overlay's flags",
         "local c = weapon_hud.crosshairs[0].crosshairOverlays[0]; "
         "c.flags.dont_show_when_zoomed = true; return bytes(c, 0x48, 1)",
         "40"},
        {"a grenade sound's latches",
         "local s = grenade_hud.totalGrenadesWarningSounds[0]; "
         "s.latchedTo.throw_on_no_grenades = true; return bytes(s, 0x10, 1)",
         "04"},
        {"frameRate: a signed word in WeaponHUDInterfaceOverlay and WeaponHUDInterfaceCrosshairOverlay, a float in "
         "GrenadeHUDInterfaceOverlay",
         "return reads(weapon_hud.overlayElements[0].overlays[0], {{'frameRate', 0x44, 'FFFF'}}) .. ' ' .. "
         "reads(weapon_hud.crosshairs[0].crosshairOverlays[0], {{'frameRate', 0x44, 'FFFF'}}) .. ' ' .. "
         "reads(grenade_hud.totalGrenadesOverlays[0], {{'frameRate', 0x44, '0000C03F'}})",
         "-1 -1 1.5"},
    });
}

// The two damage tags have the same material keys, but the list starts at 0x200 in a damage effect
// and at 0x160 in a continuous one. The last key, hunterShield, is 32 floats after the first, so
// it lies at 0x280 and 0x1E0. The damage bounds are uneven: damageLowerBound is a single float,
// while damageUpperBound is a pair with strict rules, starting four bytes after it. Keys are
// compared whole and with their case, so Ice and ices are unknown.
TEST_F(TagFields, DamageAntennasFlagsAndLightning) {
    // The upper bound case pokes three floats from 0x1D0 on, and they read as the lower bound 1.0
    // and the pair 2.0 and 3.0. The position bounds of a lightning marker are a vector, and its k
    // is the third float, so the vector begins at 0x74 and k is at 0x7C. In the interpolation case
    // the byte 03 loses only bit 1 when more_colors is cleared, and blend_in_hsv, bit 0, is still
    // true. A signed height of 40000 reads as -25536.
    expect_cases({
        {"the same material key at two offsets",
         "damage.dirt = 1; continuous_damage.dirt = 2; return bytes(damage, 0x200, 4) .. ' ' .. "
         "bytes(continuous_damage, "
         "0x160, 4)",
         "0000803F 00000040"},
        {"a material key matched exactly",
         "local t = {} for _, k in ipairs{'ice', 'Ice', 'ices'} do local ok, e = pcall(function() return damage[k] "
         "end) "
         "t[#t + 1] = ok and 'read' or message(e) end return table.concat(t, ', ')",
         "read, Unknown field Ice, Unknown field ices"},
        {"the last of them",
         "damage.hunterShield = 3; continuous_damage.hunterShield = 4; return bytes(damage, 0x200 + "
         "32 * 4, 4) .. ' ' .. bytes(continuous_damage, 0x160 + 32 * 4, 4)",
         "00004040 00008040"},
        {"an upper bound as a table, the lower one a number",
         "poke(damage, 0x1D0, '0000803F0000004000004040'); local u = damage.damageUpperBound; return "
         "damage.damageLowerBound .. ' ' .. u[1] .. ' ' .. u[2]",
         "1.0 2.0 3.0"},
        {"a marker's random position bounds are a vector",
         "local m = lightning.markers[0]; m.randomPositionBounds.k = 2; "
         "return bytes(m, 0x7C, 4)",
         "00000040"},
        {"an attached edge shape in place",
         "local t = {} for v = 0, 2 do poke(flag, 8, string.format('%02X00', v)) t[#t + 1] = flag.attachedEdgeShape "
         "end "
         "return table.concat(t, ' ')",
         "flag_attached_edge_shape_flat flag_attached_edge_shape_concave_triangular unknown"},
        {"an unsigned word and a signed width",
         "local s = lightning.shader[0]; poke(s, 0x24, 'FFFFFFFF'); poke(flag, 0xC, 'FFFF'); return s.makeItWork .. ' "
         "' "
         ".. flag.width",
         "4294967295 -1"},
        {"names of 31 characters, and 32 refused",
         "local out = {} for _, f in ipairs{{antenna, 'attachmentMarkerName', 0}, {flag.attachmentPoints[0], "
         "'markerName', 0x14}} do f[1][f[2]] = string.rep('a', 31) local ok, e = pcall(function() f[1][f[2]] = "
         "string.rep('b', 32) end) out[#out + 1] = bytes(f[1], f[3] + 30, 2) .. message(e) end return "
         "table.concat(out, ' ')",
         "6100String too long 6100String too long"},
        {"a signed height",
         "local p = flag.attachmentPoints[0]; p.heightToNextAttachment = 40000; return "
         "p.heightToNextAttachment",
         "-25536"},
        {"composites are not assigned",
         "return assigned(material_effects.effects[0].materials[0], {'effect', 'sound'}) .. '; ' .. assigned(antenna, "
         "{'bitmaps', 'physics', 'vertices'})",
         "Invalid operation, Invalid operation; Invalid operation, Invalid operation, Invalid operation"},
        {"a colour interpolation bit cleared alone",
         "local f = light.interpolationFlags; poke(light, 0x34, '03'); f.more_colors = false; return bytes(light, "
         "0x34, 1) "
         ".. tostring(f.blend_in_hsv)",
         "01true"},
        {"the damage flag sets",
         "damage.flags.do_not_scale_damage_by_distance = true; "
         "damage.damageFlags.allow_any_non_zero_acceleration_value = "
         "true; continuous_damage.damageFlags.skips_shields = true; return bytes(damage, 0xC, 1) .. bytes(damage, "
         "0x1CA, "
         "1) .. bytes(continuous_damage, 0x129, 1)",
         "010202"},
        {"the flag tag's and a marker's flags",
         "flag.flags.unused = true; lightning.markers[1].flags.not_connected_to_next_marker = true; return bytes(flag, "
         "0, 1) .. bytes(lightning.markers[1], 0x20, 1)",
         "0101"},
        {"a lightning shader's flag sets",
         "local s = lightning.shader[0]; s.shaderFlags.sort_bias = true; s.mapFlags.unfiltered = true; return bytes(s, "
         "0x28, 1) .. bytes(s, 0x2E, 1)",
         "0101"},
        {"screen flash and side effect texts",
         "poke(damage, 0x26, '0200'); poke(damage, 0x1C4, '0300'); return damage.priority .. ' ' .. "
         "damage.damageSideEffect",
         "damage_effect_screen_flash_priority_high damage_effect_side_effect_emp"},
        {"a trailing edge shape", "poke(flag, 4, '0400'); return flag.trailingEdgeShape",
         "flag_trailing_edge_shape_trapezoid_short_bottom"},
        {"radius, jitter and damageUpperBound of a DamageEffect and radius and damageUpperBound of a "
         "ContinuousDamageEffect are strict bounds",
         "return bounds(damage, {{'radius', 0}, {'jitter', 0xA8}, {'damageUpperBound', 0x1D4}}) .. ' ' .. "
         "bounds(continuous_damage, {{'radius', 0}, {'damageUpperBound', 0x134}})",
         "strict strict strict strict strict"},
        {"damageLowerBound is a single float in DamageEffect and ContinuousDamageEffect",
         "return reads(damage, {{'damageLowerBound', 0x1D0, '0000C03F'}}) .. ' ' .. reads(continuous_damage, "
         "{{'damageLowerBound', 0x130, '0000C03F'}})",
         "1.5 1.5"},
    });
}

// A block lies in its parent as a count followed by a pointer to the elements, so a block at
// offset n has its pointer at n + 4. The cases compare element addresses with these words in
// memory, which shows that a nested proxy follows the data and no stored copy. A block at offset 0
// has the same address as its parent; the two are told apart by the __len that a block's metatable
// has and an element's has not.
TEST_F(TagFields, ReflexivesOfGlobalsCollisionGeometryAndPhysics) {
    // In this test the collision tag has no modifiers, as the first case shows, so an element of
    // that type has to be provided as a separate record to see which keys it answers.
    put_record("modifier", "ModelCollisionGeometryModifier");
    // For the chain of three blocks the bsps block is at 0x34 of a node, so word(n, 0x38) is the
    // address of the BSP. The surfaces block is at 0x3C of that, its pointer at 0x40, and the
    // second surface is 12 bytes after the first. Leaves are 8 bytes each, since the fourth is 24
    // bytes behind the first. The record's accessor gives nil for _data when it is called
    // directly, but raises an error for the key name.
    expect_cases({
        {"a collision geometry without modifiers", "return shape(collision, collision.modifiers)",
         "0/0 Index out of bounds at 588 by -"},
        {"a block at offset 0 of its parent",
         "local b = collision.nodes[0].bsps[0]; local r = b.bsp3dNodes; return tostring(address(r) == address(b)) .. ' "
         "' "
         ".. r.count .. ' ' .. #r .. ' ' .. tostring(getmetatable(r).__len ~= nil) .. ' ' .. "
         "tostring(getmetatable(b).__len)",
         "true 1 1 true nil"},
        {"four-byte look functions", "return shape(globals.playerControl[0], globals.playerControl[0].lookFunction)",
         "2/2 Index out of bounds at 116 by 4"},
        {"eight-byte leaves",
         "local b = collision.nodes[0].bsps[0]; return (address(b.leaves[3]) - address(b.leaves[0])) "
         ".. ' ' .. shape(b, b.bsp2dReferences)",
         "24 2/2 Index out of bounds at 36 by 8"},
        {"the largest elements",
         "return shape(globals, globals.materials) .. ', ' .. shape(globals, globals.difficulty)",
         "2/2 Index out of bounds at 404 by 884, 2/2 Index out of bounds at 284 by 644"},
        {"three blocks deep, each from the live words of the one before",
         "local n = collision.nodes[0]; local b = n.bsps[0]; local s = b.surfaces[1]; return tostring(address(b) == "
         "word(n, 0x38)) .. ' ' .. tostring(address(s) == word(b, 0x40) + 12)",
         "true true"},
        {"one element type in two blocks",
         "local a, b = globals.sounds[0], globals.multiplayerInformation[0].sounds[0]; return "
         "tostring(getmetatable(a).__index == getmetatable(b).__index) .. ' ' .. tostring(address(a) ~= address(b))",
         "true true"},
        {"a modifier answers no key but _data",
         "local ok, e = pcall(function() return modifier.name end); local ok2, e2 = pcall(function() modifier.name = 1 "
         "end); return message(e) .. ', ' .. message(e2) .. ', ' .. tostring(getmetatable(modifier).__index(modifier, "
         "'_data'))",
         "Unknown field name, Unknown field name, nil"},
        {"the physics tag's blocks", "return shape(physics, physics.poweredMassPoints)",
         "1/1 Index out of bounds at 104 by -"},
        {"an antenna's and a flag's",
         "return shape(antenna, antenna.vertices) .. ', ' .. shape(flag, "
         "flag.attachmentPoints)",
         "1/1 Index out of bounds at 196 by -, 1/1 Index out of bounds at 84 by -"},
    });
}

// An empty block is still a block: the scenario without bipeds or encounters reports the count 0
// and the same kind of offset as a filled one, and its element 0 is out of bounds. One element
// type can stand behind several keys and even in several tags, which the cases show by comparing
// __index functions. The reverse check matters as well: eight keys whose elements are equally laid
// out in the block must not be mixed up, so their accessors are compared pair by pair.
TEST_F(TagFields, ReflexivesOfTheScenario) {
    // "3/3 ... at 1444 by 32 64" means three references, the block at byte 1444, neighbours 32
    // bytes apart and the third 64 bytes from the first. The encounters are checked the same way
    // with 176 and 352. The squads block is at 128 (0x80) of an encounter, so its pointer is the
    // word at 0x84. In the palette case an element answers either name or reference; a key that
    // raises an error adds an empty text, so two known keys would show as "namereference".
    expect_cases({
        {"a scenario without bipeds", "return shape(empty_scenario, empty_scenario.bipeds)",
         "0/0 Index out of bounds at 552 by -"},
        {"three structure BSP references",
         "return shape(scenario, scenario.structureBsps) .. ' ' .. "
         "(address(scenario.structureBsps[2]) - address(scenario.structureBsps[0]))",
         "3/3 Index out of bounds at 1444 by 32 64"},
        {"the smallest and the largest elements",
         "return shape(scenario, scenario.predictedResources) .. ', ' .. shape(scenario, "
         "scenario.bspSwitchTriggerVolumes) "
         ".. ', ' .. shape(scenario, scenario.startingEquipment)",
         "2/2 Index out of bounds at 236 by 8, 2/2 Index out of bounds at 924 by 8, 2/2 Index out of bounds at 912 by "
         "204"},
        {"no block is assigned",
         "return assigned(scenario, {'bipeds', 'encounters', 'structureBsps'}) .. '; ' .. "
         "assigned(scenario_descriptions, {'multiplayerScenarios'})",
         "Invalid operation, Invalid operation, Invalid operation; Invalid operation"},
        {"a block at offset 0", "return shape(scenario_descriptions, scenario_descriptions.multiplayerScenarios)",
         "1/1 Index out of bounds at 0 by -"},
        {"one element type behind several blocks",
         "local a, b = scenario.predictedResources[0], rifle.predictedResources[0]; local c = "
         "bsp.clusters[0].predictedResources[0]; return tostring(getmetatable(a).__index == getmetatable(b).__index "
         "and "
         "getmetatable(b).__index == getmetatable(c).__index)",
         "true"},
        {"palettes answer name or reference",
         "local t = {} for _, k in ipairs{'sceneryPalette', 'bipedPalette', 'decalPalette', "
         "'detailObjectCollectionPalette'} do local e = scenario[k][0] t[#t + 1] = (pcall(function() return e.name "
         "end) and 'name' or '') .. (pcall(function() return e.reference end) and 'reference' or '') end return "
         "table.concat(t, ' ')",
         "name name reference reference"},
        {"a scenario without encounters", "return shape(empty_scenario, empty_scenario.encounters)",
         "0/0 Index out of bounds at 1068 by -"},
        {"three encounters",
         "return shape(scenario, scenario.encounters) .. ' ' .. (address(scenario.encounters[2]) - "
         "address(scenario.encounters[0]))",
         "3/3 Index out of bounds at 1068 by 176 352"},
        {"squads, and their move positions",
         "local e = scenario.encounters[0]; local s = e.squads; return shape(e, s) .. ' ' .. tostring(address(s[0]) == "
         "word(e, 0x84)) .. ' ' .. (address(s[0].movePositions) - address(s[0]))",
         "2/2 Index out of bounds at 128 by 232 true 196"},
        {"starting locations of an encounter and of the scenario",
         "local a, b = scenario.playerStartingLocations, scenario.encounters[0].playerStartingLocations; return "
         "shape(scenario, a) .. ', ' .. shape(scenario.encounters[0], b) .. ' ' .. tostring(getmetatable(a[1]).__index "
         "== getmetatable(b[1]).__index)",
         "2/2 Index out of bounds at 852 by 52, 2/2 Index out of bounds at 164 by 52 true"},
        {"equal strides, their own element types",
         "local t = {} for _, k in ipairs{'aiScriptReferences', 'aiRecordingReferences', 'references', 'scripts', "
         "'globals', 'cutsceneFlags', 'commandLists', 'cutsceneTitles'} do t[#t + 1] = "
         "getmetatable(scenario[k][0]).__index "
         "end local distinct = true for i = 1, #t do for j = i + 1, #t do distinct = distinct and t[i] ~= t[j] end end "
         "return tostring(distinct)",
         "true"},
        {"the actor palette", "return shape(scenario, scenario.actorPalette)", "2/2 Index out of bounds at 1056 by 16"},
    });
}

// Element sizes in this tag go from one byte to 256, and the stride has to be right for both ends:
// a wrong one would still give the correct first element and only go astray from the second on.
// Surface indices of a cluster and of a subcluster are both four bytes wide but have separate
// accessors. The collision BSP inside the structure BSP is the other way round: it shares its
// accessor with the BSPs of a collision geometry tag.
TEST_F(TagFields, ReflexivesOfTheStructureBsp) {
    // The cells block of a detail object starts at offset 0, so its address is that of the object.
    // Asking the block for bullshit must fail, although the object itself answers that key with a
    // number; this shows that the proxy is the block and not its parent. In the last case the
    // surface indices are at 24 of a subcluster and at 68 of a cluster, so the pointers are read
    // at 28 (0x1C) and 72 (0x48).
    expect_cases({
        {"an empty block", "return shape(bsp, bsp.collisionMaterials)", "0/0 Index out of bounds at 164 by -"},
        {"one-byte elements", "return shape(bsp, bsp.pathfindingSurfaces) .. ', ' .. shape(bsp, bsp.pathfindingEdges)",
         "2/2 Index out of bounds at 484 by 1, 2/2 Index out of bounds at 496 by 1"},
        {"two-byte elements",
         "return shape(bsp.detailObjects[0], bsp.detailObjects[0].counts) .. ', ' .. shape(bsp.clusters[0], "
         "bsp.clusters[0].portals)",
         "2/2 Index out of bounds at 24 by 2, 2/2 Index out of bounds at 92 by 2"},
        {"the widest elements",
         "return shape(bsp, bsp.weatherPalette) .. ', ' .. shape(bsp.lightmaps[0], "
         "bsp.lightmaps[0].materials)",
         "2/2 Index out of bounds at 436 by 240, 2/2 Index out of bounds at 20 by 256"},
        {"blocks at offset 0 behave as blocks",
         "local d = bsp.detailObjects[0]; local c = d.cells; local ok = pcall(function() return c.bullshit end); "
         "return "
         "tostring(address(c) == address(d)) .. ' ' .. #c .. ' ' .. tostring(ok) .. ' ' .. type(d.bullshit) .. ' ' .. "
         "shape(bsp.leafMapLeaves[0], bsp.leafMapLeaves[0].faces)",
         "true 1 false number 1/1 Index out of bounds at 0 by -"},
        {"surface indices of a cluster and of a subcluster",
         "local c = bsp.clusters[0]; local s = c.subclusters[0]; return shape(c, c.surfaceIndices) .. ', ' .. shape(s, "
         "s.surfaceIndices) .. ' ' .. tostring(getmetatable(c.surfaceIndices[0]).__index ~= "
         "getmetatable(s.surfaceIndices[0]).__index)",
         "2/2 Index out of bounds at 68 by 4, 2/2 Index out of bounds at 24 by 4 true"},
        {"vertices of a mirror and of a map leaf face",
         "local m = bsp.clusters[0].mirrors[0]; local f = bsp.leafMapLeaves[0].faces[0]; return shape(m, m.vertices) "
         ".. "
         "', ' .. shape(f, f.vertices)",
         "2/2 Index out of bounds at 52 by 12, 2/2 Index out of bounds at 4 by 8"},
        {"a BSP's collision BSP is a collision geometry's BSP",
         "return tostring(getmetatable(bsp.collisionBsp[0]).__index == "
         "getmetatable(collision.nodes[0].bsps[0]).__index) "
         ".. ' ' .. #bsp.collisionBsp[0].surfaces",
         "true 1"},
        {"chains of three blocks",
         "local c = bsp.clusters[0]; local a = c.subclusters[0].surfaceIndices[0]; local b = c.surfaceIndices[0]; "
         "return "
         "tostring(address(a) == word(c.subclusters[0], 0x1C)) .. ' ' .. tostring(address(b) == word(c, 0x48))",
         "true true"},
    });
}

// A part of a gbxmodel has the keys of a plain model part and some of its own. The triangles of
// both have the same accessor, while localNodeCount is known in the gbxmodel part alone. Its
// elements are larger, 132 bytes against 104, so walking gbxmodel parts with the plain stride
// would miss the second part. The singular and the plural key are not interchangeable either: a
// unit seat has ikPoints, its weapon ikPoint, with the same element type behind them.
TEST_F(TagFields, ReflexivesOfModelsAndAnimations) {
    // Some strides are taken over several elements: the triangle distance from 0 to 2 is 12, so
    // one takes 6 bytes, and the class animation distance from 0 to 3 is 6, so one takes 2. A
    // distance over more than one step also shows that the index is multiplied and not just added
    // once. The objects block starts the animation tag, so the tag's first four bytes, 02000000,
    // are its count.
    expect_cases({
        {"an animation graph without unit seats", "return shape(still_animations, still_animations.units)",
         "0/0 Index out of bounds at 12 by -"},
        {"objects at offset 0 counted by the first word",
         "local o = animations.objects; return tostring(address(o) == address(animations)) .. ' ' .. #o .. ' ' .. "
         "bytes(animations, 0, 4)",
         "true 2 02000000"},
        {"strides of triangles, class animations, animations and parts",
         "local p = model.geometries[0].parts[0]; return (address(p.triangles[2]) - address(p.triangles[0])) .. ' ' .. "
         "(address(animations.units[0].animations[3]) - address(animations.units[0].animations[0])) .. ' ' .. "
         "(address(animations.animations[1]) - address(animations.animations[0])) .. ' ' .. "
         "(address(gbxmodel.geometries[0].parts[1]) - address(gbxmodel.geometries[0].parts[0])) .. ' ' .. "
         "(address(model.geometries[0].parts[1]) - address(model.geometries[0].parts[0]))",
         "12 6 180 132 104"},
        {"a GBX part's base blocks and its own keys",
         "local g = gbxmodel.geometries[0].parts[0]; local m = model.geometries[0].parts[0]; g.localNodeCount = 3; "
         "local ok, e = pcall(function() return m.localNodeCount end); return shape(g, g.triangles) .. ' ' .. "
         "(address(g.compressedVertices) - address(g)) .. ' ' .. tostring(getmetatable(g.triangles[0]).__index == "
         "getmetatable(m.triangles[0]).__index) .. ' ' .. g.localNodeCount .. ' ' .. message(e)",
         "2/2 Index out of bounds at 56 by 6 44 true 3 Unknown field localNodeCount"},
        {"ikPoints of a seat, ikPoint of its weapon",
         "local u = animations.units[0]; local w = u.weapons[0]; local t = {} for _, c in ipairs{{u, 'ikPoint'}, {w, "
         "'ikPoints'}} do local ok, e = pcall(function() return c[1][c[2]] end) t[#t + 1] = message(e) end return "
         "table.concat(t, ', ') .. ' ' .. shape(u, u.ikPoints) .. ', ' .. shape(w, w.ikPoint) .. ' ' .. "
         "tostring(getmetatable(u.ikPoints[0]).__index == getmetatable(w.ikPoint[0]).__index)",
         "Unknown field ikPoint, Unknown field ikPoints 1/1 Index out of bounds at 76 by -, 1/1 Index out of bounds at "
         "164 by - true"},
        {"markers of both roots and their instances",
         "return shape(model, model.markers) .. ', ' .. shape(gbxmodel, gbxmodel.markers) .. ', ' .. "
         "shape(model.markers[0], model.markers[0].instances)",
         "2/2 Index out of bounds at 172 by 64, 1/1 Index out of bounds at 172 by -, 2/2 Index out of bounds at 52 by "
         "32"},
    });
}

// The seats and attachments of a biped are at 740 and 320, the same places as the seats of the
// vehicle and the attachments of the weapon, because these layers lie at the start of the derived
// tags. A weapon has two blocks of predicted resources, one from the object at 368 and one of its
// own at 1252; their counts differ, 3 and 1, so a mix-up would show. A biped knows contactPoint
// but not contactPoints.
TEST_F(TagFields, ReflexivesOfObjectsUnitsItemsAndSounds) {
    // A seat takes 284 bytes and a trigger 276. The resource distance is measured from the first
    // to the third element, so 16 stands for 8 bytes each. Results that end in "by -" come from
    // blocks with one element, where only the count, the offset and the bound are checked. The
    // camera tracks of the unit at 500 and of a seat at 208 share one accessor, although the
    // blocks belong to different parents.
    expect_cases({
        {"an object without attachments", "return shape(rifle, rifle.attachments)",
         "0/0 Index out of bounds at 320 by -"},
        {"strides of seats, triggers and resources",
         "return shape(hog, hog.seats) .. ', ' .. shape(rifle, rifle.triggers) .. ', ' .. (address(rifle."
         "predictedResources[2]) - address(rifle.predictedResources[0]))",
         "2/2 Index out of bounds at 740 by 284, 2/2 Index out of bounds at 1276 by 276, 16"},
        {"an item collection's permutations at offset 0",
         "return shape(item_collection, item_collection.permutations) .. ' ' .. bytes(item_collection, 0, 4)",
         "2/2 Index out of bounds at 0 by 84 02000000"},
        {"a biped's unit and object blocks",
         "return shape(cyborg, cyborg.seats) .. ', ' .. shape(cyborg, "
         "cyborg.attachments)",
         "1/1 Index out of bounds at 740 by -, 1/1 Index out of bounds at 320 by -"},
        {"a weapon's two resource blocks with their own counts",
         "return shape(rifle, rifle.predictedResources) .. ', ' .. shape(rifle, rifle.morePredictedResources)",
         "3/3 Index out of bounds at 368 by 8, 1/1 Index out of bounds at 1252 by -"},
        {"a biped's contact point and its near miss",
         "local ok, e = pcall(function() return cyborg.contactPoints end); return #cyborg.contactPoint .. ' ' .. "
         "message(e)",
         "0 Unknown field contactPoints"},
        {"camera tracks of a unit and of a seat",
         "local s = hog.seats[0]; return shape(hog, hog.cameraTracks) .. ', ' .. shape(s, s.cameraTracks) .. ' ' .. "
         "tostring(getmetatable(hog.cameraTracks[0]).__index == getmetatable(s.cameraTracks[0]).__index) .. ', ' .. "
         "shape(hog, hog.newHudInterfaces) .. ', ' .. shape(s, s.unitHudInterface)",
         "1/1 Index out of bounds at 500 by -, 1/1 Index out of bounds at 208 by - true, 1/1 Index out of bounds at "
         "680 "
         "by -, 1/1 Index out of bounds at 220 by -"},
        {"nested blocks at their offsets",
         "return shape(sound.pitchRanges[0], sound.pitchRanges[0].permutations) .. ', ' .. shape(rifle.triggers[0], "
         "rifle.triggers[0].firingEffects) .. ', ' .. shape(rifle.magazines[0], rifle.magazines[0].magazineObjects) .. "
         "', ' .. shape(rifle.changeColors[0], rifle.changeColors[0].permutations)",
         "1/1 Index out of bounds at 60 by -, 1/1 Index out of bounds at 264 by -, 1/1 Index out of bounds at 100 by "
         "-, "
         "1/1 Index out of bounds at 32 by -"},
        {"an actor variant's and the looping sound's blocks",
         "return shape(actor_variant, actor_variant.changeColors) .. ', ' .. shape(looping, looping.detailSounds)",
         "1/1 Index out of bounds at 556 by -, 1/1 Index out of bounds at 72 by -"},
    });
}

// A singular key does not mean a single value: screenEffect, characterTable and
// hudBackgroundMultitexOverlay are blocks, and the case shows it by asking for their count, which
// has to be a number. One key can also lead to different types, as overlays does in a unit HUD and
// in a weapon HUD, or strings in the two kinds of string list. The accessors are compared, since
// equal offsets alone would not show the difference.
TEST_F(TagFields, ReflexivesOfTheHudInterfaceAndTextTags) {
    // Ten keyboard keys are 80 bytes each, so the last is 9 * 80 = 720 bytes behind the first, and
    // index 10 is already outside. The replace functions are 34 bytes, the 32 of the search string
    // and a 16-bit value, so the third starts at 68 with no padding to a multiple of four. For
    // blocks at offset 0 the case asks for three things at once: the same address as the parent, a
    // __len on the block and none on the parent.
    expect_cases({
        {"a unit HUD without auxiliary panels", "return shape(bare_unit_hud, bare_unit_hud.meters)",
         "0/0 Index out of bounds at 972 by -"},
        {"the last of ten keys",
         "local k = keyboard.virtualKeys; return (address(k[9]) - address(k[0])) .. ' ' .. "
         "select(2, pcall(function() return k[10] end)):gsub('^.*: ', '')",
         "720 Index out of bounds"},
        {"two-byte elements",
         "local c = font.characterTables[0].characterTable; return (address(c[3]) - address(c[0])) "
         ".. ' ' .. shape(hud_messages, hud_messages.messageElements)",
         "6 4/4 Index out of bounds at 20 by 2"},
        {"34-byte elements",
         "local r = widget.searchAndReplaceFunctions; return (address(r[1]) - address(r[0])) .. ' ' .. "
         "(address(r[2]) - address(r[0]))",
         "34 68"},
        {"blocks at offset 0",
         "local t = {} for _, p in ipairs{{strings, 'strings'}, {unicode_strings, 'strings'}, "
         "{font.characterTables[0], "
         "'characterTable'}, {color_table, 'colors'}, {tag_collection, 'tags'}} do local r = p[1][p[2]] t[#t + 1] = "
         "tostring(address(r) == address(p[1]) and getmetatable(r).__len ~= nil and getmetatable(p[1]).__len == nil) "
         "end "
         "return table.concat(t, ' ')",
         "true true true true true"},
        {"two levels: multitexture overlays and their effectors",
         "local o = unit_hud.hudBackgroundMultitexOverlay; local e = o[0].effectors; return shape(unit_hud, o) .. ', ' "
         ".. "
         "shape(o[0], e)",
         "2/2 Index out of bounds at 124 by 480, 2/2 Index out of bounds at 340 by 220"},
        {"anniversary remaps and their targets",
         "local r = hud_globals.anniversaryHudRemaps; return shape(hud_globals, r) .. ', ' .. shape(r[0], "
         "r[0].targets)",
         "2/2 Index out of bounds at 1008 by 28, 2/2 Index out of bounds at 16 by 20"},
        {"keys that read as singular are blocks",
         "local t = {} for _, p in ipairs{{unit_hud, 'hudBackgroundMultitexOverlay'}, {unit_hud, "
         "'shieldPanelBackgroundMultitexOverlay'}, {unit_hud, 'healthPanelBackgroundMultitexOverlay'}, "
         "{unit_hud.overlays[0], 'multitexOverlay'}, {unit_hud.meters[0], 'backgroundMultitexOverlay'}, "
         "{font.characterTables[0], 'characterTable'}, {weapon_hud, 'screenEffect'}} do t[#t + 1] = "
         "type(p[1][p[2]].count) end return table.concat(t, ' ')",
         "number number number number number number number"},
        {"one key, different blocks",
         "return shape(unit_hud, unit_hud.overlays) .. ', ' .. shape(weapon_hud.overlayElements[0], "
         "weapon_hud.overlayElements[0].overlays) .. ' ' .. tostring(getmetatable(unit_hud.overlays[0]).__index ~= "
         "getmetatable(weapon_hud.overlayElements[0].overlays[0]).__index) .. ', ' .. shape(strings, strings.strings) "
         ".. "
         "', ' .. shape(unicode_strings, unicode_strings.strings) .. ' ' .. "
         "tostring(getmetatable(strings.strings[0]).__index ~= getmetatable(unicode_strings.strings[0]).__index)",
         "1/1 Index out of bounds at 932 by -, 1/1 Index out of bounds at 52 by - true, 1/1 Index out of bounds at 0 "
         "by "
         "-, 2/2 Index out of bounds at 0 by 20 true"},
        {"each multitexture overlay block reads its own array",
         "local b, f = unit_hud.motionSensorBackgroundMultitexOverlays, "
         "unit_hud.motionSensorForegroundMultitexOverlays; "
         "return shape(unit_hud, b) .. ', ' .. shape(unit_hud, f) .. ' ' .. tostring(getmetatable(b[0]).__index == "
         "getmetatable(f[0]).__index)",
         "1/1 Index out of bounds at 708 by -, 2/2 Index out of bounds at 812 by 480 true"},
    });
}

// An element proxy made by indexing a block and one pushed from C++ must be equal in address and
// accessor, so that a write through one is seen through the other. Field names can also clash with
// what a block answers itself: a lightning tag has a field named count, while markers.count is the
// number of elements. Setting the field to 7 must leave the block's count at 2.
TEST_F(TagFields, ReflexivesOfShadersEffectsParticlesAndBitmaps) {
    // The raw tag data is read as the C++ structure here, with no check that they agree, so the
    // path and the class code must name a bitmap tag. The sprites tag has the same class but no
    // bitmap data, so its elements could not be used below.
    auto &bitmap_tag =
        *reinterpret_cast<Vornelt::Engine::TagDefinitions::Bitmap *>(map_tag("ui\\fields\\bitmap", "bitm").data);
    // The second element is taken, not the first, so the comparison with bitmap.bitmapData[1] also
    // depends on the stride: a proxy that always led to the start of the array would have another
    // address.
    Vornelt::Plugins::lua_push_meta_engine_bitmap_data(state, bitmap_tag.bitmap_data.elements[1]);
    // Setting the global takes the proxy off the stack again, so the stack is as it was before,
    // and the cases can use it by name.
    lua_setglobal(state, "pushed_bitmap_data");
    // The system's constants block is at 80 (0x50), its pointer at 0x54, and the third constant is
    // 8 bytes behind the address found there, so one takes 4. The two map blocks of the extended
    // shader are at 84 and 96, which is the 12 bytes one block takes up in its parent. In the case
    // of three nested blocks s has two states, so s[2] fails, and the constants of s[1] have their
    // pointer at 0x170 and their own count of 2.
    expect_cases({
        {"a bitmap without bitmap data", "return shape(sprites, sprites.bitmapData)",
         "0/0 Index out of bounds at 96 by -"},
        {"four-byte physics constants",
         "local c = particle_system.physicsConstants; return shape(particle_system, c) .. ' ' .. (address(c[2]) - "
         "word(particle_system, 0x54))",
         "3/3 Index out of bounds at 80 by 4 8"},
        {"two blocks of one element type in one parent",
         "return shape(extended, extended.maps_4Stage) .. ', ' .. shape(extended, extended.maps_2Stage) .. ' ' .. "
         "tostring(getmetatable(extended.maps_4Stage[0]).__index == getmetatable(extended.maps_2Stage[0]).__index)",
         "2/2 Index out of bounds at 84 by 220, 1/1 Index out of bounds at 96 by - true"},
        {"one key, different element types",
         "return shape(generic, generic.maps) .. ', ' .. shape(chicago, chicago.maps) .. ', ' .. "
         "shape(particle_system, "
         "particle_system.particleTypes) .. ', ' .. shape(rain, rain.particleTypes)",
         "2/2 Index out of bounds at 84 by 100, 1/1 Index out of bounds at 84 by -, 2/2 Index out of bounds at 92 by "
         "128, 2/2 Index out of bounds at 36 by 604"},
        {"blocks at offset 0",
         "local e = material_effects.effects; local m = e[0].materials; return tostring(address(e) == "
         "address(material_effects)) .. ' ' .. #e .. ' ' .. tostring(address(m) == address(e[0])) .. ' ' .. #m",
         "true 1 true 1"},
        {"three blocks in a row, each against its own count",
         "local s = particle_system.particleTypes[0].particleStates; local c = s[1].physicsConstants; local ok, e = "
         "pcall(function() return s[2] end); return tostring(address(c[0]) == word(s[1], 0x170)) .. ' ' .. #c .. ' ' "
         ".. "
         "message(e)",
         "true 2 Index out of bounds"},
        {"a field named count beside a block's count",
         "lightning.count = 7; return lightning.count .. ' ' .. lightning.markers.count", "7 2"},
        {"an element proxy and a pushed proxy alike",
         "local a = bitmap.bitmapData[1]; a.width = 33; return tostring(address(a) == address(pushed_bitmap_data)) .. "
         "' ' "
         ".. pushed_bitmap_data.width .. ' ' .. tostring(getmetatable(a).__index == "
         "getmetatable(pushed_bitmap_data).__index)",
         "true 33 true"},
        {"a derived shader's blocks through its own accessor",
         "return shape(chicago, chicago.extraLayers) .. ', ' .. shape(generic, generic.stages)",
         "1/1 Index out of bounds at 72 by -, 1/1 Index out of bounds at 96 by -"},
        {"a camera track's control points", "return shape(track, track.controlPoints)",
         "3/3 Index out of bounds at 4 by 60"},
        {"a sky's lights and an effect's events",
         "return shape(sky, sky.lights) .. ', ' .. shape(effect, effect.events) .. ', ' .. shape(effect.events[0], "
         "effect.events[0].particles)",
         "2/2 Index out of bounds at 196 by 116, 1/1 Index out of bounds at 52 by -, 1/1 Index out of bounds at 56 by "
         "-"},
    });
}

// The class code is taken as a reference to an array of five characters, so a literal that does
// not have four letters and the closing zero fails to compile. The cast is not checked at run
// time: Root has to be the structure that belongs to the code, and the caller has to see to that,
// as with ShaderEnvironment for "senv".
template <typename Root>
Root &root_of(const char *path, const char (&code)[5]) {
    return *reinterpret_cast<Root *>(map_tag(path, code).data);
}

// The test goes through the tag data from both sides. C++ puts a value into a tag of each domain,
// VisitTags reads them through Engine.tag.getTag and collects a line for each, and writes to other
// fields in the same pass; C++ then looks at those fields in the structures. As the C++ side uses
// the structures and not the bindings, an offset that was wrong in the bindings could not cancel
// itself out, as it might if Lua both wrote and read the value.
TEST(TagDataPlugin, ReadsANestedValueOfATagOfEachDomainAndWritesOthersBack) {
    start_game();
    using namespace Vornelt::Engine::TagDefinitions;
    // These references stay bound to the tag data for the whole test, so after the plugin has run
    // the same names show what it wrote, with no second lookup. The class code must fit the
    // structure on each line, because a mistake here would not be caught by the compiler.
    auto &shader = root_of<ShaderEnvironment>("shaders\\fields\\environment", "senv");
    auto &sound = root_of<Sound>("sound\\fields\\sound", "snd!");
    auto &hud = root_of<UnitHudInterface>("hud\\fields\\unit", "unhi");
    auto &model = root_of<Model>("models\\fields\\model", "mode");
    auto &collision = root_of<ModelCollisionGeometry>("models\\fields\\collision", "coll");
    auto &animations = root_of<ModelAnimations>("models\\fields\\animations", "antr");
    auto &scenario = root_of<Scenario>("levels\\test\\fields\\fields", "scnr");
    auto &bsp = root_of<ScenarioStructureBsp>("levels\\test\\fields\\fields", "sbsp");
    auto &effect = root_of<Effect>("effects\\fields\\effect", "effe");
    auto &particle = root_of<Particle>("effects\\fields\\particle", "part");
    auto &rain = root_of<WeatherParticleSystem>("weather\\fields\\rain", "rain");
    auto &widget = root_of<UiWidgetDefinition>("ui\\fields\\widget", "DeLa");
    auto &rifle = root_of<Weapon>("weapons\\fields\\rifle", "weap");
    auto &globals = root_of<Globals>("globals\\fields\\globals", "matg");
    auto &damage = root_of<DamageEffect>("effects\\fields\\damage", "jpt!");

    // What the plugin reads, put in place by the game's side.
    shader.material_color.red = 0.5F;
    sound.pitch_ranges.elements[0].natural_pitch = 1.25F;
    hud.meters.elements[0].meter_flags.set(HUDInterfaceMeterFlags::USE_XBOX_SHADING, true);
    model.regions.elements[0].permutations.elements[0].markers.elements[0].node_index = 3;
    // The plugin asks for surfaces[1], and Lua block indices start at zero, so this is the same
    // element as elements[1] here. Bounds tables, in contrast, count from one: the plugin's
    // time[2] is the upper bound.
    collision.nodes.elements[0].bsps.elements[0].surfaces.elements[1].flags.set(
        ModelCollisionGeometryBSPSurfaceFlags::BREAKABLE, true);
    // The copy includes the closing zero, and ten letters and a zero fit well into the 32 bytes.
    // The plugin receives the whole field, so it cuts the text at the first zero with a pattern;
    // without that, bytes behind the zero would end up in its line.
    std::strcpy(animations.units.elements[0].weapons.elements[0].grip_marker.string, "right hand");
    scenario.encounters.elements[0].squads.elements[0].move_positions.elements[0].time.upper = 3.5F;
    bsp.clusters.elements[0].subclusters.elements[0].world_bounds_x.lower = -8.0F;
    // The plugin formats this with %08X, so the number must come back digit for digit as 64656361.
    // Here the class is a plain integer, and the case order of its bytes in memory does not
    // matter.
    effect.events.elements[0].parts.elements[0].type_class = 0x64656361;
    particle.lifespan.upper = 6.0F;
    // A value that has a text is needed here, as the plugin joins the key's result into its line.
    // The text is the enumerator's name in small letters, and the expected string below holds it
    // in full.
    rain.particle_types.elements[1].render_mode = ParticleOrientation::PARTICLE_ORIENTATION_PERPENDICULAR_TO_DIRECTION;
    widget.event_handlers.elements[0].flags.set(EventHandlerReferencesFlags::OPEN_WIDGET, true);
    // The field is an integer, so the plugin's line ends in "17" and not "17.0". The float values
    // in the same report keep their decimal part, such as -8.0 and 6.0.
    rifle.magazines.elements[0].magazine_objects.elements[0].rounds = 17;
    globals.materials.elements[0].particle_effects.elements[0].velocity_scale.upper = 2.5F;
    damage.damage_flags.set(DamageEffectDamageFlags::SKIPS_SHIELDS, true);
    // The plugin later assigns {nil, 3} to this field. The lower bound has to start with a known
    // value, 0.25, so that the check at the end can tell a bound that was kept from one that was
    // cleared; the upper 1.0 must turn into 3.0.
    rain.particle_types.elements[0].rotation_rate = {0.25F, 1.0F};

    const auto plugins = Vornelt::Plugins::get_lua_plugins();
    // The assertion stops the test if the plugin did not load, since plugins[0] below would
    // otherwise reach into an empty list. The game's log is printed with the failure, to show what
    // happened at the start.
    ASSERT_EQ(plugins.size(), 1U) << game_log();
    // This is the plugin's own Lua state. The function VisitTags is a global there, and the pushes
    // and the pop below work on that state's stack.
    lua_State *state = plugins[0]->state();
    lua_getglobal(state, "VisitTags");
    // The protected call turns a Lua error into a status, and the message is then on top of the
    // stack, where the failure text takes it from. A misspelt key in the visitor would thus appear
    // here by name and end the test before the checks below.
    ASSERT_EQ(lua_pcall(state, 0, 1, 0), LUA_OK) << lua_tostring(state, -1);
    // The string belongs to Lua and is valid as long as it stays on the stack, so it is compared
    // before the pop. The lines follow the order of the see() calls in the visitor, joined by line
    // breaks with none at the end.
    EXPECT_STREQ(lua_tostring(state, -1), "shader: material red 0.5\n"
                                          "sound: natural pitch 1.25\n"
                                          "unit HUD: xbox shading true\n"
                                          "model: marker node 3\n"
                                          "collision: breakable true\n"
                                          "animations: grip right hand\n"
                                          "scenario: move time up to 3.5\n"
                                          "BSP: subcluster from x -8.0\n"
                                          "effect: part class 64656361\n"
                                          "particle: lives up to 6.0\n"
                                          "weather: second type particle_orientation_perpendicular_to_direction\n"
                                          "widget: opens a widget true\n"
                                          "weapon: rounds 17\n"
                                          "globals: velocity scale up to 2.5\n"
                                          "damage: skips shields true");
    lua_pop(state, 1);

    // What the plugin wrote, as the game's tag data holds it.
    EXPECT_TRUE(shader.specular_flags.test(ShaderEnvironmentSpecularFlags::EXTRA_SHINY));
    // The numbers written by the plugin, such as 0.75, 0.5 and 12.5, can be held exactly by a
    // 32-bit float, so the checks can compare for equality. A value like 0.1 would be rounded on
    // its way from a Lua number and would need a tolerance.
    EXPECT_EQ(shader.perpendicular_color.blue, 0.75F);
    EXPECT_EQ(sound.pitch_ranges.elements[0].permutations.elements[0].gain, 0.5F);
    EXPECT_EQ(hud.overlays.elements[0].flash_period, 0.5F);
    EXPECT_EQ(model.nodes.elements[0].default_translation.z, 4.0F);
    EXPECT_EQ(collision.regions.elements[0].damage_threshold, 7.0F);
    EXPECT_TRUE(animations.nodes.elements[0].node_joint_flags.test(ModelAnimationsAnimationGraphNodeFlags::HINGE));
    EXPECT_EQ(scenario.bipeds.elements[0].position.y, 12.5F);
    EXPECT_TRUE(
        bsp.lightmaps.elements[0].materials.elements[1].flags.test(ScenarioStructureBSPMaterialFlags::COPLANAR));
    // The plugin assigns the table {0.5, 1.5} to the radius in one step. Both halves are checked,
    // since strict bounds store them one after the other and a fault in the second would leave the
    // first in place.
    EXPECT_EQ(effect.events.elements[0].particles.elements[0].radius.lower, 0.5F);
    EXPECT_EQ(effect.events.elements[0].particles.elements[0].radius.upper, 1.5F);
    EXPECT_TRUE(particle.shader_flags.test(ParticleShaderFlags::SORT_BIAS));
    EXPECT_EQ(rain.particle_types.elements[0].rotation_rate.lower, 0.25F) << "a nil bound is kept";
    EXPECT_EQ(rain.particle_types.elements[0].rotation_rate.upper, 3.0F);
    // The comparison ends at the first zero, so it shows that the store closed the text with one,
    // whatever the field held before.
    EXPECT_STREQ(widget.search_and_replace_functions.elements[2].search_string.string, "lua");
    EXPECT_TRUE(rifle.triggers.elements[1].flags.test(WeaponTriggerFlags::ANALOG_RATE_OF_FIRE));
    EXPECT_EQ(globals.falling_damage.elements[0].harmful_falling_velocity.lower, 3.0F);
    EXPECT_EQ(globals.falling_damage.elements[0].harmful_falling_velocity.upper, 6.0F);
    EXPECT_EQ(damage.color.alpha, 0.75F);
}

} // namespace
