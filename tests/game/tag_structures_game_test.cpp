// The Lua views of the tag structures of objects, actors, HUD interfaces, widgets, the scenario and its
// blocks, BSPs, models, animations, effects, shaders, sounds, bitmaps and the globals: each structure's
// own points (signs and widths, neighbouring fields, enumerations that look alike, keys that are spelt
// alike, the bases a key falls through to) as tables of Lua cases over the tags of one map.
#include <gtest/gtest.h>

#include "tag_binding_game_support.hpp"

namespace {

using namespace VorneltTest;

// Each row gives the Lua global, the tag path and the four-character class code, and SetUp hands
// the rows to put_tag one by one. The path alone does not identify a tag: scenario and bsp share
// the path of the structures level and differ in scnr against sbsp. The Lua text of the cases uses
// the first column literally, so renaming a global here means renaming it in the chunks too. A row
// whose path or class the tag_structures map lacks would break the set-up of every test, not just
// of the tests that use the row.
const MapTag structure_tags[] = {
    {"scenario", "levels\\test\\structures\\structures", "scnr"},
    {"bsp", "levels\\test\\structures\\structures", "sbsp"},
    {"actor", "characters\\marine\\marine", "actr"},
    {"actor_variant", "characters\\marine\\marine_variant", "actv"},
    {"weapon_hud", "ui\\hud\\rifle", "wphi"},
    {"unit_hud", "ui\\hud\\cyborg", "unhi"},
    {"grenade_hud", "ui\\hud\\grenades", "grhi"},
    {"hud_globals", "ui\\hud\\default", "hudg"},
    {"meter", "ui\\hud\\meter", "metr"},
    {"widget", "ui\\shell\\main_menu", "DeLa"},
    {"keyboard", "ui\\shell\\keyboard", "vcky"},
    {"device_defaults", "ui\\shell\\gamepad", "devc"},
    {"model", "models\\crate", "mode"},
    {"gbxmodel", "models\\crate_pc", "mod2"},
    {"collision", "models\\crate_collision", "coll"},
    {"animations", "models\\crate_animations", "antr"},
    {"physics", "vehicles\\physics", "phys"},
    {"lens_flare", "effects\\lens_flare", "lens"},
    {"decal", "effects\\decal", "deca"},
    {"object", "objects\\object", "obje"},
    {"scenery", "scenery\\rock", "scen"},
    {"sound_scenery", "scenery\\wind_sound", "ssce"},
    {"placeholder", "scenery\\placeholder", "plac"},
    {"garbage", "items\\garbage", "garb"},
    {"equipment", "items\\health_pack", "eqip"},
    {"light_fixture", "devices\\lamp", "lifi"},
    {"control", "devices\\switch", "ctrl"},
    {"machine", "devices\\door", "mach"},
    {"projectile", "weapons\\bullet", "proj"},
    {"unit", "characters\\unit", "unit"},
    {"biped", "characters\\cyborg", "bipd"},
    {"vehicle", "vehicles\\jeep", "vehi"},
    {"weapon", "weapons\\pistol", "weap"},
    {"damage", "weapons\\pistol_bullet", "jpt!"},
    {"continuous_damage", "effects\\burning", "cdmg"},
    {"particle", "effects\\spark", "part"},
    {"weather", "weather\\rain", "rain"},
    {"particle_system", "effects\\smoke", "pctl"},
    {"contrail", "effects\\contrail", "cont"},
    {"glow", "effects\\glow", "glw!"},
    {"light", "effects\\light", "ligh"},
    {"lightning", "effects\\lightning", "elec"},
    {"light_volume", "effects\\light_volume", "mgs2"},
    {"effect", "effects\\explosion", "effe"},
    {"flag", "items\\flag", "flag"},
    {"detail_objects", "levels\\detail_objects", "dobc"},
    {"shader", "shaders\\shader", "shdr"},
    {"environment", "shaders\\environment", "senv"},
    {"model_shader", "shaders\\model", "soso"},
    {"generic", "shaders\\generic", "sotr"},
    {"chicago", "shaders\\chicago", "schi"},
    {"chicago_extended", "shaders\\chicago_extended", "scex"},
    {"water", "shaders\\water", "swat"},
    {"glass", "shaders\\glass", "sgla"},
    {"plasma", "shaders\\plasma", "spla"},
    {"meter_shader", "shaders\\meter", "smet"},
    {"sound", "sound\\beep", "snd!"},
    {"bitmap", "ui\\bitmap", "bitm"},
    {"globals", "globals\\globals", "matg"},
};

// The suite loads one map, then gives Lua the tags and two error helpers before each test, and
// every test body runs a table of chunks against expected texts. A chunk stores through a key and
// reads raw bytes, or pokes raw bytes and reads through the key, so getter, setter and offset are
// checked against each other. Cases of a table run in order on the same tag memory, and a number
// of them expect what an earlier one stored. Moving, removing or inserting a case can therefore
// change the result of those below it.
class TagStructures : public TagBindingGameTest {
protected:
    // GoogleTest calls this once before the first test of the suite, not before each test. The map
    // is thus loaded a single time, and a case that needs a certain starting value should poke it
    // first instead of counting on what the map file held.
    static void SetUpTestSuite() { load_map("tag_structures"); }
    // Putting the tags again for every test also restores globals that a test has replaced: the
    // spawn test, for instance, points equipment and flag at scenario blocks. In bad_argument the
    // lazy part of the pattern stops at the first opening parenthesis and the capture runs to the
    // closing one that ends the message, so "bad argument #3 to 'f' (number expected, got nil)"
    // becomes "number expected, got nil". This keeps argument numbers and function names out of
    // the expected texts. A message of another form comes back whole, and so does "no error".
    void SetUp() override {
        for(const MapTag &t : structure_tags) {
            put_tag(t);
        }
        // fails(f): the message of the error that f raises, or "no error"; bad_argument(f): the reason of an
        // argument error of the Lua library (the text in its parentheses), or the message.
        lua.run("function fails(f) local ok, e = pcall(f); if ok then return 'no error' end; return "
                "message(tostring(e)) end\n"
                "function bad_argument(f) local m = fails(f); return m:match('^bad argument.-%((.*)%)$') or m end");
    }
};

// Pins the conversion rules that later tables repeat for other structures. Hexadecimal texts are
// in memory order, low byte first, so '1000' is 16 and '0F00' is 15, the last actor type. An
// enumeration value past its last text reads as unknown instead of raising an error. Keys match
// exactly: another case or a trailing blank makes an unknown field.
TEST_F(TagStructures, Actors) {
    // A 16-bit setter keeps the low bits: 70000 - 65536 = 4464, which is the same number signed or
    // unsigned. The sign shows with FFFF, which reads -1 from a trigger and 65535 from a position
    // count. Strict bounds are stored item by item, so {2.5} over zeros leaves 00002040 for 2.5,
    // then fails on the missing second item and leaves 00000000 behind it. That case pokes zeros
    // first because the one before it stored {2.5, 4} in the same field.
    expect_cases({
        {"a type past the last reads unknown", "poke(actor, 0x14, '1000'); return actor.type", "unknown"},
        {"the last type", "poke(actor, 0x14, '0F00'); return actor.type", "actor_type_mounted_weapon"},
        {"a leader type of 65535", "poke(actor, 0x2A4, 'FFFF'); return actor.leaderType", "unknown"},
        {"a leader type written", "actor.leaderType = 'actor_type_grunt'; return bytes(actor, 0x2A4, 2)", "0200"},
        {"a signed word keeps its low 16 bits", "actor.friendsKilledTrigger = 70000; return actor.friendsKilledTrigger",
         "4464"},
        {"an unsigned word of -1",
         "actor.numPositionsCoord = -1; return bytes(actor, 0x354, 2) .. ' ' .. "
         "actor.numPositionsCoord",
         "FFFF 65535"},
        {"a signed word of -1", "actor.friendsRetreatingTrigger = -1; return actor.friendsRetreatingTrigger", "-1"},
        {"bounds at their offsets", "actor.retreatTime = {2.5, 4}; return bytes(actor, 0x288, 8)", "0000204000008040"},
        {"bounds missing their second item",
         "poke(actor, 0x288, '0000000000000000'); local e = bad_argument(function() actor.retreatTime = {2.5} end); "
         "return e .. ' ' .. bytes(actor, 0x288, 8)",
         "number expected, got nil 0000204000000000"},
        {"two reads of a flag set, two tables over one field",
         "local a, b = actor.flags, actor.flags; a.can_see_in_darkness = true; local seen = b.can_see_in_darkness; "
         "a.can_see_in_darkness = false; return tostring(rawequal(a, b)) .. ' ' .. tostring(seen) .. ' ' .. "
         "tostring(b.can_see_in_darkness)",
         "false true false"},
        {"a key in another case", "return actor.MaxVisionDistance", "error: Unknown field MaxVisionDistance"},
        {"a key with a trailing blank", "return actor['maxVisionDistance ']",
         "error: Unknown field maxVisionDistance "},
        {"a value record is read-only", "actor.standingGunOffset = {1, 2, 3}", "error: Invalid operation"},
        {"every dependency alike", "actor.doNotUse_2 = actor.doNotUse_2", "error: Invalid operation"},
        {"all 22 bounds of an Actor are strict",
         "return bounds(actor, {{'eventLookTimeModifier', 0xD4}, {'noncombatIdleFacing', 0xDC}, "
         "{'noncombatIdleAiming', "
         "0xE4}, {'noncombatIdleLooking', 0xEC}, {'guardIdleFacing', 0xF4}, {'guardIdleAiming', 0xFC}, "
         "{'guardIdleLooking', 0x104}, {'combatIdleFacing', 0x10C}, {'combatIdleAiming', 0x114}, {'combatIdleLooking', "
         "0x11C}, {'dangerTriggerTime', 0x270}, {'retreatTime', 0x288}, {'coweringTime', 0x298}, "
         "{'hideBehindCoverTime', 0x2D0}, {'uncoverDelayTime', 0x33C}, {'targetSearchTime', 0x344}, "
         "{'pursuitPositionTime', 0x34C}, {'meleeLeapRange', 0x384}, {'guardPositionTime', 0x3B8}, "
         "{'combatPositionTime', 0x3C0}, {'noncombatIdleSpeechTime', 0x3F8}, {'combatIdleSpeechTime', 0x400}})",
         "strict strict strict strict strict strict strict strict strict strict strict strict strict strict strict "
         "strict strict strict strict strict strict strict"},
        {"the triggers of an Actor are signed words, its position counts unsigned",
         "return reads(actor, {{'friendsKilledTrigger', 0x278, 'FFFF'}, {'friendsRetreatingTrigger', 0x27A, 'FFFF'}, "
         "{'numPositionsCoord', 0x354, 'FFFF'}, {'numPositionsNormal', 0x356, 'FFFF'}})",
         "-1 -1 65535 65535"},
    });
}

// Contrasts integer fields with the float fields of the actor. A number with a fraction is refused
// by an integer setter, not rounded, and the refusal comes before that item is stored: {2.5, 5}
// leaves the four zero bytes as they were. A missing second item behaves differently, since by
// then the first one is in memory. A block gives its length both through the length operator and
// through count, and neither the block nor an index of it can be assigned.
TEST_F(TagStructures, ActorVariants) {
    // The case that offers 1.9 to minimumEnemyCount expects 7 behind the message because the case
    // above it stored 7; the two must stay together and in this order. For grenadeCount, {2, 5}
    // becomes 02000500, two little-endian words, where float bounds would take eight bytes. Twelve
    // bounds are listed, ten of floats and two of 16-bit integers, and the expected text holds one
    // strict for each pair in the same order, so a new pair needs a new word.
    expect_cases({
        {"16-bit bounds at their offsets", "actor_variant.grenadeCount = {2, 5}; return bytes(actor_variant, 0x1D0, 4)",
         "02000500"},
        {"a fraction is refused before anything is stored",
         "poke(actor_variant, 0x1D0, '00000000'); local e = bad_argument(function() actor_variant.grenadeCount = {2.5, "
         "5} end); return e .. ' ' .. bytes(actor_variant, 0x1D0, 4)",
         "number has no integer representation 00000000"},
        {"16-bit bounds need a table", "actor_variant.dropWeaponAmmo = 3", "error: Expected table"},
        {"an integer", "actor_variant.minimumEnemyCount = 7; return actor_variant.minimumEnemyCount", "7"},
        {"a fraction for an integer",
         "return bad_argument(function() actor_variant.minimumEnemyCount = 1.9 end) .. ' ' .. "
         "actor_variant.minimumEnemyCount",
         "number has no integer representation 7"},
        {"an unsigned word of -1",
         "actor_variant.forcedShaderPermutation = -1; return "
         "actor_variant.forcedShaderPermutation",
         "65535"},
        {"the length of a block", "return #actor_variant.changeColors .. ' ' .. actor_variant.changeColors.count",
         "2 2"},
        {"a block is not assigned", "actor_variant.changeColors = {}", "error: Invalid operation"},
        {"nor an index of it", "actor_variant.changeColors[0] = {}", "error: Invalid operation"},
        {"its elements lie 32 bytes apart",
         "local c = actor_variant.changeColors; return address(c[1]) - address(c[0])", "32"},
        {"an enumeration written",
         "actor_variant.grenadeType = 'grenade_type_human_fragmentation'; return "
         "bytes(actor_variant, 0x180, 2)",
         "0000"},
        {"the ten float bounds and two int16 bounds of an ActorVariant are strict",
         "return bounds(actor_variant, {{'crouchTime', 0x54}, {'runTime', 0x5C}, {'firstBurstDelayTime', 0x80}, "
         "{'desiredCombatRange', 0x9C}, {'burstReturnLength', 0xD4}, {'burstDuration', 0xE0}, {'burstSeparation', "
         "0xE8}, {'berserkFiringRanges', 0x168}, {'grenadeRanges', 0x194}, {'grenadeCount', 0x1D0}, "
         "{'dropWeaponLoaded', 0x1D8}, {'dropWeaponAmmo', 0x1E0}})",
         "strict strict strict strict strict strict strict strict strict strict strict strict"},
        {"an ActorVariant's minimumEnemyCount is signed, its forcedShaderPermutation unsigned",
         "return reads(actor_variant, {{'minimumEnemyCount', 0x186, 'FFFF'}, {'forcedShaderPermutation', 0x20C, "
         "'FFFF'}})",
         "-1 65535"},
    });
}

// The root and its elements have anchors from two enumerations whose texts differ only by the word
// child, and the same position has another number in each: center is 4 at the root and 5 in a
// static element. A setter accepts the texts of its own enumeration only and names that
// enumeration in its error. Mixing the two up would place elements wrongly without any error on
// reading, which is why both the texts and the stored numbers are checked.
TEST_F(TagStructures, WeaponHudInterfaces) {
    // Single-byte fields are tested beside a marked neighbour. With A5 poked at 0x149, frameRate =
    // 200 must give C8A5: the byte C8 is stored, the neighbour survives, and the signed getter
    // returns 200 - 256 = -56. A setter that wrote a 16-bit word would clear the A5. The crosshair
    // type is probed on both sides of its limit, 0x13 = 19 reading unknown and 0x12 = 18 giving
    // the last text.
    expect_cases({
        {"the root's anchor", "weapon_hud.anchor = 'h_u_d_interface_anchor_center'; return bytes(weapon_hud, 0x3C, 2)",
         "0400"},
        {"an element's anchor is another enumeration",
         "local s = weapon_hud.staticElements[0]; return fails(function() s.anchor = 'h_u_d_interface_anchor_center' "
         "end)",
         "Unknown value for HUDInterfaceChildAnchor enum"},
        {"with its own texts",
         "local s = weapon_hud.staticElements[0]; s.anchor = 'h_u_d_interface_child_anchor_center'; "
         "return bytes(s, 0x6, 2) .. ' ' .. s.anchor",
         "0500 h_u_d_interface_child_anchor_center"},
        {"a signed byte before a flag byte",
         "poke(weapon_hud, 0x149, 'A5'); weapon_hud.frameRate = 200; return bytes(weapon_hud, 0x148, 2) .. ' ' .. "
         "weapon_hud.frameRate",
         "C8A5 -56"},
        {"an unsigned word of -1",
         "weapon_hud.sequenceIndex = -1; return bytes(weapon_hud, 0x13C, 2) .. ' ' .. "
         "weapon_hud.sequenceIndex",
         "FFFF 65535"},
        {"a signed word keeps its low bits",
         "local s = weapon_hud.staticElements[0]; s.numberOfFlashes = 70000; return "
         "s.numberOfFlashes",
         "4464"},
        {"a byte before a flag byte",
         "local n = weapon_hud.numberElements[0]; poke(n, 0x69, '5A'); n.maximumNumberOfDigits = 3; return bytes(n, "
         "0x68, 2)",
         "035A"},
        {"a block is refused", "weapon_hud.crosshairs = {}", "error: Invalid operation"},
        {"a value record", "weapon_hud.staticElements[0].anchorOffset = {1, 2}", "error: Invalid operation"},
        {"a colour", "weapon_hud.staticElements[0].defaultColor = weapon_hud.staticElements[0].defaultColor",
         "error: Invalid operation"},
        {"a flag set", "weapon_hud.staticElements[0].scalingFlags = {}", "error: Invalid operation"},
        {"a dependency", "weapon_hud.overlayElements[0].overlayBitmap = 0", "error: Invalid operation"},
        {"a crosshair type past the last",
         "local c = weapon_hud.crosshairs[0]; poke(c, 0, '1300'); local past = c.crosshairType; poke(c, 0, '1200'); "
         "return past .. ' ' .. c.crosshairType",
         "unknown weapon_h_u_d_interface_crosshair_type_flash_when_firing_with_depleted_battery"},
        {"an overlay element's overlays",
         "local o = weapon_hud.overlayElements[0].overlays; return o.count .. ' ' .. (address(o[1]) - address(o[0])) "
         ".. "
         "' ' .. o[1].frameRate",
         "2 136 0"},
        {"a crosshair's overlays", "return #weapon_hud.crosshairs[0].crosshairOverlays", "1"},
        {"maximumNumberOfDigits of a WeaponHUDInterfaceNumber is a signed byte",
         "return reads(weapon_hud.numberElements[0], {{'maximumNumberOfDigits', 0x68, 'FF'}})", "-1"},
    });
}

// Covers a long flat structure in which the same group of fields repeats under different prefixes,
// so the risk lies in keys and neighbours. The block of the HUD background is spelt without a
// final s and those of the motion sensor with one, and the other spelling of either is an unknown
// field. The word unknown is what a getter returns for a value without a text, but a setter does
// not take it as input.
TEST_F(TagStructures, UnitHudInterfaces) {
    // The float cutoff accepts a number or a numeric string: 0.5 and '0.5' both give 0000003F, and
    // the field is cleared between them so that the second store is seen. Four marked bytes,
    // 5A00A5A5, become 5AFFA5A5 when the meter value is set to -1, which shows that exactly the
    // byte at 0x139 changes. The panel type is poked to FFFF before its first text is stored,
    // since that text has the value 0 and would not show over zeros. The final 00 is two block
    // lengths joined, not a byte.
    expect_cases({
        {"a float of a meter group",
         "unit_hud.healthPanelMeterMaxColorHealthFractionCutoff = 0.5; return "
         "bytes(unit_hud, 0x250, 4)",
         "0000003F"},
        {"a numeric string is a number",
         "poke(unit_hud, 0x250, '00000000'); "
         "unit_hud.healthPanelMeterMaxColorHealthFractionCutoff = '0.5'; return "
         "bytes(unit_hud, 0x250, 4)",
         "0000003F"},
        {"a signed byte between a flag byte and a word",
         "poke(unit_hud, 0x138, '5A00A5A5'); unit_hud.shieldPanelMeterMinimumMeterValue = -1; return bytes(unit_hud, "
         "0x138, 4)",
         "5AFFA5A5"},
        {"a word keeps its low 16 bits",
         "unit_hud.motionSensorBackgroundSequenceIndex = 65536; return "
         "unit_hud.motionSensorBackgroundSequenceIndex",
         "0"},
        {"the auxiliary overlays' anchor",
         "unit_hud.auxiliaryOverlayAnchor = 'h_u_d_interface_anchor_bottom_right'; "
         "return bytes(unit_hud, 0x380, 2)",
         "0300"},
        {"is no child anchor",
         "return fails(function() unit_hud.auxiliaryOverlayAnchor = 'h_u_d_interface_child_anchor_bottom_right' end)",
         "Unknown value for HUDInterfaceAnchor enum"},
        {"the one panel type",
         "local o = unit_hud.overlays[0]; poke(o, 0x68, 'FFFF'); o.type = "
         "'unit_h_u_d_interface_panel_type_integrated_light'; return bytes(o, 0x68, 2) .. ' ' .. "
         "o.type",
         "0000 unit_h_u_d_interface_panel_type_integrated_light"},
        {"unknown is no panel type", "return fails(function() unit_hud.overlays[0].type = 'unknown' end)",
         "Unknown value for UnitHUDInterfacePanelType enum"},
        {"nor is any other text", "return fails(function() unit_hud.meters[0].type = 'integrated_light' end)",
         "Unknown value for UnitHUDInterfacePanelType enum"},
        {"the overlays", "unit_hud.overlays = {}", "error: Invalid operation"},
        {"the sounds", "unit_hud.sounds = 1", "error: Invalid operation"},
        {"the meters", "unit_hud.meters = unit_hud.meters", "error: Invalid operation"},
        {"a background's overlay block", "unit_hud.hudBackgroundMultitexOverlay = {}", "error: Invalid operation"},
        {"a colour of a meter group's tail", "unit_hud.shieldPanelMeterOverchargeEmptyColor = 0",
         "error: Invalid operation"},
        {"the centre group's scaling flags", "unit_hud.motionSensorCenterScalingFlags = {}",
         "error: Invalid operation"},
        {"a block key with a final s too many", "return unit_hud.hudBackgroundMultitexOverlays",
         "error: Unknown field hudBackgroundMultitexOverlays"},
        {"and one with a final s too few", "return unit_hud.motionSensorBackgroundMultitexOverlay",
         "error: Unknown field motionSensorBackgroundMultitexOverlay"},
        {"the motion sensor groups' blocks",
         "return #unit_hud.motionSensorBackgroundMultitexOverlays .. "
         "#unit_hud.motionSensorForegroundMultitexOverlays",
         "00"},
    });
}

// Repeats the width and refusal rules on the grenade display, where the structure starts with its
// anchor at offset 0. Bytes, words, blocks and colours are told apart here by what their setters
// do: numbers are converted to the width of the field, while composite fields answer any
// assignment with "Invalid operation" and are changed through the object that their getter
// returns.
TEST_F(TagStructures, GrenadeHudInterfaces) {
    // The signed word shows both views of one store: 40000 is 0x9C40, written as 409C, and reads
    // back as 40000 - 65536 = -25536. The digit count is stored in front of a 5A flag byte and
    // must give 025A, so a store wider than one byte would be caught. A fraction such as 1.25 is
    // refused for a byte field just as for a word.
    expect_cases({
        {"a byte before a flag byte",
         "poke(grenade_hud, 0x139, '5A'); grenade_hud.totalGrenadesNumbersMaximumNumberOfDigits "
         "= 2; return bytes(grenade_hud, 0x138, 2)",
         "025A"},
        {"a signed word",
         "grenade_hud.flashCutoff = 40000; return bytes(grenade_hud, 0x148, 2) .. ' ' .. "
         "grenade_hud.flashCutoff",
         "409C -25536"},
        {"a fraction for a byte",
         "return bad_argument(function() grenade_hud.messagingInformationFrameRate = 1.25 end)",
         "number has no integer representation"},
        {"a byte", "grenade_hud.messagingInformationFrameRate = 12; return bytes(grenade_hud, 0x1C4, 1)", "0C"},
        {"the anchor", "grenade_hud.anchor = 'h_u_d_interface_anchor_top_right'; return bytes(grenade_hud, 0, 2)",
         "0100"},
        {"the overlays", "grenade_hud.totalGrenadesOverlays = {}", "error: Invalid operation"},
        {"the warning sounds", "grenade_hud.totalGrenadesWarningSounds = {}", "error: Invalid operation"},
        {"a multitexture overlay block", "grenade_hud.backgroundMultitextureOverlays = {}", "error: Invalid operation"},
        {"a colour", "grenade_hud.messagingInformationOverrideIconColor = 1", "error: Invalid operation"},
    });
}

// Follows a chain of nested blocks down to an effector, then checks the HUD globals and the meter.
// Reading bounds gives a fresh Lua table with copies of the two numbers, unlike flag sets,
// positions and colours, which are objects over the field. Changing an item of such a table does
// nothing to the tag; the whole table has to be assigned back. The icon colour shows the other
// kind: setting red to 0.5 through the object changes the bytes of the HUD globals at once.
TEST_F(TagStructures, HudGlobalsMetersAndMultitextureOverlays) {
    // Both globals are proxies over elements inside weapon_hud, effector lying in a block of
    // overlay. They stay valid for the whole table because the blocks keep their place, and they
    // read current bytes, so a poke in one case is seen by the next.
    lua.run("overlay = weapon_hud.staticElements[0].multitextureOverlays[0]; effector = overlay.effectors[0]");
    // The first four bounds cases are one sequence. {0.25, 0.75} is stored as 0000803E0000403F,
    // the edited copy and the refused number 5 leave it alone, and {0.5} then replaces the first
    // half, giving 0000003F0000403F. The table with the keys lower and upper fails already at
    // index 1, so it must leave those eight bytes unchanged. In the destination loop the format
    // writes v as a little-endian word, 0000 to 0300, to read the four texts in their numeric
    // order, while 0400 is unknown. A type of -3 is the word FDFF.
    expect_cases({
        {"bounds at their offsets", "effector.inBounds = {0.25, 0.75}; return bytes(effector, 0x48, 8)",
         "0000803E0000403F"},
        {"read as a new table",
         "local b = effector.inBounds; b[1] = 9; local again = effector.inBounds; return "
         "tostring(rawequal(b, again)) .. ' ' .. again[1] .. ' ' .. again[2]",
         "false 0.25 0.75"},
        {"bounds need a table", "return fails(function() effector.inBounds = 5 end) .. ' ' .. bytes(effector, 0x48, 8)",
         "Expected table 0000803E0000403F"},
        {"the first item is stored before the second is missed",
         "local e = bad_argument(function() effector.inBounds = {0.5} end); return e .. ' ' .. bytes(effector, 0x48, "
         "8)",
         "number expected, got nil 0000003F0000403F"},
        {"items are found by their index",
         "local e = bad_argument(function() effector.inBounds = {lower = 0, upper = 1} end); return e .. ' ' .. "
         "bytes(effector, 0x48, 8)",
         "number expected, got nil 0000003F0000403F"},
        {"a wave function", "effector.periodicFunction = 'wave_function_spark'; return bytes(effector, 0xB0, 2)",
         "0B00"},
        {"a destination type past the last", "poke(effector, 0x40, '0400'); return effector.destinationType",
         "unknown"},
        {"and the four before",
         "local texts = {}; for v = 0, 3 do poke(effector, 0x40, string.format('%02X00', v)); texts[#texts + 1] = "
         "effector.destinationType end; return table.concat(texts, ' ')",
         "h_u_d_interface_destination_type_tint_0_1 h_u_d_interface_destination_type_horizontal_offset "
         "h_u_d_interface_destination_type_vertical_offset h_u_d_interface_destination_type_fade_0_1"},
        {"an overlay anchor",
         "overlay.primaryAnchor = 'h_u_d_interface_multitexture_overlay_anchor_screen'; return "
         "bytes(overlay, 0x28, 2)",
         "0100"},
        {"past the two anchors", "poke(overlay, 0x28, '0200'); return overlay.primaryAnchor", "unknown"},
        {"a signed type", "overlay.type = -3; return bytes(overlay, 2, 2) .. ' ' .. overlay.type", "FDFF -3"},
        {"both blend functions are of one enumeration",
         "overlay.oneToTwoBlendFunction = 'h_u_d_interface_zero_to_one_blend_function_dot'; return bytes(overlay, "
         "0x30, "
         "2)",
         "0400"},
        {"a remap target's language",
         "local t = hud_globals.anniversaryHudRemaps[0].targets[0]; t.language = "
         "'h_u_d_globals_anniversary_remap_target_language_simplified_chinese'; return bytes(t, 0x10, 2)",
         "0C00"},
        {"a remap holds its targets at 0x10",
         "local r = hud_globals.anniversaryHudRemaps[0]; return address(r.targets) - address(r)", "16"},
        {"a meter's sequence index", "meter.stencilSequenceIndex = 70000; return meter.stencilSequenceIndex", "4464"},
        {"its flags", "meter.flags = {}", "error: Invalid operation"},
        {"its stencil data", "meter.encodedStencil = 0", "error: Invalid operation"},
        {"a float of the HUD globals", "hud_globals.hudScaleInMultiplayer = 1; return bytes(hud_globals, 0x1BC, 4)",
         "0000803F"},
        {"a rectangle", "hud_globals.defaultChapterTitleBounds = {0, 0, 1, 1}", "error: Invalid operation"},
        {"its icon colour has float components",
         "local c = hud_globals.iconColor; c.red = 0.5; return "
         "bytes(hud_globals, 0x74, 4)",
         "0000003F"},
        {"inBounds and outBounds of a HUDInterfaceMultitextureOverlayEffector are strict",
         "return bounds(effector, {{'inBounds', 0x48}, {'outBounds', 0x50}})", "strict strict"},
    });
}

// Covers text fields of 32 bytes, which hold at most 31 characters and a zero. The setter writes
// the text and its zero and leaves the rest, whereas the getter returns all 32 bytes, so the
// length of a name is 32 whatever it holds. A script that wants the plain text must cut it at the
// first zero. Fields called function are reached with a string index because the word is reserved
// in Lua.
TEST_F(TagStructures, UserInterfaceWidgets) {
    // The name starts at 4, so its 31st character lies at 4 + 30 = 0x22 and its zero at 0x23,
    // hence 6E00. After 'abcdefgh', the shorter 'abc' replaces the d with a zero and keeps efgh:
    // 6162630065666768. The function limit is 0xBD = 189, and 0xBE reads unknown. Storing
    // 2147483648 sets the top bit of the 32-bit field, which reads as -2147483648; likewise the
    // character 57344, or 0xE000, reads as -8192. The digit 0 has the value 9, so it stands behind
    // the digits 1 to 9.
    expect_cases({
        {"31 characters with their zero",
         "widget.name = string.rep('n', 31); return bytes(widget, 0x22, 2) .. ' ' .. "
         "#widget.name",
         "6E00 32"},
        {"32 characters are too long and change nothing",
         "return fails(function() widget.name = string.rep('x', 32) end) .. ' ' .. bytes(widget, 0x22, 2)",
         "String too long 6E00"},
        {"and so are more",
         "return fails(function() widget.name = string.rep('x', 40) end) .. ' ' .. "
         "widget.name:sub(1, 1)",
         "String too long n"},
        {"a short name keeps the old bytes behind its zero",
         "widget.name = 'abcdefgh'; widget.name = 'abc'; return bytes(widget, 4, 8) .. ' ' .. #widget.name",
         "6162630065666768 32"},
        {"a number is written as its text",
         "local h = widget.eventHandlers[0]; h.script = 12; return bytes(h, 0x28, 3)", "313200"},
        {"a text ends at its first zero byte",
         "local h = widget.eventHandlers[0]; poke(h, 0x28, 'AAAAAAAAAA'); h.script = 'run\\0this'; return "
         "bytes(h, 0x28, 5)",
         "72756E00AA"},
        {"the first event handler function",
         "local h = widget.eventHandlers[0]; poke(h, 6, 'FFFF'); h['function'] = "
         "'u_i_event_handler_reference_function_null'; return bytes(h, 6, 2)",
         "0000"},
        {"past the last function",
         "local h = widget.eventHandlers[0]; poke(h, 6, 'BE00'); local past = h['function']; "
         "poke(h, 6, 'BD00'); return past .. ' ' .. h['function']",
         "unknown u_i_event_handler_reference_function_load_game_menu_delete_finish"},
        {"an event type",
         "local h = widget.eventHandlers[0]; h.eventType = 'u_i_event_type_post_render'; return bytes(h, "
         "4, 2)",
         "2100"},
        {"the first game data input function",
         "local g = widget.gameDataInputs[0]; poke(g, 0, '3A00'); local last = "
         "g['function']; poke(g, 0, '3B00'); return last .. ' ' .. g['function']",
         "u_i_game_data_input_reference_function_network_settings_update unknown"},
        {"a signed 32-bit integer",
         "widget.millisecondsToAutoClose = 2147483648; return bytes(widget, 0x30, 4) .. ' ' .. "
         "widget.millisecondsToAutoClose",
         "00000080 -2147483648"},
        {"a character of a key",
         "local k = keyboard.virtualKeys[0]; k.lowercaseCharacter = 57344; return bytes(k, 2, "
         "2) .. ' ' .. k.lowercaseCharacter",
         "00E0 -8192"},
        {"the space key",
         "local k = keyboard.virtualKeys[0]; k.keyboardKey = 'virtual_keyboard_keyboard_key_space'; "
         "return bytes(k, 0, 2)",
         "2B00"},
        {"the digit 0 comes after the 9",
         "local k = keyboard.virtualKeys[0]; k.keyboardKey = "
         "'virtual_keyboard_keyboard_key_0'; return bytes(k, 0, 2) .. ' ' .. k.keyboardKey",
         "0900 virtual_keyboard_keyboard_key_0"},
        {"a replace function",
         "local r = widget.searchAndReplaceFunctions[0]; r.replaceFunction = "
         "'u_i_replace_function_build_number'; return bytes(r, 0x20, 2)",
         "0200"},
        {"a search string",
         "local r = widget.searchAndReplaceFunctions[0]; r.searchString = '<version>'; return "
         "bytes(r, 8, 2)",
         "3E00"},
        {"a device type",
         "device_defaults.deviceType = 'input_device_defaults_device_type_full_profile_definition'; "
         "return bytes(device_defaults, 0, 2)",
         "0200"},
        {"the device defaults' flags", "device_defaults.flags = {}", "error: Invalid operation"},
        {"their device id", "device_defaults.deviceId = 1", "error: Invalid operation"},
        {"their profile", "device_defaults.profile = device_defaults.profile", "error: Invalid operation"},
        {"the second flag set of a widget", "widget.flags_1 = {}", "error: Invalid operation"},
        {"its text colour", "widget.textColor = {1, 1, 1, 1}", "error: Invalid operation"},
        {"its game data inputs", "widget.gameDataInputs = {}", "error: Invalid operation"},
        {"its child widgets", "widget.childWidgets = {}", "error: Invalid operation"},
        {"three flag sets of three types",
         "local a, b, c = widget.flags, widget.flags_1, widget.flags_2; local ia, ib, ic = getmetatable(a).__index, "
         "getmetatable(b).__index, getmetatable(c).__index; return tostring(ia ~= ib and ib ~= ic and ia ~= ic) .. ' ' "
         ".. "
         "(address(b) - address(widget)) .. ' ' .. (address(c) - address(widget))",
         "true 286 336"},
        {"a flag set key needs its suffix", "return widget.flags_3", "error: Unknown field flags_3"},
    });
}

// Script blocks mix signed and unsigned 32-bit words under similar names: the root expression
// index of a script reads 4294967295 from FFFFFFFF, the initialization index of a global reads -1.
// Both setters accept -1 and store the same bytes, so a difference shows on reading only. The node
// record is no part of the scenario's fields, which is why it gets its own global before the
// others.
TEST_F(TagStructures, ScenarioScripts) {
    // No field leads to a script node: a DLL plugin pushes one, as the test does here.
    put_record("node", "ScenarioScriptNode");
    // The two proxies are taken after the node record is in place and are shared by the whole
    // table. scripts[0] is the script that has a parameter; the case about an empty block goes to
    // scripts[1] on purpose.
    lua.run("script = scenario.scripts[0]; global = scenario.globals[0]");
    // The data word of a node is handed out unconverted: 0000803F is the float 1.0 in memory, yet
    // reads as 0x3F800000 = 1065353216 even when the node's type is real. Storing 2^32 + 5 keeps
    // the low 32 bits, leaving 5. The name cases build on each other: 31 times s, then a refused
    // text of 32 that must leave 7373 at the start, then 'abc', giving 616263007373 with old
    // letters behind the zero. Setting is_global gives 0400, bit 2 of the flag word. An empty
    // block has length 0 and index 0 is already out of bounds.
    expect_cases({
        {"an unsigned expression index", "poke(script, 0x24, 'FFFFFFFF'); return script.rootExpressionIndex",
         "4294967295"},
        {"a signed one", "poke(global, 0x28, 'FFFFFFFF'); return global.initializationExpressionIndex", "-1"},
        {"-1 sets all 32 bits of either",
         "poke(script, 0x24, '00000000'); poke(global, 0x28, '00000000'); script.rootExpressionIndex = -1; "
         "global.initializationExpressionIndex = -1; return bytes(script, 0x24, 4) .. ' ' .. bytes(global, 0x28, 4)",
         "FFFFFFFF FFFFFFFF"},
        {"a node's salt keeps its low 16 bits", "node.salt = 70000; return node.salt", "4464"},
        {"its data word its low 32 bits", "node.data = 2^32 + 5; return node.data", "5"},
        {"data is a raw word whatever the type",
         "poke(node, 0x10, '0000803F'); node.type = "
         "'scenario_script_value_type_real'; return node.data",
         "1065353216"},
        {"and so is the index word", "node.indexUnion = -1; return node.indexUnion", "65535"},
        {"31 characters", "script.name = string.rep('s', 31); return bytes(script, 30, 2)", "7300"},
        {"32 characters change nothing",
         "return fails(function() script.name = string.rep('t', 32) end) .. ' ' .. bytes(script, 0, 2)",
         "String too long 7373"},
        {"a short name over a long one", "script.name = 'abc'; return bytes(script, 0, 6) .. ' ' .. #script.name",
         "616263007373 32"},
        {"a script type", "script.scriptType = 'scenario_script_type_dormant'; return bytes(script, 0x20, 2)", "0100"},
        {"is the whole text", "return fails(function() script.scriptType = 'dormant' end)",
         "Unknown value for ScenarioScriptType enum"},
        {"a value type past the last",
         "poke(script, 0x22, '3100'); local past = script.returnType; poke(script, 0x22, "
         "'3000'); return past .. ' ' .. script.returnType",
         "unknown scenario_script_value_type_scenery_name"},
        {"a global's type", "global.type = 'scenario_script_value_type_boolean'; return bytes(global, 0x20, 2)",
         "0500"},
        {"a parameter's",
         "local p = script.parameters[0]; p.returnType = 'scenario_script_value_type_unit'; return "
         "bytes(p, 0x20, 2) .. ' ' .. #p.name",
         "2600 32"},
        {"no parameters",
         "local p = scenario.scripts[1].parameters; return #p .. ' ' .. fails(function() return p[0] "
         "end)",
         "0 Index out of bounds"},
        {"parameters are not assigned", "script.parameters = {}", "error: Invalid operation"},
        {"nor are a node's flags", "node.flags = {}", "error: Invalid operation"},
        {"one bit of them", "poke(node, 6, '0000'); node.flags.is_global = true; return bytes(node, 6, 2)", "0400"},
        {"a node has no base", "return node.name", "error: Unknown field name"},
        {"the names of a ScenarioScript, a ScenarioScriptParameter and a ScenarioGlobal",
         "return names(script, {{'name', 0}}) .. ' ' .. names(scenario.scripts[0].parameters[0], {{'name', 0}}) .. ' ' "
         ".. names(global, {{'name', 0}})",
         "31 31 31"},
        {"the value word of a ScenarioScriptNode is raw and unsigned, its index word too",
         "return reads(node, {{'data', 0x10, 'FFFFFFFF'}, {'indexUnion', 0x2, 'FFFF'}})", "4294967295 65535"},
    });
}

// Checks records that carry several fields of one kind with numbered keys, such as four spawn
// types and a row of item collections. The number in a key counts from zero, so type_2 is the
// third word. A dependency is an object over its place in the record and cannot be assigned, not
// even with itself. Team indices are plain unsigned words here, without an enumeration of texts.
TEST_F(TagStructures, ScenarioSpawnsAndNetgame) {
    // This replaces the globals equipment and flag, which SetUp had set to the tags of those
    // names, with elements of the scenario's netgame blocks. Within this test they mean the
    // blocks; the next SetUp puts the tags back.
    lua.run("equipment = scenario.netgameEquipment[0]; start = scenario.playerStartingLocations[0]; "
            "starting = scenario.startingEquipment[0]; object_name = scenario.objectNames[0]; "
            "flag = scenario.netgameFlags[0]");
    // Four words of value 1 are poked from 0x14 on, so that a store at the wrong index shows:
    // type_2 lies at 0x14 + 2 * 2 = 0x18, and only that word may change to 0200. The position lies
    // at distance 0 from its record, and x = 2.5 through it appears as 00002040 in the record's
    // own first bytes. The object type 0x0C = 12 is the first value without a text, and a vehicle
    // is 1. The refused name of 32 letters p is checked by the o that the case before left.
    expect_cases({
        {"a signed spawn time", "poke(equipment, 0xE, 'FFFF'); return equipment.spawnTime", "-1"},
        {"an unsigned team index", "poke(equipment, 0xC, 'FFFF'); return equipment.teamIndex", "65535"},
        {"an unsigned 32-bit word",
         "equipment.unknownFfffffff = -1; return bytes(equipment, 0x10, 4) .. ' ' .. "
         "equipment.unknownFfffffff",
         "FFFFFFFF 4294967295"},
        {"one of four spawn types",
         "poke(start, 0x14, '0100010001000100'); start.type_2 = 'scenario_spawn_type_slayer'; "
         "return bytes(start, 0x14, 8)",
         "0100010002000100"},
        {"is the whole text", "return fails(function() start.type_2 = 'slayer' end)",
         "Unknown value for ScenarioSpawnType enum"},
        {"the sixth item collection", "local d = starting.itemCollection_6; return address(d) - address(starting)",
         "140"},
        {"is not assigned", "starting.itemCollection_6 = starting.itemCollection_6", "error: Invalid operation"},
        {"a position is a point over the field",
         "local p = start.position; p.x = 2.5; return bytes(start, 0, 4) .. ' ' .. (address(p) - address(start))",
         "00002040 0"},
        {"and is not assigned", "start.position = {1, 2, 3}", "error: Invalid operation"},
        {"an object type", "object_name.objectType = 'object_type_vehicle'; return bytes(object_name, 0x20, 2)",
         "0100"},
        {"past the last object type", "poke(object_name, 0x20, '0C00'); return object_name.objectType", "unknown"},
        {"an object name of 31 characters", "object_name.name = string.rep('o', 31); return bytes(object_name, 30, 2)",
         "6F00"},
        {"of 32",
         "return fails(function() object_name.name = string.rep('p', 32) end) .. ' ' .. "
         "object_name.name:sub(1, 1)",
         "String too long o"},
        {"a netgame flag type", "flag.type = 'scenario_netgame_flag_type_hill_flag'; return bytes(flag, 0x10, 2)",
         "0800"},
        {"its weapon group", "flag.weaponGroup = 0", "error: Invalid operation"},
        {"the equipment's flag bit", "equipment.flags.levitate = true; return bytes(equipment, 0, 1)", "01"},
        {"teamIndex of a ScenarioPlayerStartingLocation and of a ScenarioNetgameEquipment is a plain unsigned integer",
         "return reads(start, {{'teamIndex', 0x10, 'FFFF'}}) .. ' ' .. reads(equipment, {{'teamIndex', 0xC, 'FFFF'}}) "
         ".. ' ' .. stores(start, {{'teamIndex', 3}})",
         "65535 65535 stored"},
    });
}

// Goes down from an encounter to its squads, their starting locations and the firing positions,
// each held in a block of its parent. The same key respawnDelay exists in encounter and squad at
// different offsets, 0x2C and 0x8C, and both are tested because they belong to separate
// structures. Flag sets with one bit for each group letter cannot be replaced as a whole; scripts
// set the letters one at a time.
TEST_F(TagStructures, ScenarioEncounters) {
    // Each line of proxies builds on the one before: squad needs encounter and location needs
    // squad, so the order of these assignments matters. The cases rely on the first element being
    // there in each of the four blocks.
    lua.run("encounter = scenario.encounters[0]; squad = encounter.squads[0]; "
            "location = squad.startingLocations[0]; position = encounter.firingPositions[0]");
    // The six poked bytes at 0x26 cover three words: one reads -1, the search behaviour between
    // them is 0, and manualBspIndex reads 65535. Group letter z has the value 0x19 = 25, and the
    // same number is its bit in a flag set: bit 25 of a 32-bit word lies in the fourth byte, so
    // pursuing.z gives 00000002 after the four bytes were cleared. The signed byte turns 200 into
    // -56. The loop over the seven flag sets counts refusals, so a key that is misspelt or
    // assignable lowers the 7.
    expect_cases({
        {"bounds read from their two floats",
         "poke(encounter, 0x2C, '0000C03F00002040'); local b = encounter.respawnDelay; b[1] = 7; return "
         "encounter.respawnDelay[1] .. ' ' .. encounter.respawnDelay[2]",
         "1.5 2.5"},
        {"a squad's bounds written", "squad.respawnDelay = {2, 5}; return bytes(squad, 0x8C, 8)", "000000400000A040"},
        {"the first item is stored before the second is missed",
         "poke(squad, 0x8C, '0000000000000000'); local e = bad_argument(function() squad.respawnDelay = {2} end); "
         "return "
         "e .. ' ' .. bytes(squad, 0x8C, 8)",
         "number expected, got nil 0000004000000000"},
        {"bounds need a table", "squad.respawnDelay = 2", "error: Expected table"},
        {"a signed byte",
         "location.sequenceId = -1; local a = bytes(location, 0x12, 1) .. ' ' .. location.sequenceId; "
         "location.sequenceId = 200; return a .. ' ' .. location.sequenceId",
         "FF -1 -56"},
        {"a signed word and an unsigned one",
         "poke(encounter, 0x26, 'FFFF0000FFFF'); return encounter.one .. ' ' .. encounter.manualBspIndex", "-1 65535"},
        {"a search behaviour",
         "poke(encounter, 0x28, '0100'); local never = encounter.searchBehavior; poke(encounter, "
         "0x28, '0300'); return never .. ' ' .. encounter.searchBehavior",
         "scenario_search_behavior_never unknown"},
        {"written", "encounter.searchBehavior = 'scenario_search_behavior_tenacious'; return bytes(encounter, 0x28, 2)",
         "0200"},
        {"a group index", "position.groupIndex = 'scenario_group_index_z'; return bytes(position, 0xC, 2)", "1900"},
        {"is the whole text", "return fails(function() position.groupIndex = 'z' end)",
         "Unknown value for ScenarioGroupIndex enum"},
        {"the squad's seven flag sets are not assigned",
         "local refused = 0; for _, key in ipairs({'attacking', 'attackingSearch', 'attackingGuard', 'defending', "
         "'defendingSearch', 'defendingGuard', 'pursuing'}) do if fails(function() squad[key] = {} end) == 'Invalid "
         "operation' then refused = refused + 1 end end; return refused",
         "7"},
        {"their bits are set one by one",
         "poke(squad, 0x6C, '00000000'); squad.pursuing.z = true; return bytes(squad, "
         "0x6C, 4)",
         "00000002"},
        {"a squad's return state", "squad.returnState = 'scenario_return_state_fleeing'; return bytes(squad, 0x26, 2)",
         "0B00"},
        {"squads lie 232 bytes apart", "local s = encounter.squads; return address(s[1]) - address(s[0])", "232"},
        {"and are not assigned", "encounter.squads[1] = {}", "error: Invalid operation"},
        {"an encounter's own player starting locations",
         "local p = encounter.playerStartingLocations; p[0].facing = 0.5; return #p .. ' ' .. p[0].facing", "1 0.5"},
        {"a platoon's state change",
         "local p = encounter.platoons[0]; p.maneuverWhen = "
         "'scenario_change_attacking_defending_state_when_all_dead'; return bytes(p, 0x3C, 2)",
         "0900"},
        {"respawnDelay of a ScenarioEncounter and of a ScenarioSquad are strict bounds",
         "return bounds(encounter, {{'respawnDelay', 0x2C}}) .. ' ' .. bounds(squad, {{'respawnDelay', 0x8C}})",
         "strict strict"},
        {"actorType of a ScenarioSquad and of a ScenarioActorStartingLocation is a plain unsigned integer",
         "return reads(squad, {{'actorType', 0x20, 'FFFF'}}) .. ' ' .. reads(location, {{'actorType', 0x18, 'FFFF'}})",
         "65535 65535"},
        {"the names of a ScenarioEncounter, a ScenarioSquad and a ScenarioPlatoon",
         "return names(encounter, {{'name', 0}}) .. ' ' .. names(squad, {{'name', 0}}) .. ' ' .. "
         "names(encounter.platoons[0], {{'name', 0}})",
         "31 31 31"},
    });
}

// Tests two records whose first word comes before the name, so their names start at 4 and not at 0
// as in other scenario blocks. The title has a field whose key really is unknown; it returns a
// number and has nothing to do with the text unknown that an enumeration gives for a value past
// its last. Its text colour has components of one byte, where other structures use floats.
TEST_F(TagStructures, ScenarioFunctionsAndCutsceneTitles) {
    // The global is called scenario_function since function is a reserved word in Lua and could
    // not name a variable.
    lua.run("scenario_function = scenario.functions[0]; title = scenario.cutsceneTitles[0]");
    // A second wave function at 0x2E is set to 4 beforehand, and cosine stored at 0x2A must give
    // 020000000400, leaving both words behind it alone. Bounds stored as the integers {0, 1} come
    // back as 0.0 and 1.0, because the getter returns floats and Lua writes them with a fraction.
    // The unknown key reads 2A000000 as 42, and after a store of -1 as 4294967295, so it is
    // unsigned. Red at 255 changes the single byte at 0x3E.
    expect_cases({
        {"a wave function beside another",
         "poke(scenario_function, 0x2E, '0400'); scenario_function['function'] = 'wave_function_cosine'; return "
         "bytes(scenario_function, 0x2A, 6)",
         "020000000400"},
        {"is the whole text", "return fails(function() scenario_function['function'] = 'cosine' end)",
         "Unknown value for WaveFunction enum"},
        {"a signed step count and an unsigned scale",
         "poke(scenario_function, 0x3C, 'FFFF'); poke(scenario_function, 0x44, 'FFFF'); return "
         "scenario_function.stepCount .. ' ' .. scenario_function.scaleResultBy",
         "-1 65535"},
        {"bounds at their offsets", "scenario_function.bounds = {0, 1}; return bytes(scenario_function, 0x48, 8)",
         "000000000000803F"},
        {"read as a new table",
         "local a, b = scenario_function.bounds, scenario_function.bounds; return "
         "tostring(rawequal(a, b)) .. ' ' .. b[1] .. ' ' .. b[2]",
         "false 0.0 1.0"},
        {"a justification", "poke(title, 0x34, '0100'); return title.justification", "scenario_justification_right"},
        {"written", "title.justification = 'scenario_justification_center'; return bytes(title, 0x34, 2)", "0200"},
        {"past the last", "poke(title, 0x34, '0300'); return title.justification", "unknown"},
        {"the key named unknown", "poke(title, 0, '2A000000'); return title.unknown", "42"},
        {"written as 32 bits", "title.unknown = -1; return bytes(title, 0, 4) .. ' ' .. title.unknown",
         "FFFFFFFF 4294967295"},
        {"a colour changed in place", "local c = title.textColor; c.red = 255; return bytes(title, 0x3E, 1)", "FF"},
        {"and not assigned", "title.textColor = {}", "error: Invalid operation"},
        {"nor are the text bounds", "title.textBounds = {}", "error: Invalid operation"},
        {"a text style", "title.textStyle = 'scenario_text_style_underline'; return bytes(title, 0x32, 2)", "0400"},
        {"bounds of a ScenarioFunction is strict", "return bounds(scenario_function, {{'bounds', 0x48}})", "strict"},
        {"the names of a ScenarioFunction and a ScenarioCutsceneTitle lie behind their first word",
         "return names(scenario_function, {{'name', 4}}) .. ' ' .. names(title, {{'name', 4}})", "31 31"},
    });
}

// Covers a fixed array of six words, which follows the rules of strict bounds at a greater length:
// a table is required, reading gives a new table, and items are stored one after the other until
// one is missing. An array that is too short is therefore written in part before the error is
// raised, and a script that catches the error finds the tag changed.
TEST_F(TagStructures, ScenarioCommandsAndConversations) {
    // Commands belong to a command list, participants and lines to a conversation; the three
    // proxies are taken from the first element of each. Having participant and line side by side
    // lets one table cover both records of the conversation.
    lua.run(
        "command = scenario.commandLists[0].commands[0]; participant = scenario.aiConversations[0].participants[0]; "
        "line = scenario.aiConversations[0].lines[0]");
    // The partial store starts from twelve zero bytes, and {1, 2, 3} leaves
    // 010002000300000000000000: three words written, the fourth item missed. An item of -1 is kept
    // as FFFF and reads 65535. Setting v[1] = 5 in the table that was read changes a copy, so the
    // field still gives 65535. In a command, the same bytes FFFF are -1 for the atom modifier and
    // 65535 for a point index. Atom types take the full text with its prefix; 'go_to' alone is
    // refused although the full text stores 1.
    expect_cases({
        {"six words in order", "participant.variantNumbers = {1, 2, 3, 4, 5, 6}; return bytes(participant, 0x18, 12)",
         "010002000300040005000600"},
        {"read as a new table", "local v = participant.variantNumbers; return table.concat(v, ',')", "1,2,3,4,5,6"},
        {"items stored until one is missed",
         "poke(participant, 0x18, '000000000000000000000000'); local e = bad_argument(function() "
         "participant.variantNumbers = {1, 2, 3} end); return e .. ' ' .. bytes(participant, 0x18, 12)",
         "number expected, got nil 010002000300000000000000"},
        {"an array needs a table", "participant.variantNumbers = 7", "error: Expected table"},
        {"items keep their low 16 bits",
         "participant.variantNumbers = {-1, 0, 0, 0, 0, 0}; local v = participant.variantNumbers; v[1] = 5; return "
         "bytes(participant, 0x18, 2) .. ' ' .. participant.variantNumbers[1]",
         "FFFF 65535"},
        {"a signed modifier and an unsigned point",
         "poke(command, 2, 'FFFF'); poke(command, 0xC, 'FFFF'); return "
         "command.atomModifier .. ' ' .. command.point_1",
         "-1 65535"},
        {"an atom type", "command.atomType = 'scenario_atom_type_go_to'; return bytes(command, 0, 2)", "0100"},
        {"is the whole text", "return fails(function() command.atomType = 'go_to' end)",
         "Unknown value for ScenarioAtomType enum"},
        {"an addressee",
         "line.addressee = 'scenario_addressee_player'; return bytes(line, 4, 2) .. ' ' .. line.addressee",
         "0100 scenario_addressee_player"},
        {"past the last", "poke(line, 4, '0300'); return line.addressee", "unknown"},
        {"a line's dependency is changed through its object", "line.variant_3 = line.variant_3",
         "error: Invalid operation"},
        {"a participant's encounter name",
         "return fails(function() participant.encounterName = string.rep('e', 32) end)", "String too long"},
        {"its actor type", "participant.actorType = 'actor_type_marine'; return bytes(participant, 6, 2)", "0700"},
        {"its flags", "participant.flags = {}", "error: Invalid operation"},
    });
}

// One key can mean different things at different levels: surfaces is a block at the root of the
// BSP, but inside a lightmap material it is a signed index that can be stored. The raw data fields
// are returned as tables that stand over their place in the tag, at 320 and 532 bytes, not as
// copied strings. Colours can be changed component by component through their object but not
// replaced.
TEST_F(TagStructures, StructureBsps) {
    // All four proxies come from the first elements of the BSP's blocks. The name
    // collision_material keeps the collision entry apart from the lightmap material, because the
    // two have different fields, material being an enumeration key in the former.
    lua.run("cluster = bsp.clusters[0]; material = bsp.lightmaps[0].materials[0]; fog_plane = bsp.fogPlanes[0]; "
            "collision_material = bsp.collisionMaterials[0]");
    // World bounds are poked as 1.0 and 2.0, and setting b[2] = 9 in the table read must leave
    // 00000040 at 0xCC. The poke at 0x40 is 0000FFFF so that the marker count, the second of the
    // two words, is the one that reads -1. Dirt is value 0, so the field is set to 5 first; the
    // next case sets 5 again and expects the old material behind the error, metal_hollow. Green
    // lies at 0x2C and becomes 0000003F for 0.5. The last case reads -1 from four FF bytes, then
    // stores 5 as 05000000.
    expect_cases({
        {"world bounds read from their two floats",
         "poke(bsp, 0xC8, '0000803F00000040'); local b = bsp.worldBoundsX; b[2] = 9; return bsp.worldBoundsX[1] .. ' ' "
         ".. "
         "bsp.worldBoundsX[2] .. ' ' .. bytes(bsp, 0xCC, 4)",
         "1.0 2.0 00000040"},
        {"the clusters",
         "poke(cluster, 0, '0700'); local c = bsp.clusters; return #c .. ' ' .. c.count .. ' ' .. c[0].sky", "1 1 7"},
        {"an unsigned word and a signed one beside it",
         "poke(cluster, 0, 'FFFF'); poke(cluster, 0x40, '0000FFFF'); return cluster.sky .. ' ' .. "
         "cluster.lensFlareMarkerCount",
         "65535 -1"},
        {"a material's surfaces are a number",
         "material.surfaces = 5; return bytes(material, 0x14, 4) .. ' ' .. "
         "material.surfaces",
         "05000000 5"},
        {"the root's are a block", "return #bsp.surfaces", "2"},
        {"a fog plane's front region",
         "fog_plane.frontRegion = 70000; local a = fog_plane.frontRegion; "
         "fog_plane.frontRegion = -1; return a .. ' ' .. fog_plane.frontRegion",
         "4464 65535"},
        {"the first material type",
         "poke(collision_material, 0x12, '0500'); collision_material.material = "
         "'material_type_dirt'; return bytes(collision_material, 0x12, 2)",
         "0000"},
        {"a text of another enumeration",
         "poke(collision_material, 0x12, '0500'); return fails(function() collision_material.material = "
         "'vertex_type_model_compressed' end) .. ' ' .. collision_material.material",
         "Unknown value for MaterialType enum material_type_metal_hollow"},
        {"a material's flags", "material.flags = material.flags", "error: Invalid operation"},
        {"its centroid", "material.centroid = {0, 0, 0}", "error: Invalid operation"},
        {"its plane", "material.plane = {0, 0, 1, 0}", "error: Invalid operation"},
        {"its colour changed through its object", "material.ambientColor.green = 0.5; return bytes(material, 0x2C, 4)",
         "0000003F"},
        {"its vertex types",
         "material.lightmapVerticesType = 'vertex_type_structure_bsp_compressed_lightmap_vertices'; "
         "return bytes(material, 0xC4, 2)",
         "0300"},
        {"cluster data is an object over the field",
         "return (address(bsp.clusterData) - address(bsp)) .. ' ' .. "
         "(address(bsp.soundPasData) - address(bsp))",
         "320 532"},
        {"and is not a copy",
         "return type(bsp.clusterData) .. ' ' .. tostring(rawget(bsp.clusterData, '_type') ~= nil)", "table true"},
        {"the three world bounds of a ScenarioStructureBsp are strict",
         "return bounds(bsp, {{'worldBoundsX', 0xC8}, {'worldBoundsY', 0xD0}, {'worldBoundsZ', 0xD8}})",
         "strict strict strict"},
        {"surfaces of a ScenarioStructureBSPMaterial is a signed index, not a block",
         "local m = bsp.lightmaps[0].materials[0]; return reads(m, {{'surfaces', 0x14, 'FFFFFFFF'}}) .. ' ' .. "
         "stores(m, {{'surfaces', 5}}) .. ' ' .. bytes(m, 0x14, 4)",
         "-1 stored 05000000"},
    });
}

// A part of a gbxmodel extends the part of a plain model: keys that it lacks are passed on to the
// base, and an error about a key that neither has comes at the end of that chain. The plain part
// does not know the keys of the extended one, so localNodeCount fails there. The node indices are
// an array of 22 single bytes, written item by item like the shorter arrays.
TEST_F(TagStructures, ModelsAndCollisionGeometries) {
    // The part is the extended one; cases about the plain part fetch theirs from model instead.
    // The material and the node belong to the collision geometry, not to either model.
    lua.run("part = gbxmodel.geometries[0].parts[0]; material = collision.materials[0]; node = collision.nodes[0]");
    // The array cases are a sequence. Items of 300 are 0x12C, of which the low byte 2C = 44 is
    // kept in all 22 places. Then 21 nines are stored before the missing item stops the setter,
    // and the two bytes at 0x80 show the border: 0x6C + 20 = 0x80 is the 21st item, now 09, and
    // the 22nd still holds the 2C of the case before. A count of 257 becomes 01. Writing 'ab' over
    // 'abcdef' gives 6162006465660000, since the zero takes the place of the c.
    expect_cases({
        {"a key of the base", "poke(part, 4, '0700'); return part.shaderIndex", "7"},
        {"a key that neither has", "return part.localNodes", "error: Unknown field localNodes"},
        {"assigned", "part.localNodes = 1", "error: Unknown field localNodes"},
        {"22 node indices",
         "local t = {}; for k = 1, 22 do t[k] = k end; part.localNodeIndices = t; return bytes(part, 0x6C, 22)",
         "0102030405060708090A0B0C0D0E0F10111213141516"},
        {"an index keeps its low 8 bits",
         "local t = {}; for k = 1, 22 do t[k] = 300 end; part.localNodeIndices = t; return bytes(part, 0x6C, 1) .. ' ' "
         ".. "
         "part.localNodeIndices[22]",
         "2C 44"},
        {"21 items are stored before the 22nd is missed",
         "local t = {}; for k = 1, 21 do t[k] = 9 end; local e = bad_argument(function() part.localNodeIndices = t "
         "end); "
         "return e .. ' ' .. bytes(part, 0x80, 2)",
         "number expected, got nil 092C"},
        {"an array needs a table", "part.localNodeIndices = 1", "error: Expected table"},
        {"the node count", "part.localNodeCount = 257; return bytes(part, 0x6B, 1)", "01"},
        {"collision bounds at their offsets", "collision.x = {1.5, 2.5}; return bytes(collision, 0x268, 8)",
         "0000C03F00002040"},
        {"the first item is stored before the second is missed",
         "poke(collision, 0x268, '0000000000000000'); local e = bad_argument(function() collision.x = {1.5} end); "
         "return e "
         ".. ' ' .. bytes(collision, 0x268, 8)",
         "number expected, got nil 0000C03F00000000"},
        {"bounds need a table", "collision.z = 3", "error: Expected table"},
        {"a model's parts are plain parts",
         "local p = model.geometries[0].parts[0]; return fails(function() return "
         "p.localNodeCount end)",
         "Unknown field localNodeCount"},
        {"a gbxmodel's lie 132 bytes apart",
         "local p = gbxmodel.geometries[0].parts; return address(p[1]) - address(p[0])", "132"},
        {"31 characters", "material.name = string.rep('m', 31); return bytes(material, 0x1E, 2)", "6D00"},
        {"32", "return fails(function() material.name = string.rep('m', 32) end)", "String too long"},
        {"two characters over six",
         "poke(material, 0, '0000000000000000'); material.name = 'abcdef'; material.name = 'ab'; return "
         "bytes(material, 0, "
         "8)",
         "6162006465660000"},
        {"a signed word after unsigned ones",
         "poke(node, 0x20, 'FFFF'); poke(node, 0x32, 'FFFF'); return node.region .. "
         "' ' .. node.nameThing",
         "65535 -1"},
        {"an unsigned 32-bit word",
         "local p = model.geometries[0].parts[0]; p.doNotCrashTheGame = -1; return "
         "p.doNotCrashTheGame",
         "4294967295"},
        {"a function type",
         "collision.shieldFailureFunction = 'function_type_cosine'; return bytes(collision, 0xEC, 2)", "0500"},
        {"a material type",
         "collision.shieldMaterialType = 'material_type_hunter_shield'; return bytes(collision, 0xD2, "
         "2)",
         "2000"},
        {"localNodeCount of a GBXModelGeometryPart is an unsigned byte",
         "return reads(gbxmodel.geometries[0].parts[0], {{'localNodeCount', 0x6B, 'FF'}})", "255"},
        {"x, y and z of a ModelCollisionGeometry are strict bounds",
         "return bounds(collision, {{'x', 0x268}, {'y', 0x270}, {'z', 0x278}})", "strict strict strict"},
    });
}

// Covers animation records and the units that use them. Pairs of 32-bit flag words look like
// bounds to a script, a table of two numbers, but are unsigned integers and not floats. Two
// structures have a block of ik points under nearly the same key, ikPoints in a seat and ikPoint
// in its weapon; each refuses the other's spelling. Frame data is an object at a fixed distance in
// the record and cannot be assigned.
TEST_F(TagStructures, ModelAnimations) {
    // The overlay comes from the objects block of the animations tag, and seat_weapon is nested in
    // seat, which has to be fetched first. The case texts call the unit entry a seat.
    lua.run("animation = animations.animations[0]; overlay = animations.objects[0]; seat = animations.units[0]; "
            "seat_weapon = seat.weapons[0]");
    // The partial pair expects 0700000000000000, whose second half is the 0 that the case before
    // stored as {-1, 0}; with another value there the expected text would change. The foot frame
    // index is a signed byte: FF reads -1 and 200 reads 200 - 256 = -56. Type 3 has no text,
    // overlay is 1, and the refused text unknown leaves overlay in place, which the last part of
    // that case reads back. The name's 31st character is at 0x1E, directly before the closing zero
    // at 0x1F.
    expect_cases({
        {"a pair of flag words",
         "poke(animation, 0x6C, 'FFFFFFFF05000000'); local d = animation.nodeRotationFlagData; "
         "return d[1] .. ' ' .. d[2]",
         "4294967295 5"},
        {"written", "animation.nodeScaleFlagData = {-1, 0}; return bytes(animation, 0x7C, 8)", "FFFFFFFF00000000"},
        {"the first word is stored before the second is missed",
         "local e = bad_argument(function() animation.nodeScaleFlagData = {7} end); return e .. ' ' .. "
         "bytes(animation, "
         "0x7C, 8)",
         "number expected, got nil 0700000000000000"},
        {"a pair needs a table", "animation.nodeTransformFlagData = 7", "error: Expected table"},
        {"a signed byte",
         "poke(animation, 0x40, 'FF'); local a = animation.leftFootFrameIndex; "
         "animation.leftFootFrameIndex = 200; return a .. ' ' .. animation.leftFootFrameIndex",
         "-1 -56"},
        {"a type past the last", "poke(animation, 0x20, '0300'); return animation.type", "unknown"},
        {"written", "animation.type = 'animation_type_overlay'; return bytes(animation, 0x20, 2)", "0100"},
        {"unknown is no type", "return fails(function() animation.type = 'unknown' end) .. ' ' .. animation.type",
         "Unknown value for AnimationType enum animation_type_overlay"},
        {"an overlay's function", "overlay['function'] = 'animation_function_d_out'; return bytes(overlay, 2, 2)",
         "0300"},
        {"its function controls",
         "overlay.functionControls = 'animation_function_controls_scale'; return bytes(overlay, "
         "4, 2)",
         "0100"},
        {"a seat has ik points", "return #seat.ikPoints .. ' ' .. fails(function() return seat.ikPoint end)",
         "0 Unknown field ikPoint"},
        {"a weapon one ik point",
         "return #seat_weapon.ikPoint .. ' ' .. fails(function() return seat_weapon.ikPoints "
         "end)",
         "0 Unknown field ikPoints"},
        {"31 characters", "animation.name = string.rep('a', 31); return bytes(animation, 0x1E, 2)", "6100"},
        {"32", "return fails(function() animation.name = string.rep('a', 32) end)", "String too long"},
        {"frame data is an object over the field", "return address(animation.frameData) - address(animation)", "160"},
        {"and is not assigned", "animation.frameData = animation.frameData", "error: Invalid operation"},
    });
}

// A short table for the mass points of a physics tag, where two index words are signed although
// they refer to other entries, so that FFFF reads as -1. The friction type has the values 0 to 3
// and reads unknown beyond them. As with other points, the position is an object whose components
// can be stored while the field as such refuses assignment.
TEST_F(TagStructures, PhysicsMassPoints) {
    // The cases share the first mass point, and the name that one case stores is what the next one
    // checks after a refused store.
    lua.run("point = physics.massPoints[0]");
    // 40000 stored in the powered mass point reads back as 40000 - 65536 = -25536. The friction
    // type up is 3, and the poked 4 is the first value without a text. Setting y to 2 changes the
    // four bytes at 0x3C to 00000040, one float behind the start of the position. The name of 32
    // letters q must leave the p of the case before it.
    expect_cases({
        {"a signed model node", "poke(point, 0x22, 'FFFF'); return point.modelNode", "-1"},
        {"a signed powered mass point", "point.poweredMassPoint = 40000; return point.poweredMassPoint", "-25536"},
        {"a friction type", "point.frictionType = 'physics_friction_type_up'; return bytes(point, 0x5C, 2)", "0300"},
        {"past the last", "poke(point, 0x5C, '0400'); return point.frictionType", "unknown"},
        {"31 characters", "point.name = string.rep('p', 31); return bytes(point, 0x1E, 2)", "7000"},
        {"32 change nothing",
         "return fails(function() point.name = string.rep('q', 32) end) .. ' ' .. point.name:sub(1, "
         "1)",
         "String too long p"},
        {"the position is not assigned", "point.position = {1, 2, 3}", "error: Invalid operation"},
        {"but changed through its object", "point.position.y = 2; return bytes(point, 0x3C, 4)", "00000040"},
    });
}

// Shows the two kinds of bounds side by side. Lenient bounds, such as a reflection's brightness,
// take each item on its own: a nil item leaves its half as it was, and no error is raised. Strict
// bounds, such as its radius, require both items. They also differ in the error for a value that
// is no table, "Invalid value type" for the lenient kind and "Expected table" for the strict one,
// so the message tells which setter a key has.
TEST_F(TagStructures, LensFlaresAndDecals) {
    // The one reflection serves the whole table, and the brightness cases use it in sequence.
    lua.run("reflection = lens_flare.reflections[0]");
    // Brightness is first set to {0.25, 0.75}; {nil, 0.5} then keeps 0.25 and replaces the second
    // half, so the result depends on the first case. The two scaled-by fields share one
    // enumeration and get different values, 3 and 1, to show that each key has its own offset.
    // Alpha is the first component of a reflection's colour, at 0x60, while a decal's colour has
    // none and raises an error, hence the false from pcall. Decal types end at 3 and occlusion
    // directions at 2. The two flag sets lie 112 bytes apart and have different types.
    expect_cases({
        {"partial bounds keep their fractions",
         "reflection.brightness = {0.25, 0.75}; local b = reflection.brightness; "
         "return b[1] .. ' ' .. b[2]",
         "0.25 0.75"},
        {"and so do a decal's", "decal.intensity = {0.25, 0.75}; local b = decal.intensity; return b[1] .. ' ' .. b[2]",
         "0.25 0.75"},
        {"a nil item keeps its half",
         "reflection.brightness = {nil, 0.5}; local b = reflection.brightness; return b[1] "
         ".. ' ' .. b[2]",
         "0.25 0.5"},
        {"partial bounds need a table", "reflection.brightness = 1", "error: Invalid value type"},
        {"bounds need a table", "reflection.radius = 1", "error: Expected table"},
        {"the first item is stored before the second is missed",
         "local e = bad_argument(function() reflection.radius = {1} end); return e .. ' ' .. reflection.radius[1]",
         "number expected, got nil 1.0"},
        {"two fields of one enumeration",
         "reflection.radiusScaledBy = 'lens_flare_radius_scaled_by_distance_from_center'; "
         "reflection.brightnessScaledBy = "
         "'lens_flare_radius_scaled_by_rotation'; return bytes(reflection, 0x30, 2) .. ' ' .. bytes(reflection, 0x3C, "
         "2)",
         "0300 0100"},
        {"a decal's colour bounds are plural and have no alpha",
         "return tostring((pcall(function() return decal.colorLowerBounds.alpha end))) .. ' ' .. fails(function() "
         "return "
         "decal.colorLowerBound end)",
         "false Unknown field colorLowerBound"},
        {"a reflection's are singular and have one",
         "reflection.colorUpperBound.alpha = 0.5; return bytes(reflection, 0x60, 4) .. ' ' .. fails(function() return "
         "reflection.colorUpperBounds end)",
         "0000003F Unknown field colorUpperBounds"},
        {"all four are read-only",
         "local refused = 0; for _, f in ipairs({function() decal.colorLowerBounds = 0 end, function() "
         "decal.colorUpperBounds = 0 end, function() reflection.colorLowerBound = 0 end, function() "
         "reflection.colorUpperBound = 0 end}) do if fails(f) == 'Invalid operation' then refused = refused + 1 end "
         "end; "
         "return refused",
         "4"},
        {"a decal type past the four",
         "poke(decal, 2, '0400'); local past = decal.type; poke(decal, 2, '0300'); return "
         "past .. ' ' .. decal.type",
         "unknown decal_type_painted_sign"},
        {"an occlusion direction past the three",
         "poke(lens_flare, 0x14, '0300'); return "
         "lens_flare.occlusionOffsetDirection",
         "unknown"},
        {"a reflection's two flag sets",
         "local a, b = reflection.flags, reflection.moreFlags; return tostring(getmetatable(a).__index ~= "
         "getmetatable(b).__index) .. ' ' .. (address(b) - address(a))",
         "true 112"},
        {"signed animation counts",
         "decal.animationLoopFrame = 65535; decal.animationSpeed = -2; return "
         "decal.animationLoopFrame .. ' ' .. decal.animationSpeed",
         "-1 -2"},
        {"an unsigned bitmap index", "reflection.bitmapIndex = -1; return reflection.bitmapIndex", "65535"},
        {"a LensFlareReflection's radius is strict and its brightness lenient",
         "return bounds(reflection, {{'radius', 0x28}, {'brightness', 0x34}})", "strict lenient"},
        {"of the bounds of a Decal only intensity is lenient",
         "return bounds(decal, {{'radius', 0x18}, {'intensity', 0x2C}, {'lifetime', 0x78}, {'decayTime', 0x80}})",
         "strict lenient strict strict"},
    });
}

// Checks how a key falls through the chain of bases. An equipment looks among its own keys, then
// the item's, then the object's; a scenery goes to its own base and then to the object without
// ever passing the item. A key that no link knows gives an unknown field, for reading and for
// assigning alike. Composite fields refuse assignment at whichever link they are found, so the
// derived proxies behave like the object itself.
TEST_F(TagStructures, ObjectsAndItems) {
    // The object types are poked at offset 0, which is the object part of every tag here: 6 reads
    // as scenery and 4 as garbage. Base key moreFlags lies at 382 = 0x17E, the offset where its
    // first bit then appears as 01. The refusal loop tries 6 tags with 3 keys each and must count
    // 18. A number key is turned into text on its way down, so equipment[7] reports the field 7.
    // Garbage and equipment share the item words, with pickupTextIndex unsigned (70000 gives 4464)
    // and hudMessageValueScale signed (40000 gives -25536).
    expect_cases({
        {"a scenery answers its base's key", "return address(scenery.moreFlags) - address(scenery)", "382"},
        {"and the object's", "poke(scenery, 0, '0600'); return scenery.objectType", "object_type_scenery"},
        {"but no item's", "return scenery.itemFlags", "error: Unknown field itemFlags"},
        {"nor does a sound scenery", "sound_scenery.itemFlags = {}", "error: Unknown field itemFlags"},
        {"a sound scenery's base key",
         "sound_scenery.moreFlags.off_in_pegasus = true; return "
         "tostring(sound_scenery.moreFlags.off_in_pegasus) .. ' ' .. bytes(sound_scenery, 0x17E, 1)",
         "true 01"},
        {"a placeholder knows the same keys",
         "return type(placeholder.moreFlags) .. ' ' .. placeholder.objectType .. ' ' "
         ".. fails(function() return placeholder.pickupTextIndex end)",
         "table object_type_biped Unknown field pickupTextIndex"},
        {"a garbage answers the item's and the object's keys",
         "poke(garbage, 0, '0400'); return type(garbage.itemFlags) .. ' ' .. garbage.objectType",
         "table object_type_garbage"},
        {"but not the equipment's", "return garbage.powerupType", "error: Unknown field powerupType"},
        {"an equipment answers its own",
         "equipment.powerupType = 'equipment_powerup_type_double_speed'; return "
         "bytes(equipment, 0x308, 2) .. ' ' .. tostring(equipment.scale)",
         "0100 0.0"},
        {"an unsigned item word", "garbage.pickupTextIndex = 70000; return garbage.pickupTextIndex", "4464"},
        {"a signed one", "garbage.hudMessageValueScale = 40000; return garbage.hudMessageValueScale", "-25536"},
        {"the first item is stored before the second is missed",
         "local e = bad_argument(function() equipment.detonationDelay = {1.5} end); return e .. ' ' .. "
         "bytes(equipment, 0x2E0, 8)",
         "number expected, got nil 0000C03F00000000"},
        {"composite keys are refused on every structure of a chain",
         "local refused = 0; for _, tag in ipairs({object, scenery, sound_scenery, placeholder, garbage, equipment}) "
         "do "
         "for _, key in ipairs({'flags', 'attachments', 'model'}) do if fails(function() tag[key] = {} end) == "
         "'Invalid "
         "operation' then refused = refused + 1 end end end; return refused",
         "18"},
        {"an object has no base", "return object.moreFlags", "error: Unknown field moreFlags"},
        {"a number key reaches the object's accessor as its text", "return equipment[7]", "error: Unknown field 7"},
        {"detonationDelay of an Item is strict, also through an Equipment",
         "return bounds(equipment, {{'detonationDelay', 0x2E0}})", "strict"},
        {"an Item's pickupTextIndex is unsigned and its hudMessageValueScale signed",
         "return reads(equipment, {{'pickupTextIndex', 0x180, 'FFFF'}, {'hudMessageValueScale', 0x188, 'FFFF'}})",
         "65535 -1"},
    });
}

// Devices add a link between the object and the concrete device. A light fixture, a control and a
// machine all answer device and object keys, but do not see each other's own keys. The machine
// also shows that a name is no guide to the type of a field: doorOpenTimeTicks is an unsigned
// 32-bit integer and delayTimeTicks is a float, so the first turns -1 into 4294967295 and the
// second keeps the fraction of 2.5.
TEST_F(TagStructures, Devices) {
    // Type 9 at offset 0 is a light fixture. The float 2.5 is looked up as bytes at 0x28C, where
    // an integer setter would have refused it. Flags are offered both a table and a number, and
    // each gives "Invalid operation", since the refusal does not look at the value. The control's
    // callValue at 0x294 confirms that its own fields are counted from the start of the whole tag,
    // with the device part in front.
    expect_cases({
        {"a light fixture answers the device's key", "return type(light_fixture.deviceFlags)", "table"},
        {"and the object's", "poke(light_fixture, 0, '0900'); return light_fixture.objectType",
         "object_type_device_light_fixture"},
        {"but no machine's", "return light_fixture.machineType", "error: Unknown field machineType"},
        {"a machine's unsigned word", "machine.elevatorNode = 70000; return machine.elevatorNode", "4464"},
        {"its unsigned 32-bit ticks", "machine.doorOpenTimeTicks = -1; return machine.doorOpenTimeTicks", "4294967295"},
        {"a float despite its name",
         "machine.delayTimeTicks = 2.5; return machine.delayTimeTicks .. ' ' .. "
         "bytes(machine, 0x28C, 4)",
         "2.5 00002040"},
        {"a control's dependency", "control.on = {}", "error: Invalid operation"},
        {"the device's flags", "machine.deviceFlags = {}", "error: Invalid operation"},
        {"the machine's flags", "machine.machineFlags = 0", "error: Invalid operation"},
        {"a machine type", "machine.machineType = 'machine_type_gear'; return bytes(machine, 0x290, 2)", "0200"},
        {"a control's own keys start after the device", "control.callValue = 0.5; return bytes(control, 0x294, 4)",
         "0000003F"},
    });
}

// A projectile rests directly on the object, so object keys work and item keys do not, although a
// projectile may look like an item. Its material responses are block elements without a base and
// know their own keys only. Within one response, potentialBetween is lenient and its neighbour
// potentialAnd is strict, so the two must not be given the same setter.
TEST_F(TagStructures, Projectiles) {
    // The key is singular although it leads to a block; the distance case reads its second element
    // too.
    lua.run("response = projectile.projectileMaterialResponse[0]");
    // The lenient sequence starts from poked bytes for 0.25 and 0.75. {nil, 5} keeps the first
    // four bytes, 0000803E, and writes 0000A040 for 5 behind them. For strict bounds {1} gives
    // 0000803F and then the error, with the second half still zero; the projectile's timer does
    // the same at 0x1BC. Object type 5 is a projectile, a default response of 5 has no text, and
    // the noise quiet is 4. The number 3 is refused by both kinds of bounds but with different
    // messages.
    expect_cases({
        {"partial bounds keep their fractions",
         "poke(response, 0x2C, '0000803E0000403F'); local b = "
         "response.potentialBetween; return b[1] .. ' ' .. b[2]",
         "0.25 0.75"},
        {"a nil item keeps its half", "response.potentialBetween = {nil, 5}; return bytes(response, 0x2C, 8)",
         "0000803E0000A040"},
        {"partial bounds need a table", "response.potentialBetween = 3", "error: Invalid value type"},
        {"strict bounds store the first item and miss the second",
         "local e = bad_argument(function() response.potentialAnd = {1} end); return e .. ' ' .. bytes(response, 0x34, "
         "8)",
         "number expected, got nil 0000803F00000000"},
        {"the projectile's timer alike",
         "local e = bad_argument(function() projectile.timer = {1} end); return e .. ' ' .. bytes(projectile, 0x1BC, "
         "8)",
         "number expected, got nil 0000803F00000000"},
        {"strict bounds need a table", "projectile.timer = 3", "error: Expected table"},
        {"a projectile answers the object's keys",
         "poke(projectile, 0, '0500'); return projectile.objectType .. ' ' .. "
         "type(projectile.model)",
         "object_type_projectile table"},
        {"but no item's", "return projectile.itemFlags", "error: Unknown field itemFlags"},
        {"a material response has no base", "return response.objectType", "error: Unknown field objectType"},
        {"its responses lie 160 bytes apart",
         "local r = projectile.projectileMaterialResponse; return address(r[1]) - "
         "address(r[0])",
         "160"},
        {"a response past the last", "poke(response, 2, '0500'); return response.defaultResponse", "unknown"},
        {"a noise", "projectile.detonationNoise = 'object_noise_quiet'; return bytes(projectile, 0x1F0, 2)", "0400"},
        {"timer, airDamageRange and waterDamageRange of a Projectile are strict bounds",
         "return bounds(projectile, {{'timer', 0x1BC}, {'airDamageRange', 0x1D0}, {'waterDamageRange', 0x1DC}})",
         "strict strict strict"},
        {"potentialBetween of a ProjectileMaterialResponse is lenient, potentialAnd strict",
         "return bounds(response, {{'potentialBetween', 0x2C}, {'potentialAnd', 0x34}})", "lenient strict"},
    });
}

// Looks at the elements of the blocks that every object tag has, taken from a scenery. Elements
// stand alone: an attachment does not pass unknown keys to the object that holds it. An object
// function's bounds are lenient like other partial bounds, while dependencies, colours and blocks
// inside the elements refuse assignment just as they do in a root structure.
TEST_F(TagStructures, ObjectBlockElements) {
    // The four proxies come from four blocks of the scenery, each with at least one element in the
    // map. object_function has its longer name because function is reserved in Lua.
    lua.run("attachment = scenery.attachments[0]; object_function = scenery.functions[0]; "
            "change_colors = scenery.changeColors[0]; resource = scenery.predictedResources[0]");
    // The usage field starts at 0x148 and is 32 bytes long, so the 31st letter is at 0x166 and the
    // zero at 0x167, the last byte of the field; the next case checks that a refused text leaves
    // the 75 of that letter u at the front. A number given as a marker is written as its digits,
    // 313200 for 12. Bounds start as 0.5 and 1.5, and {nil, 2} keeps the 0.5. The resource index
    // is unsigned and the step count signed.
    expect_cases({
        {"a usage of 31 characters ends in the field's last byte",
         "object_function.usage = string.rep('u', 31); return bytes(object_function, 0x166, 2)", "7500"},
        {"one of 32 changes nothing",
         "return fails(function() object_function.usage = string.rep('v', 32) end) .. ' ' .. "
         "bytes(object_function, 0x148, 1)",
         "String too long 75"},
        {"a number as a marker", "attachment.marker = 12; return bytes(attachment, 0x10, 3)", "313200"},
        {"partial bounds",
         "poke(object_function, 0x28, '0000003F0000C03F'); local b = object_function.bounds; return b[1] "
         ".. ' ' .. b[2]",
         "0.5 1.5"},
        {"a nil item keeps its half",
         "object_function.bounds = {nil, 2}; local b = object_function.bounds; return b[1] "
         ".. ' ' .. b[2]",
         "0.5 2.0"},
        {"a signed step count", "object_function.stepCount = 40000; return object_function.stepCount", "-25536"},
        {"an unsigned resource index", "resource.resourceIndex = 70000; return resource.resourceIndex", "4464"},
        {"a resource's handle", "resource.tag = 1", "error: Invalid operation"},
        {"a change colour's permutations", "change_colors.permutations = {}", "error: Invalid operation"},
        {"its lower bound", "change_colors.colorLowerBound = {1, 1, 1}", "error: Invalid operation"},
        {"an attachment's type", "attachment.type = attachment.type", "error: Invalid operation"},
        {"an attachment has no base", "return attachment.objectType", "error: Unknown field objectType"},
        {"a resource type", "resource.type = 'predicted_resource_type_sound'; return bytes(resource, 0, 2)", "0100"},
        {"a change colour's scale",
         "change_colors.scaleBy = 'function_scale_by_b_in'; return bytes(change_colors, 2, 2)", "0200"},
        {"its permutations' elements", "return #change_colors.permutations", "1"},
    });
}

// A unit answers object keys for reading and writing, and a key of neither part fails both ways.
// It has both kinds of bounds, a lenient pitch range and a strict pair of 16-bit actor counts. The
// acceleration scale exists in the unit and in the seat under similar keys but as different types:
// a point with x, y and z in the unit, a vector with k as its last component in the seat.
TEST_F(TagStructures, UnitsAndSeats) {
    // The seat is an element of the unit's block and has no link back to the unit, so object keys
    // fail on it.
    lua.run("seat = unit.seats[0]");
    // The pitch range holds {-0.5, 0.5} when {[2] = 1.25} arrives, so -0.5 stays and the upper
    // half changes; a table with a hole is enough for lenient bounds. The seat's 0.75 is read
    // after a refused number to show that the failed store changed nothing. {1, 3} in the actor
    // counts is 01000300, and {1} over zeros leaves 01000000. Both z and k set to 1 give 0000803F,
    // at 0x208 in the unit and at 0x6C in the seat, while k on the unit's point raises an error.
    expect_cases({
        {"an object key reads the object part", "poke(unit, 0, '0000'); return unit.objectType", "object_type_biped"},
        {"and writes it", "unit.boundingRadius = 2; return bytes(unit, 4, 4)", "00000040"},
        {"a key of neither", "return unit.itemFlags", "error: Unknown field itemFlags"},
        {"assigned", "unit.itemFlags = 1", "error: Unknown field itemFlags"},
        {"partial bounds keep their fractions",
         "unit.pitchRange = {-0.5, 0.5}; local b = unit.pitchRange; return b[1] .. "
         "' ' .. b[2]",
         "-0.5 0.5"},
        {"a second item alone", "unit.pitchRange = {[2] = 1.25}; local b = unit.pitchRange; return b[1] .. ' ' .. b[2]",
         "-0.5 1.25"},
        {"partial bounds need a table", "unit.pitchRange = 3", "error: Invalid value type"},
        {"and so do a seat's",
         "seat.pitchRange = {nil, 0.75}; return fails(function() seat.pitchRange = 3 end) .. ' ' .. "
         "seat.pitchRange[2]",
         "Invalid value type 0.75"},
        {"16-bit bounds", "unit.spawnedActorCount = {1, 3}; return bytes(unit, 0x25C, 4)", "01000300"},
        {"the first item is stored before the second is missed",
         "poke(unit, 0x25C, '00000000'); local e = bad_argument(function() unit.spawnedActorCount = {1} end); return e "
         ".. "
         "' ' .. bytes(unit, 0x25C, 4)",
         "number expected, got nil 01000000"},
        {"a point on the unit, a vector on the seat",
         "unit.seatAccelerationScale.z = 1; seat.accelerationScale.k = 1; return bytes(unit, 0x208, 4) .. ' ' .. "
         "bytes(seat, 0x6C, 4) .. ' ' .. tostring((pcall(function() return unit.seatAccelerationScale.k end)))",
         "0000803F 0000803F false"},
        {"both are read-only",
         "return fails(function() unit.seatAccelerationScale = {} end) .. ' ' .. fails(function() "
         "seat.accelerationScale = {} end)",
         "Invalid operation Invalid operation"},
        {"an unsigned seat word", "poke(seat, 0xEC, 'FFFF'); return seat.hudTextMessageIndex", "65535"},
        {"a seat has no base", "return seat.objectType", "error: Unknown field objectType"},
        {"a camera marker name", "return fails(function() unit.cameraMarkerName = string.rep('c', 32) end)",
         "String too long"},
        {"a Unit's pitchRange is lenient and its spawnedActorCount strict, a UnitSeat's pitchRange lenient",
         "return bounds(unit, {{'pitchRange', 0x1EC}, {'spawnedActorCount', 0x25C}}) .. ' ' .. bounds(seat, "
         "{{'pitchRange', 0xC8}})",
         "lenient strict lenient"},
        {"the camera marker names of a Unit",
         "return names(unit, {{'cameraMarkerName', 0x1A8}, {'cameraSubmergedMarkerName', 0x1C8}})", "31 31"},
    });
}

// Bipeds and vehicles add their own part behind a common unit part, with the object part at the
// front. The same unit and object keys therefore lie at the same distances in both, and only their
// own keys differ. Neither sees the other's keys: the chain leads from the concrete tag down to
// the unit and the object, never sideways.
TEST_F(TagStructures, BipedsAndVehicles) {
    // Seats are found at 740 and attachments at 320 in both tags. The own part begins at 752 =
    // 0x2F0: the vehicle's flags are there, and the biped has the float movingTurningSpeed first,
    // with its flags at 756. The value 0.1 has no exact 32-bit form, so the oversteering case
    // formats it with three decimals instead of comparing the full number. A node index of -2
    // becomes FEFF and reads 65534, and a grenade count of -1 stored through the vehicle shows as
    // FFFF at 0x2C6 of the unit part.
    expect_cases({
        {"a unit key, an object key and an own key of a biped",
         "return (address(biped.seats) - address(biped)) .. ' ' .. (address(biped.attachments) - address(biped)) .. ' "
         "' .. "
         "(address(biped.bipedFlags) - address(biped))",
         "740 320 756"},
        {"and of a vehicle",
         "return (address(vehicle.seats) - address(vehicle)) .. ' ' .. (address(vehicle.attachments) "
         "- address(vehicle)) .. ' ' .. (address(vehicle.vehicleFlags) - address(vehicle))",
         "740 320 752"},
        {"a key of none of the three", "return biped.vehicleFlags", "error: Unknown field vehicleFlags"},
        {"assigned", "vehicle.bipedFlags = 1", "error: Unknown field bipedFlags"},
        {"the first own field follows the unit part", "biped.movingTurningSpeed = 1; return bytes(biped, 0x2F0, 4)",
         "0000803F"},
        {"the first item is stored before the second is missed",
         "local e = bad_argument(function() vehicle.aiOversteeringBounds = {0.1} end); return e .. ' ' .. "
         "string.format('%.3f', vehicle.aiOversteeringBounds[1])",
         "number expected, got nil 0.100"},
        {"an unsigned node index",
         "biped.headModelNodeIndex = -2; return bytes(biped, 0x4E6, 2) .. ' ' .. "
         "biped.headModelNodeIndex",
         "FEFF 65534"},
        {"a vehicle type", "vehicle.vehicleType = 'vehicle_type_turret'; return bytes(vehicle, 0x2F4, 2)", "0600"},
        {"a unit key written through a vehicle", "vehicle.grenadeCount = -1; return bytes(vehicle, 0x2C6, 2)", "FFFF"},
        {"aiOversteeringBounds of a Vehicle is strict", "return bounds(vehicle, {{'aiOversteeringBounds', 0x398}})",
         "strict"},
    });
}

// A weapon passes keys on to the item and the object, but powerupType belongs to the equipment, a
// sibling, and stays unknown. Its triggers are block elements without a base, so even the item key
// scale fails on them. Two trigger fields with similar names have different setters: error is
// strict and errorAngle is lenient.
TEST_F(TagStructures, WeaponsAndTriggers) {
    // The first of the weapon's two triggers is used for all cases but the one that measures their
    // distance.
    lua.run("trigger = weapon.triggers[0]");
    // The label field is filled with 41 in all 32 bytes before 20 letters l are written. The three
    // bytes from the 20th on must be 6C0041: the last letter, its zero and an untouched old byte.
    // A setter that padded the field would turn the 41 into 00. The error angle goes from {0.25,
    // 0.5} to 0.25 and 0.75 when a nil comes first. A magazine of -1 reads 65535, whereas the four
    // round counts listed at the end read -1 from the same bytes.
    expect_cases({
        {"an item key", "weapon.scale = 0.5; return bytes(weapon, 0x184, 4)", "0000003F"},
        {"an object key", "poke(weapon, 0, '0200'); return weapon.objectType", "object_type_weapon"},
        {"a key of none of the three", "return weapon.powerupType", "error: Unknown field powerupType"},
        {"a label of 20 characters keeps the bytes behind its zero",
         "poke(weapon, 0x30C, string.rep('41', 32)); weapon.label = string.rep('l', 20); return bytes(weapon, 0x30C + "
         "19, "
         "3) .. ' ' .. #weapon.label",
         "6C0041 32"},
        {"31 characters fill the field", "weapon.label = string.rep('m', 31); return bytes(weapon, 0x30C + 30, 2)",
         "6D00"},
        {"32 change nothing",
         "return fails(function() weapon.label = string.rep('n', 32) end) .. ' ' .. "
         "weapon.label:sub(1, 1)",
         "String too long m"},
        {"partial bounds keep their fractions",
         "trigger.errorAngle = {0.25, 0.5}; local b = trigger.errorAngle; return "
         "b[1] .. ' ' .. b[2]",
         "0.25 0.5"},
        {"a nil item keeps its half",
         "trigger.errorAngle = {nil, 0.75}; local b = trigger.errorAngle; return b[1] .. ' ' "
         ".. b[2]",
         "0.25 0.75"},
        {"partial bounds need a table", "trigger.errorAngle = 1", "error: Invalid value type"},
        {"strict bounds store the first item and miss the second",
         "local e = bad_argument(function() trigger.error = {1} end); return e .. ' ' .. bytes(trigger, 0x30, 8)",
         "number expected, got nil 0000803F00000000"},
        {"an unsigned magazine", "trigger.magazine = -1; return trigger.magazine", "65535"},
        {"a signed rounds per shot", "trigger.roundsPerShot = -1; return trigger.roundsPerShot", "-1"},
        {"the triggers",
         "local t = weapon.triggers; return #t .. ' ' .. (address(t[1]) - address(t[0])) .. ' ' .. "
         "type(t[1].firingEffects)",
         "2 276 table"},
        {"a trigger has no base", "return trigger.scale", "error: Unknown field scale"},
        {"maximumRateOfFire and error of a WeaponTrigger are strict, errorAngle lenient",
         "return bounds(trigger, {{'maximumRateOfFire', 0x4}, {'error', 0x30}, {'errorAngle', 0x7C}})",
         "strict strict lenient"},
        {"a WeaponTrigger's magazine is unsigned, its round counts signed",
         "return reads(trigger, {{'magazine', 0x20, 'FFFF'}, {'roundsPerShot', 0x22, 'FFFF'}, {'minimumRoundsLoaded', "
         "0x24, 'FFFF'}, {'projectilesBetweenContrails', 0x26, 'FFFF'}, {'projectilesPerShot', 0x6E, 'FFFF'}})",
         "65535 -1 -1 -1 -1"},
        {"a Weapon's zoomMagnificationRange is strict and its label a name",
         "return bounds(weapon, {{'zoomMagnificationRange', 0x3DC}}) .. ' ' .. names(weapon, {{'label', 0x30C}})",
         "strict 31"},
    });
}

// Two tags share many keys but not their offsets, nor all their fields. In both, the lower damage
// bound is a single float and the upper one a pair, so a table is wrong for the first and a number
// for the second. Wave functions and function types are separate enumerations, and a text of one
// is refused by a field of the other. The order of category and side effect cannot be carried over
// from other pairs, so adjacent words are checked together.
TEST_F(TagStructures, DamageEffects) {
    // The category shotgun, 12, must land at 0x1C6 and leave the poked 3 in front of it: 03000C00.
    // In the continuous effect the side effect emp, 3, goes to 0x124 and leaves the 5 behind it.
    // Five keys are given the texts' last value in turn, and the four final letters of each
    // reading join to five times late. The refusal count is 5 keys times 3 values = 15; nil is
    // tried outside the inner loop because ipairs stops at a nil and would never offer it.
    expect_cases({
        {"a single lower bound and a pair for the upper one",
         "return fails(function() damage.damageUpperBound = 1 end) .. ' ' .. bad_argument(function() "
         "damage.damageLowerBound = {1} end)",
         "Expected table number expected, got table"},
        {"in the continuous effect too",
         "return fails(function() continuous_damage.damageUpperBound = 1 end) .. ' ' .. bad_argument(function() "
         "continuous_damage.damageLowerBound = {1} end)",
         "Expected table number expected, got table"},
        {"a wave function",
         "damage.cameraShakingWobbleFunction = 'wave_function_jitter'; "
         "continuous_damage.cameraShakingWobbleFunction = 'wave_function_jitter'; return bytes(damage, "
         "0xE8, 2) .. ' ' .. bytes(continuous_damage, 0x58, 2)",
         "0900 0900"},
        {"five function types",
         "local stored = ''; for _, key in ipairs({'fadeFunction', 'lowFrequencyVibrateFadeFunction', "
         "'highFrequencyVibrateFadeFunction', 'temporaryCameraImpulseFadeFunction', 'cameraShakingFalloffFunction'}) "
         "do "
         "damage[key] = 'function_type_very_late'; stored = stored .. damage[key]:sub(-4) end; return stored",
         "latelatelatelatelate"},
        {"a wave function is no function type",
         "return fails(function() damage.fadeFunction = 'wave_function_jitter' end)",
         "Unknown value for FunctionType enum"},
        {"two adjacent words",
         "poke(damage, 0x1C4, '0300'); damage.damageCategory = 'damage_effect_category_shotgun'; "
         "return bytes(damage, 0x1C4, 4)",
         "03000C00"},
        {"and in the continuous effect",
         "poke(continuous_damage, 0x126, '0500'); continuous_damage.damageSideEffect = "
         "'damage_effect_side_effect_emp'; return bytes(continuous_damage, 0x124, 4)",
         "03000500"},
        {"composites are refused whatever the value",
         "local refused = 0; for _, key in ipairs({'flags', 'color', 'sound', 'damageFlags', "
         "'damageInstantaneousAcceleration'}) do for _, value in ipairs({0, {}}) do if fails(function() damage[key] = "
         "value end) == 'Invalid operation' then refused = refused + 1 end end; if fails(function() damage[key] = nil "
         "end) == 'Invalid operation' then refused = refused + 1 end end; return refused",
         "15"},
        {"a key of the other structure only",
         "return fails(function() return continuous_damage.duration end) .. ' ' .. "
         "fails(function() continuous_damage.jitter = {1, 2} end)",
         "Unknown field duration Unknown field jitter"},
        {"a material's float", "continuous_damage.hunterShield = 0.5; return bytes(continuous_damage, 0x1E0, 4)",
         "0000003F"},
    });
}

// The weather's particle type and the particle tag are separate structures that share an
// enumeration for their orientation. A particle type has two flag sets, flags and flags_1, of
// different types at 32 and 518 bytes. Lenient rotation and strict animation rates lie directly
// next to each other, so a setter with the wrong offset would damage the other pair. The particle
// count is a pair of floats despite being called a count.
TEST_F(TagStructures, ParticlesAndWeatherParticles) {
    // particle_type belongs to the weather tag; the global particle stays the particle tag in this
    // test, unlike in the test of effects.
    lua.run("particle_type = weather.particleTypes[0]");
    // Rotation rate starts at 1.0 and 0.0. {nil, 2} gives 0000803F00000040, and the empty table
    // that follows must leave exactly those bytes, since both items are nil. Animation rate, eight
    // bytes earlier at 0x104, takes the 1 of {1} and then fails. In the particle, 70000 reads 4464
    // from both words because its low half is below 32768; the sign shows with -1, which gives
    // 65535 for the first sequence index and -1 for a sequence count.
    expect_cases({
        {"a name of 31 characters", "particle_type.name = string.rep('r', 31); return bytes(particle_type, 30, 2)",
         "7200"},
        {"of 32",
         "return fails(function() particle_type.name = string.rep('s', 32) end) .. ' ' .. bytes(particle_type, 0, "
         "1)",
         "String too long 72"},
        {"partial bounds: the high half alone",
         "poke(particle_type, 0x10C, '0000803F00000000'); particle_type.rotationRate = {nil, 2}; return "
         "bytes(particle_type, 0x10C, 8)",
         "0000803F00000040"},
        {"an empty table changes nothing", "particle_type.rotationRate = {}; return bytes(particle_type, 0x10C, 8)",
         "0000803F00000040"},
        {"partial bounds need a table", "particle_type.rotationRate = 5", "error: Invalid value type"},
        {"strict bounds store the first item and miss the second",
         "local e = bad_argument(function() particle_type.animationRate = {1} end); return e .. ' ' .. "
         "bytes(particle_type, 0x104, 8)",
         "number expected, got nil 0000803F00000000"},
        {"strict bounds need a table", "particle_type.animationRate = 5", "error: Expected table"},
        {"a particle count of floats", "particle_type.particleCount = {0.5, 2.5}; return bytes(particle_type, 0xA4, 8)",
         "0000003F00002040"},
        {"two fields of one enumeration",
         "particle_type.renderMode = 'particle_orientation_parallel_to_direction'; particle.orientation = "
         "'particle_orientation_parallel_to_direction'; return bytes(particle_type, 0x1A4, 2) .. ' ' .. "
         "bytes(particle, "
         "0xAC, 2)",
         "0100 0100"},
        {"two flag sets of two types",
         "local a, b = particle_type.flags, particle_type.flags_1; return tostring(getmetatable(a).__index ~= "
         "getmetatable(b).__index) .. ' ' .. (address(a) - address(particle_type)) .. ' ' .. (address(b) - "
         "address(particle_type)) .. ' ' .. fails(function() particle_type.flags_1 = {} end)",
         "true 32 518 Invalid operation"},
        {"16-bit counts",
         "particle.firstSequenceIndex = 70000; particle.initialSequenceCount = 70000; return "
         "particle.firstSequenceIndex .. ' ' .. particle.initialSequenceCount",
         "4464 4464"},
        {"of either sign",
         "particle.firstSequenceIndex = -1; particle.finalSequenceCount = -1; return "
         "particle.firstSequenceIndex .. ' ' .. particle.finalSequenceCount",
         "65535 -1"},
        {"unsigned 32-bit words",
         "particle.makeItActuallyWork = -1; particle_type.notBroken = -1; return "
         "particle.makeItActuallyWork .. ' ' .. particle_type.notBroken",
         "4294967295 4294967295"},
        {"the ruled key of a particle",
         "return type(particle.sirDorvoExchangedHisChildrenForThine) .. ' ' .. "
         "fails(function() return particle.sirGorimExchangedHisChildrenForThine end)",
         "table Unknown field sirGorimExchangedHisChildrenForThine"},
        {"the sequence counts of a Particle are signed but the first index",
         "return reads(particle, {{'firstSequenceIndex', 0x98, 'FFFF'}, {'initialSequenceCount', 0x9A, 'FFFF'}, "
         "{'loopingSequenceCount', 0x9C, 'FFFF'}, {'finalSequenceCount', 0x9E, 'FFFF'}})",
         "65535 -1 -1 -1"},
    });
}

// A particle system nests types, their states and the particle states, and each level has its own
// name field and its own bounds. Enumerations and flag set types are shared between levels while
// the offsets are not. The update physics has a single value, and the system's update physics has
// a similar text that the particle's field refuses.
TEST_F(TagStructures, ParticleSystems) {
    // system_type has to be assigned first because states and particle_state are read from it.
    // Despite its plural name, states is one element of the block, not the block itself.
    lua.run("system_type = particle_system.particleTypes[0]; states = system_type.states[0]; "
            "particle_state = system_type.particleStates[0]");
    // Three pairs lie in a row from 0x48 and are written as 1 to 6, so 24 bytes show any overlap.
    // Later cases build on them: {nil, 2} keeps the 5 of the rotation rate, giving
    // 0000A04000000040, and {1} for the animation rate replaces the 3 and leaves the 4, giving
    // 0000803F00008040. The getter case fills the name with 41, stores 'ab' and reads characters 4
    // and 5, which are still AA behind the zero at the third place, in a text of length 32.
    expect_cases({
        {"the one update physics",
         "poke(states, 0xB2, '0000'); local a = states.particleUpdatePhysics; poke(states, 0xB2, "
         "'0100'); return a .. ' ' .. states.particleUpdatePhysics",
         "particle_system_particle_update_physics_default unknown"},
        {"written",
         "states.particleUpdatePhysics = 'particle_system_particle_update_physics_default'; return "
         "bytes(states, 0xB2, 2) .. ' ' .. fails(function() states.particleUpdatePhysics = "
         "'particle_system_system_update_physics_default' end)",
         "0000 Unknown value for ParticleSystemParticleUpdatePhysics enum"},
        {"a float count", "states.minimumParticleCount = 2.5; return states.minimumParticleCount", "2.5"},
        {"one enumeration in two structures",
         "system_type.particleCreationPhysics = 'particle_system_particle_creation_physics_jet'; "
         "states.particleCreationPhysics = 'particle_system_particle_creation_physics_explosion'; return "
         "bytes(system_type, 0x54, 2) .. ' ' .. bytes(states, 0xB0, 2)",
         "0200 0100"},
        {"one flag set type in two structures",
         "return tostring(getmetatable(particle_system.physicsFlags).__index == "
         "getmetatable(system_type.physicsFlags).__index)",
         "true"},
        {"the colours are read-only",
         "return fails(function() particle_state.color_1 = {} end) .. ' ' .. "
         "fails(function() particle_state.color_2 = 1 end)",
         "Invalid operation Invalid operation"},
        {"three separate pairs",
         "particle_state.scale = {1, 2}; particle_state.animationRate = {3, 4}; particle_state.rotationRate = {5, 6}; "
         "return bytes(particle_state, 0x48, 24)",
         "0000803F0000004000004040000080400000A0400000C040"},
        {"partial bounds: the high half alone",
         "particle_state.rotationRate = {nil, 2}; return bytes(particle_state, 0x58, "
         "8)",
         "0000A04000000040"},
        {"strict bounds store the first item and miss the second",
         "local e = bad_argument(function() particle_state.animationRate = {1} end); return e .. ' ' .. "
         "bytes(particle_state, 0x50, 8)",
         "number expected, got nil 0000803F00008040"},
        {"a name of 31 characters", "states.name = string.rep('t', 31); return bytes(states, 30, 2)", "7400"},
        {"of 32", "return fails(function() system_type.name = string.rep('t', 32) end)", "String too long"},
        {"the getter returns all 32 bytes",
         "poke(states, 0, string.rep('41', 32)); states.name = 'ab'; return #states.name "
         ".. ' ' .. states.name:sub(4, 5)",
         "32 AA"},
        {"the bounds of ParticleSystemTypeStates and ParticleSystemTypeParticleState are strict but rotationRate",
         "return bounds(states, {{'durationBounds', 0x20}, {'transitionTimeBounds', 0x28}}) .. ', ' .. "
         "bounds(particle_state, {{'durationBounds', 0x20}, {'transitionTimeBounds', 0x28}, {'scale', 0x48}, "
         "{'animationRate', 0x50}, {'rotationRate', 0x58}})",
         "strict strict, strict strict strict strict lenient"},
        {"the three names of a particle system",
         "return names(system_type, {{'name', 0}}) .. ' ' .. names(states, {{'name', 0}}) .. ' ' .. "
         "names(particle_state, {{'name', 0}})",
         "31 31 31"},
    });
}

// The glow has keys in numbered and in paired form whose places do not follow a simple pattern.
// Six attachment outputs lie at uneven distances, so their offsets cannot be computed from the
// number. Several low and high multipliers are separate floats with a key each, while two others
// are strict bounds that need a table. A script that gives a table to one kind or a number to the
// other is refused.
TEST_F(TagStructures, ContrailsAndGlows) {
    // The loop writes d_out, value 4, through attachment_0 to attachment_5 and then reads the word
    // at each of the six listed offsets, so one wrong offset breaks the joined text. Poking
    // 020002000300 at 0x22 puts three neighbouring enumerations past their ends at once: the first
    // two have the values 0 and 1, the third goes up to 2, and 2 is then read back as
    // emit_randomly. For the eight multipliers 0000C03F is 1.5. The particle count is signed, so
    // 40000 reads -25536.
    expect_cases({
        {"six function outputs at uneven distances",
         "local at = ''; for k = 0, 5 do glow['attachment_' .. k] = 'function_out_d_out' end; for _, offset in "
         "ipairs({0x50, 0x60, 0x70, 0x80, 0x9C, 0xB0}) do at = at .. bytes(glow, offset, 2) end; return at .. ' ' .. "
         "glow.attachment_5",
         "040004000400040004000400 function_out_d_out"},
        {"separate floats",
         "glow.particleRotVelMulLow = 1; glow.particleRotVelMulHigh = 2; return bytes(glow, 0x58, 8)",
         "0000803F00000040"},
        {"and pairs that take tables",
         "glow.particleSizeBounds = {1, 2}; return fails(function() "
         "glow.sizeAttachmentMultiplier = 1 end) .. ' ' .. bytes(glow, 0xA0, 8)",
         "Expected table 0000803F00000040"},
        {"a signed particle count",
         "glow.numberOfParticles = 40000; return bytes(glow, 0x20, 2) .. ' ' .. "
         "glow.numberOfParticles",
         "409C -25536"},
        {"past two and three values",
         "poke(glow, 0x22, '020002000300'); local past = glow.boundaryEffect .. ' ' .. glow.normalParticleDistribution "
         ".. "
         "' ' .. glow.trailingParticleDistribution; poke(glow, 0x22, '010001000200'); return past .. ' ' .. "
         "glow.trailingParticleDistribution",
         "unknown unknown unknown glow_trailing_particle_distribution_emit_randomly"},
        {"a contrail's counts",
         "contrail.firstSequenceIndex = -1; contrail.sequenceCount = -1; return "
         "contrail.firstSequenceIndex .. ' ' .. contrail.sequenceCount",
         "65535 -1"},
        {"its unsigned 32-bit word", "contrail.unknownInt = -1; return contrail.unknownInt", "4294967295"},
        {"an attachment marker of 31 characters",
         "glow.attachmentMarker = string.rep('g', 31); return bytes(glow, 30, 2)", "6700"},
        {"of 32", "return fails(function() glow.attachmentMarker = string.rep('g', 32) end)", "String too long"},
        {"its flags", "glow.glowFlags = {}", "error: Invalid operation"},
        {"the eight multipliers of a Glow are separate floats",
         "return reads(glow, {{'particleRotVelMulLow', 0x58, '0000C03F'}, {'particleRotVelMulHigh', 0x5C, '0000C03F'}, "
         "{'effectRotVelMulLow', 0x68, '0000C03F'}, {'effectRotVelMulHigh', 0x6C, '0000C03F'}, "
         "{'effectTransVelMulLow', "
         "0x78, '0000C03F'}, {'effectTransVelMulHigh', 0x7C, '0000C03F'}, {'distanceToObjectMulLow', 0x8C, "
         "'0000C03F'}, "
         "{'distanceToObjectMulHigh', 0x90, '0000C03F'}})",
         "1.5 1.5 1.5 1.5 1.5 1.5 1.5 1.5"},
        {"particleSizeBounds and sizeAttachmentMultiplier of a Glow are strict bounds",
         "return bounds(glow, {{'particleSizeBounds', 0xA0}, {'sizeAttachmentMultiplier', 0xA8}})", "strict strict"},
    });
}

// Function sources come in two enumerations with the same numbers but other texts:
// function_name_nullable_a and function_out_a_out are both stored as 1, yet a field takes the
// texts of its own enumeration only. The key radiusModifer is spelt as the binding has it, and the
// usual spelling is an unknown field. Light colours have no alpha and refuse assignment. A
// lightning's shader is a block with one element in spite of its singular key.
TEST_F(TagStructures, LightsLightningAndLightVolumes) {
    // The light's four wave functions are set to noise, 8, at four scattered offsets and joined to
    // 0800 four times, while its falloff takes a function type instead. The lightning's count lies
    // at 2, behind two bytes that its structure starts with, so -1 gives 0000FFFF over the first
    // four. In the light volume 65535 and -1 store the same bits: the sequence index reads 65535
    // for both and the count reads -1 for both, which shows that the sign depends on the field and
    // not on the number given.
    expect_cases({
        {"the radius range as spelt",
         "light.radiusModifer = {1, 2}; return bytes(light, 8, 8) .. ' ' .. fails(function() "
         "return light.radiusModifier end)",
         "0000803F00000040 Unknown field radiusModifier"},
        {"a nullable function name",
         "lightning.tintModulationSource = 'function_name_nullable_a'; return bytes(lightning, "
         "0x30, 2)",
         "0100"},
        {"is no function output", "return fails(function() lightning.tintModulationSource = 'function_out_a_out' end)",
         "Unknown value for FunctionNameNullable enum"},
        {"the other sources are",
         "lightning.jitterScaleSource = 'function_out_a_out'; lightning.brightnessScaleSource = "
         "'function_out_b_out'; return bytes(lightning, 0x2C, 2) .. ' ' .. bytes(lightning, 0x32, "
         "2)",
         "0100 0200"},
        {"four wave functions",
         "light.textureAnimationFunction = 'wave_function_noise'; light.yawFunction = "
         "'wave_function_noise'; light.rollFunction = 'wave_function_noise'; light.pitchFunction = "
         "'wave_function_noise'; return bytes(light, 0x76, 2) .. bytes(light, 0x8E, 2) .. bytes(light, "
         "0x96, 2) .. bytes(light, 0x9E, 2)",
         "0800080008000800"},
        {"and a function type", "light.falloffFunction = 'function_type_early'; return bytes(light, 0xFA, 2)", "0100"},
        {"colours are read-only",
         "return fails(function() light.color = {} end) .. ' ' .. fails(function() light.colorLowerBound = {} end) .. "
         "' ' "
         ".. fails(function() light.colorUpperBound = {} end)",
         "Invalid operation Invalid operation Invalid operation"},
        {"a colour without alpha", "return tostring((pcall(function() return light.color.alpha end)))", "false"},
        {"the first key of a lightning",
         "lightning.count = -1; return bytes(lightning, 0, 4) .. ' ' .. lightning.count", "0000FFFF -1"},
        {"an unsigned sequence index and a signed count",
         "light_volume.sequenceIndex = 65535; local a = light_volume.sequenceIndex; light_volume.sequenceIndex = -1; "
         "light_volume.count = 65535; local b = light_volume.count; light_volume.count = -1; return a .. ' ' .. "
         "light_volume.sequenceIndex .. ' ' .. b .. ' ' .. light_volume.count",
         "65535 65535 -1 -1"},
        {"an attachment marker of 31 characters",
         "light_volume.attachmentMarker = string.rep('v', 31); return "
         "bytes(light_volume, 30, 2)",
         "7600"},
        {"of 32", "return fails(function() light_volume.attachmentMarker = string.rep('v', 32) end)",
         "String too long"},
        {"a lightning's shader elements", "return #lightning.shader .. ' ' .. type(lightning.shader[0])", "1 table"},
    });
}

// Parts and particles of an effect event begin with the same keys and then drift apart: location
// is at 4 in a part and at 8 in a particle. Within one structure the A and B scale sets have the
// same type, but a part's type is not a particle's. A part's class is a raw 32-bit integer and
// takes no class name, unlike the class of bitmap data, which is set by name.
TEST_F(TagStructures, EffectPartsFlagsAndDetailObjects) {
    // This replaces the global particle, which SetUp had set to the particle tag, with an element
    // of the effect's first event. The same key names therefore mean other offsets here than in
    // the particle test.
    lua.run("part = effect.events[0].parts[0]; particle = effect.events[0].particles[0]");
    // The refused {2.5, 5} expects the 02000500 of the case before it, because an item that is no
    // integer is rejected before it is stored. 70000 is 0x11170, of which 0x1170 remains, written
    // as 7011. For the type class, 2^32 + 0x62697470 loses the bit above 32 and the rest appears
    // in memory order as 70746962. {nil, 3} keeps the poked 1.0 in front of 00004040. The flag's
    // three shape words are signed, so 65535 reads -1 and 40000 reads -25536.
    expect_cases({
        {"16-bit bounds", "particle.count = {2, 5}; return bytes(particle, 0x6C, 4)", "02000500"},
        {"a fraction is refused before anything is stored",
         "return bad_argument(function() particle.count = {2.5, 5} end) .. ' ' .. bytes(particle, 0x6C, 4)",
         "number has no integer representation 02000500"},
        {"items keep their low 16 bits", "particle.count = {70000, 1}; return bytes(particle, 0x6C, 4)", "70110100"},
        {"partial bounds: the high half alone",
         "poke(particle, 0x90, '0000803F00000000'); particle.angularVelocity = {nil, 3}; return bytes(particle, 0x90, "
         "8)",
         "0000803F00004040"},
        {"strict bounds store the first item and miss the second",
         "local e = bad_argument(function() particle.velocity = {1} end); return e .. ' ' .. bytes(particle, 0x84, 8)",
         "number expected, got nil 0000803F00000000"},
        {"the same first keys in a part and a particle",
         "part.createIn = 'effect_create_in_water_only'; particle.createIn = 'effect_create_in_water_only'; "
         "part.violenceMode = 'effect_violence_mode_violent_mode_only'; particle.violenceMode = "
         "'effect_violence_mode_violent_mode_only'; return bytes(part, 0, 4) .. ' ' .. bytes(particle, 0, 4)",
         "02000100 02000100"},
        {"a location behind the particle's create",
         "part.location = 3; particle.location = 4; return bytes(part, 4, 2) .. "
         "' ' .. bytes(particle, 8, 2)",
         "0300 0400"},
        {"two flag sets of one type in each",
         "return tostring(getmetatable(part.aScalesValues).__index == getmetatable(part.bScalesValues).__index) .. ' ' "
         ".. "
         "tostring(getmetatable(particle.aScalesValues).__index == getmetatable(particle.bScalesValues).__index) .. ' "
         "' .. "
         "tostring(getmetatable(part.aScalesValues).__index ~= getmetatable(particle.aScalesValues).__index)",
         "true true true"},
        {"both read-only",
         "return fails(function() part.bScalesValues = {} end) .. ' ' .. fails(function() "
         "particle.aScalesValues = 0 end)",
         "Invalid operation Invalid operation"},
        {"a type class is an integer",
         "part.typeClass = -1; local a = part.typeClass; part.typeClass = 2^32 + 0x62697470; "
         "return a .. ' ' .. bytes(part, 0x14, 4)",
         "4294967295 70746962"},
        {"and no class name", "return bad_argument(function() part.typeClass = 'bitmap' end)",
         "number expected, got string"},
        {"a flag's dependencies and block are read-only",
         "local refused = 0; for _, key in ipairs({'redFlagShader', 'physics', 'blueFlagShader', 'attachmentPoints'}) "
         "do "
         "if fails(function() flag[key] = {} end) == 'Invalid operation' then refused = refused + 1 end end; return "
         "refused",
         "4"},
        {"its signed words",
         "flag.trailingEdgeShapeOffset = 65535; flag.width = 40000; flag.height = -1; return "
         "flag.trailingEdgeShapeOffset .. ' ' .. flag.width .. ' ' .. flag.height",
         "-1 -25536 -1"},
        {"a detail object collection",
         "detail_objects.globalZOffset = 0.5; return bytes(detail_objects, 4, 4) .. ' ' .. "
         "fails(function() detail_objects.types = {} end)",
         "0000003F Invalid operation"},
    });
}

// Every shader tag starts with the same head, and a key that a derived shader does not know is
// passed to the head's getter or setter. The shader type is an integer there, not an enumeration,
// so it takes a number and refuses a text. The key unknown exists in the model shader as a float,
// while the head has no such key, so its error comes even when the bytes at 0x26 are set.
TEST_F(TagStructures, ShaderHeadsEnvironmentsAndModels) {
    // The loop stores 5 through ten shaders and appends the bytes 0500 and the number 5, so each
    // gives 05005 and a blank; a shader that did not reach the head's field would break the joined
    // text. In the environment shader the poked 2 at 0x22 is read through the head as the stone
    // material, and its own reflection type at 0x2D2 is stored as 2. Power is a float at 4, where
    // 00002040 is 2.5.
    expect_cases({
        {"a derived shader answers the head's keys",
         "poke(environment, 4, '00002040'); poke(environment, 0x22, '0200'); return environment.power .. ' ' .. "
         "environment.materialType",
         "2.5 material_type_stone"},
        {"the shader type is an integer through any shader",
         "local stored = ''; for _, s in ipairs({shader, environment, model_shader, generic, chicago, "
         "chicago_extended, "
         "water, glass, plasma, meter_shader}) do s.shaderType = 5; stored = stored .. bytes(s, 0x24, 2) .. "
         "s.shaderType "
         ".. ' ' end; return stored",
         "05005 05005 05005 05005 05005 05005 05005 05005 05005 05005 "},
        {"it keeps its low 16 bits", "model_shader.shaderType = 70000; return model_shader.shaderType", "4464"},
        {"and takes no enumeration text",
         "return bad_argument(function() shader.shaderType = 'shader_type_shader_model' "
         "end)",
         "number expected, got string"},
        {"a key of neither ends in the head's getter", "return model_shader.noSuchKey",
         "error: Unknown field noSuchKey"},
        {"the key named unknown is a float",
         "model_shader.unknown = 0.5; return bytes(model_shader, 0x184, 4) .. ' ' .. "
         "model_shader.unknown",
         "0000003F 0.5"},
        {"the head's composites through a derived shader",
         "return fails(function() model_shader.tintColor = {} end) .. ' ' .. fails(function() environment.shaderFlags "
         "= 0 "
         "end)",
         "Invalid operation Invalid operation"},
        {"a model shader's own",
         "return fails(function() model_shader.baseMap = 0 end) .. ' ' .. fails(function() "
         "model_shader.shaderModelFlags = {} end)",
         "Invalid operation Invalid operation"},
        {"the head has no key at 0x26",
         "poke(shader, 0x26, '7F7F'); return fails(function() return shader.unknown end)", "Unknown field unknown"},
        {"an environment shader's setter",
         "environment.reflectionType = "
         "'shader_environment_reflection_type_bumped_radiosity'; return bytes(environment, "
         "0x2D2, 2)",
         "0200"},
        {"shaderType of a Shader is a plain unsigned integer, also through a derived shader",
         "return reads(shader, {{'shaderType', 0x24, 'FFFF'}}) .. ' ' .. reads(environment, {{'shaderType', 0x24, "
         "'0600'}}) .. ' ' .. reads(model_shader, {{'shaderType', 0x24, 'FFFF'}})",
         "65535 6 65535"},
    });
}

// The keys of this structure have to be matched by their spelling and not by what looks regular.
// There is an outputBc but no outputCd, the map's bias is called mapmapBias, and the alpha mapping
// uses the enumeration of colour mappings. Root keys fall through to the shader head, whereas
// stages and maps are plain elements and do not. Blocks, flags and the lens flare can be changed
// through their objects only.
TEST_F(TagStructures, TransparentGenericShaders) {
    // One stage and one map cover the cases about single fields; their distances are measured on
    // the blocks themselves.
    lua.run("stage = generic.stages[0]; map = generic.maps[0]");
    // The mapping is poked to 5 first because clamp_x has the value 0 and would leave no trace
    // over zeros. The counter limit is one unsigned byte before a flag byte: 300 - 256 = 44, or
    // 2C, and the 5A behind it stays. Power set to 3 through the generic shader appears at 4 in
    // the head as 00004040. Blue of the stage colour is changed in place at 0x38, after the same
    // field has refused a table. Maps lie 100 bytes apart and stages 112.
    expect_cases({
        {"a stage output",
         "stage.outputBc = 'shader_transparent_generic_stage_output_alpha_map_alpha_3'; return "
         "bytes(stage, 0x50, 2) .. ' ' .. stage.outputBc",
         "0800 shader_transparent_generic_stage_output_alpha_map_alpha_3"},
        {"there is no outputCd", "return stage.outputCd", "error: Unknown field outputCd"},
        {"an alpha mapping is a colour mapping",
         "poke(stage, 0x5A, '0500'); stage.inputAMappingAlpha = "
         "'shader_transparent_generic_stage_input_mapping_color_clamp_x'; return bytes(stage, 0x5A, 2)",
         "0000"},
        {"an alpha input text is no mapping",
         "return fails(function() stage.inputAMappingAlpha = 'shader_transparent_generic_stage_input_alpha_one' end)",
         "Unknown value for ShaderTransparentGenericStageInputMappingColor enum"},
        {"a generic map's bias",
         "map.mapmapBias = 0.5; return bytes(map, 0x18, 4) .. ' ' .. fails(function() return "
         "map.mipmapBias end)",
         "0000003F Unknown field mipmapBias"},
        {"a counter byte before a flag byte",
         "poke(generic, 0x29, '5A'); generic.numericCounterLimit = 300; return "
         "bytes(generic, 0x28, 2) .. ' ' .. generic.numericCounterLimit",
         "2C5A 44"},
        {"its blocks, its lens flare and its flags are read-only",
         "local refused = 0; for _, key in ipairs({'extraLayers', 'maps', 'stages', 'lensFlare', "
         "'shaderTransparentGenericFlags'}) do if fails(function() generic[key] = {} end) == 'Invalid operation' then "
         "refused = refused + 1 end end; return refused",
         "5"},
        {"a head key goes to the shader setter", "generic.power = 3; return bytes(generic, 4, 4)", "00004040"},
        {"a stage colour is changed in place",
         "local c = stage.color1; c.blue = 0.5; return fails(function() stage.color1 "
         "= {} end) .. ' ' .. bytes(stage, 0x38, 4)",
         "Invalid operation 0000003F"},
        {"maps and stages lie their sizes apart",
         "local m, t = generic.maps, generic.stages; return (address(m[1]) - "
         "address(m[0])) .. ' ' .. (address(t[1]) - address(t[0]))",
         "100 112"},
        {"a stage has no base", "return stage.power", "error: Unknown field power"},
    });
}

// The two chicago structures share the fields from 0x28 on with the generic shader, but their
// blocks differ: the plain one has maps, the extended one has maps_4Stage and maps_2Stage, and
// neither has stages. The bias of a chicago map is spelt mipmapBias, so the spelling of the
// generic map fails here and the other way round. A setter for enumerations takes a number as its
// text, finds no such name and reports the enumeration.
TEST_F(TagStructures, TransparentChicagoShaders) {
    // This map is an element of 220 bytes, a different structure from the 100-byte map of the
    // generic shader, though the test for that one uses the same global name.
    lua.run("map = chicago.maps[0]");
    // A limit of 256 leaves 00 in its byte and must not carry into the 5A behind it. The reverse
    // is tested on the extended shader: setting alpha_tested changes the byte at 0x29 and leaves
    // the limit at 0, giving 0001. The refusals are collected as six functions because they spread
    // over two tags. In 220 11 the second number is two lengths of 1 joined without a blank. The
    // fade source c_out is 3 and appears at 0x30 in all three structures.
    expect_cases({
        {"an alpha function",
         "map.alphaFunction = 'shader_color_function_type_add'; return bytes(map, 0x2E, 2) .. ' ' .. "
         "map.alphaFunction",
         "0400 shader_color_function_type_add"},
        {"a chicago map's bias",
         "map.mipmapBias = 0.5; return bytes(map, 0x68, 4) .. ' ' .. fails(function() return "
         "map.mapmapBias end)",
         "0000003F Unknown field mapmapBias"},
        {"a counter byte before a flag byte",
         "poke(chicago, 0x29, '5A'); chicago.numericCounterLimit = 256; return "
         "bytes(chicago, 0x28, 2)",
         "005A"},
        {"the flag byte alone",
         "chicago_extended.shaderTransparentChicagoExtendedFlags.alpha_tested = true; return "
         "bytes(chicago_extended, 0x28, 2)",
         "0001"},
        {"blocks, flags and the lens flare are read-only",
         "local refused = 0; for _, f in ipairs({function() chicago.maps = {} end, function() "
         "chicago_extended.maps_4Stage "
         "= {} end, function() chicago_extended.maps_2Stage = {} end, function() chicago.extraLayers = {} end, "
         "function() "
         "chicago.extraFlags = {} end, function() chicago_extended.lensFlare = {} end}) do if fails(f) == 'Invalid "
         "operation' then refused = refused + 1 end end; return refused",
         "6"},
        {"an extended shader has no maps", "chicago_extended.maps = {}", "error: Unknown field maps"},
        {"a chicago shader no stages", "chicago.stages = {}", "error: Unknown field stages"},
        {"a number as an enumeration text", "chicago.detailLevel = 1",
         "error: Unknown value for ShaderDetailLevel enum"},
        {"the maps of the three blocks lie 220 bytes apart",
         "return (address(chicago.maps[1]) - address(chicago.maps[0])) .. ' ' .. #chicago_extended.maps_4Stage .. "
         "#chicago_extended.maps_2Stage",
         "220 11"},
        {"the same fields from 0x28 in the three structures",
         "generic.framebufferFadeSource = 'function_out_c_out'; chicago.framebufferFadeSource = 'function_out_c_out'; "
         "chicago_extended.framebufferFadeSource = 'function_out_c_out'; return bytes(generic, 0x30, 2) .. "
         "bytes(chicago, 0x30, 2) .. bytes(chicago_extended, 0x30, 2)",
         "030003000300"},
    });
}

// Groups the remaining shaders by what they share. Water, glass, plasma and meter have the common
// head with power and detail level; the shader of a lightning is a block element and has neither
// key. Glass has a reflection type of its own and refuses the texts of the environment shader's.
// The count of a block can be read but not set, so a script cannot change the number of ripples
// this way.
TEST_F(TagStructures, WaterGlassPlasmaMeterAndLightningShaders) {
    // The proxy comes from the lightning tag of the effects, where shader is a block, and not from
    // a shader tag.
    lua.run("lightning_shader = lightning.shader[0]");
    // For the four shaders with a head, power is poked as 0.5 and the detail level as 3, and the
    // reading joins the number with the last four letters of the level's text. The five meter
    // sources are stored by key and then read as one run of ten bytes from 0xD8, which shows that
    // they follow each other without a gap. The ripple level count and the 32-bit word makeItWork
    // are unsigned, giving 65535 and 4294967295 for -1. The nullable d is 4.
    expect_cases({
        {"an unsigned 32-bit word",
         "lightning_shader.makeItWork = -1; return bytes(lightning_shader, 0x24, 4) .. ' ' .. "
         "lightning_shader.makeItWork",
         "FFFFFFFF 4294967295"},
        {"a lightning shader has no head",
         "return fails(function() return lightning_shader.power end) .. ' ' .. "
         "fails(function() return lightning_shader.detailLevel end)",
         "Unknown field power Unknown field detailLevel"},
        {"the others have",
         "local read = ''; for _, s in ipairs({water, glass, plasma, meter_shader}) do poke(s, 4, '0000003F'); poke(s, "
         "2, "
         "'0300'); read = read .. s.power .. s.detailLevel:sub(-4) .. ' ' end; return read",
         "0.5turd 0.5turd 0.5turd 0.5turd "},
        {"an unsigned mipmap level count",
         "water.rippleMipmapLevels = -1; return bytes(water, 0xD8, 2) .. ' ' .. "
         "water.rippleMipmapLevels",
         "FFFF 65535"},
        {"the ripples",
         "local r = water.ripples; return r.count .. ' ' .. fails(function() r.count = 1 end) .. ' ' .. "
         "fails(function() water.ripples = {} end)",
         "3 Invalid operation Invalid operation"},
        {"a glass reflection type",
         "glass.reflectionType = 'shader_transparent_glass_reflection_type_dynamic_mirror'; "
         "return bytes(glass, 0x8A, 2)",
         "0200"},
        {"a text of another enumeration",
         "return fails(function() glass.reflectionType = 'shader_environment_reflection_type_flat_cube_map' end)",
         "Unknown value for ShaderTransparentGlassReflectionType enum"},
        {"five consecutive sources",
         "for _, key in ipairs({'meterBrightnessSource', 'flashBrightnessSource', 'valueSource', 'gradientSource', "
         "'flashExtensionSource'}) do meter_shader[key] = 'function_out_a_out' end; return bytes(meter_shader, 0xD8, "
         "10)",
         "01000100010001000100"},
        {"a plasma's nullable source",
         "plasma.tintColorSource = 'function_name_nullable_d'; return bytes(plasma, 0x80, 2)", "0400"},
    });
}

// Checks the scenario as a root proxy: what can be stored in it, what its blocks return and which
// keys it takes. Every read of a block builds a new proxy table, but the tables stand over the
// same memory, so a change through one is visible through the other. A key must be a string or a
// number; a number is treated as the name of a field, and a boolean is refused as a key. The
// address is kept as a raw _data entry in the proxy itself.
TEST_F(TagStructures, ScenarioRoots) {
    // The first case reads the type that the map holds, and the second puts 0100, multiplayer,
    // back after poking 3, so the scenario is not left with an invalid type. The third stores 2,
    // which the refusals after it expect to find unchanged. Local north takes '1.5' as a number
    // and stores 0000C03F. With two scripts, 92 bytes apart, index 2 is the first one out of
    // bounds because indices start at 0. The second script's name is cut to 13 characters since
    // the getter returns the whole field.
    expect_cases({
        {"the type of a multiplayer scenario", "return scenario.type", "scenario_type_multiplayer"},
        {"past the last type",
         "poke(scenario, 0x3C, '0300'); local past = scenario.type; poke(scenario, 0x3C, '0100'); "
         "return past",
         "unknown"},
        {"written", "scenario.type = 'scenario_type_user_interface'; return bytes(scenario, 0x3C, 2)", "0200"},
        {"is the whole text",
         "return fails(function() scenario.type = 'multiplayer' end) .. ' ' .. fails(function() "
         "scenario.type = 'unknown' end) .. ' ' .. scenario.type",
         "Unknown value for ScenarioType enum Unknown value for ScenarioType enum scenario_type_user_interface"},
        {"a numeric string for local north", "scenario.localNorth = '1.5'; return bytes(scenario, 0x4C, 4)",
         "0000C03F"},
        {"but no table", "return bad_argument(function() scenario.localNorth = {} end)", "number expected, got table"},
        {"the scripts",
         "local s = scenario.scripts; return #s .. ' ' .. s.count .. ' ' .. (address(s[1]) - address(s[0])) "
         ".. ' ' .. fails(function() return s[2] end)",
         "2 2 92 Index out of bounds"},
        {"its element is a script", "return scenario.scripts[1].name:sub(1, 13)", "no_parameters"},
        {"nothing else is stored",
         "return fails(function() scenario.scripts = {} end) .. ' ' .. fails(function() scenario.scripts[0] = {} end) "
         ".. "
         "' ' .. fails(function() scenario.hudMessages = {} end) .. ' ' .. fails(function() scenario.flags = {} end)",
         "Invalid operation Invalid operation Invalid operation Invalid operation"},
        {"two reads of the skies",
         "local a, b = scenario.skies, scenario.skies; return "
         "tostring(rawequal(a, b)) .. ' ' .. tostring(address(a) == address(b))",
         "false true"},
        {"a change through one is seen through the other",
         "local a, b = scenario.skies, scenario.skies; poke(a[1], 0, '61626364'); return bytes(b[1], 0, 4)",
         "61626364"},
        {"a number key", "return scenario[1]", "error: Unknown field 1"},
        {"a boolean key", "return scenario[true]", "error: Invalid key type"},
        {"_data is a raw field", "local d = scenario._data; scenario._data = d; return type(rawget(scenario, '_data'))",
         "userdata"},
    });
}

// Ends the suite with a sound, a bitmap and the globals. The bitmap class is a four-character code
// in memory that scripts see as a class name; a word that is no known class reads as none. The
// globals tag consists here of blocks and dependencies, each of which refuses assignment, while an
// unknown key is told apart by its own message. The sample rate text has two underscores before
// hz, and a text with one is not accepted.
TEST_F(TagStructures, SoundsBitmapsAndGlobals) {
    // The permutation is two blocks deep, inside the first pitch range. The multiplayer
    // information is a block of the globals tag, so its element is tested along with the root.
    lua.run("permutation = sound.pitchRanges[0].permutations[0]; data = bitmap.bitmapData[0]; "
            "multiplayer = globals.multiplayerInformation[0]");
    // Random pitch bounds fail on their second item 'x', which is no numeric string; by then 0.5
    // is stored, leaving 0000003F00000000. The class is set through the name sound, and the bytes
    // 21646E73 are the code snd! with its last character first, since the code is a 32-bit number
    // stored low byte first. Data type 4 has no text. The two bitmap data elements lie 48 bytes
    // apart, and the permutation's refused name is one character over the limit of 31.
    expect_cases({
        {"a sample rate", "sound.sampleRate = 'sound_sample_rate_44100__hz'; return bytes(sound, 6, 2)", "0100"},
        {"with one underscore", "return fails(function() sound.sampleRate = 'sound_sample_rate_44100_hz' end)",
         "Unknown value for SoundSampleRate enum"},
        {"a data type past the last", "poke(data, 0xA, '0400'); return data.type", "unknown"},
        {"a permutation name of 31 characters",
         "permutation.name = string.rep('p', 31); return bytes(permutation, 30, 2)", "7000"},
        {"of 32", "return fails(function() permutation.name = string.rep('p', 32) end)", "String too long"},
        {"every key of the globals is refused",
         "return fails(function() globals.materials = {} end) .. ' ' .. fails(function() multiplayer.flag = {} end) .. "
         "' "
         "' .. fails(function() multiplayer.vehicles = {} end)",
         "Invalid operation Invalid operation Invalid operation"},
        {"an unknown key of either",
         "return fails(function() return globals.nothing end) .. ' ' .. fails(function() "
         "multiplayer.nothing = 1 end)",
         "Unknown field nothing Unknown field nothing"},
        {"bounds whose second item is no number",
         "poke(sound, 0x14, '0000000000000000'); local e = bad_argument(function() sound.randomPitchBounds = {0.5, "
         "'x'} "
         "end); return e .. ' ' .. bytes(sound, 0x14, 8)",
         "number expected, got string 0000003F00000000"},
        {"a class word of no class", "poke(data, 0, '01020304'); return data.bitmapClass", "none"},
        {"a class by its name", "data.bitmapClass = 'sound'; return data.bitmapClass .. ' ' .. bytes(data, 0, 4)",
         "sound 21646E73"},
        {"the two data elements", "local d = bitmap.bitmapData; return #d .. ' ' .. (address(d[1]) - address(d[0]))",
         "2 48"},
        {"a handle is read-only", "permutation.soundTagHandle_0 = 1", "error: Invalid operation"},
        {"the sound's flags", "sound.flags = {}", "error: Invalid operation"},
        {"randomPitchBounds of a Sound is strict", "return bounds(sound, {{'randomPitchBounds', 0x14}})", "strict"},
    });
}

} // namespace
