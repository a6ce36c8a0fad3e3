// The keys of the engine record proxies that are more than a field read or written as it is: bits kept
// beside their neighbours, low bits and widened stores, arrays, two views of one field, handles, the
// enumerations with their fallbacks both ways, texts and links, and the checks that come before a write.
// Each case runs on a zeroed record of its type, as `o`; `at(offset)` is the address of its bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_proxy_cases.inc"
#include "proxy_lab.hpp"
#include "tag_data_region.hpp"

namespace {

using VorneltTest::ProxyLab;

struct Case {
    const char *record;
    const char *code;
    const char *expected;
};

class EngineProxySpecials : public testing::TestWithParam<const char *> {
protected:
    static void SetUpTestSuite() { region = new VorneltTest::TagDataRegion; }
    static void TearDownTestSuite() { delete region; }

    void run_cases(std::initializer_list<Case> cases) {
        ASSERT_TRUE(*region);
        lab.set("tagdata", reinterpret_cast<std::uintptr_t>(region->at(0x1000)));
        lab.run("function poke_text(address, text) for i = 1, #text do set_u8(address + i - 1, text:byte(i)) end "
                "    set_u8(address + #text, 0) end "
                "function is_argument_error(text) return text:match('^bad argument') ~= nil end");
        for(const Case &c : cases) {
            std::memset(bytes, 0, sizeof(bytes));
            std::memset(region->at(0x1000), 0, 0x100);
            lab.set("record", reinterpret_cast<std::uintptr_t>(bytes));
            lab.run(std::string("function at(offset) return record + offset end o = proxy('") + c.record +
                    "', record)");
            EXPECT_EQ(lab.run(c.code), c.expected) << c.record << ": " << c.code;
        }
    }

    static inline VorneltTest::TagDataRegion *region = nullptr;
    alignas(16) std::byte bytes[0x800]{};
    ProxyLab lab{VorneltTest::engine_record_cases, std::size(VorneltTest::engine_record_cases)};
};

TEST_F(EngineProxySpecials, ValueRecords) {
    run_cases({
        {"Point3D", "set_f32(at(0), 0.5) o.y = 2.75 return o.x, f32(at(4))", "0.5|2.75"},
        {"Point2D",
         "set_f32(at(0), 1) return fails(function() return o[1] end), fails(function() return o.X end), "
         "o['x\\0more']",
         "Invalid key|Invalid key|1.0"},
        {"ColorARGBInt",
         "o.red = 256 o.alpha = 0x1FF return u8(at(2)), u8(at(3)), is_argument_error(fails(function() "
         "o.red = 1.5 end))",
         "0|255|true"},
        {"Rectangle2D", "o.top = 65535 o.right = -2 return o.top, i16(at(0)), u16(at(6))", "-1|-1|65534"},
        {"Plane3D",
         "local a, b = o.vector, o.vector a.i = 4 "
         "return rawequal(a, b), b.i, fails(function() o.vector = a end)",
         "false|4.0|Invalid operation"},
        {"RotationMatrix",
         "set_f32(at(0x14), 6) return fails(function() return o[0] end), "
         "fails(function() return o[4] end), o[2].z, o['2'].z, fails(function() o[2] = {} end), "
         "fails(function() o[4] = 1 end), is_argument_error(fails(function() return o.x end))",
         "Index out of bounds|Index out of bounds|6.0|6.0|Invalid operation|Index out of bounds|true"},
        {"ModelNode",
         "o.scale = 2 o.rotationMatrix[3].x = 5 return f32(at(0)), f32(at(4 + 0x18)), "
         "address_of(o.position) == at(0x28), fails(function() o.position = 1 end)",
         "2.0|5.0|true|Invalid operation"},
        {"TagDataOffset",
         "set_u32(at(4), 2) set_u32(at(0xC), 0x1234) "
         "local before = {o.fileOffset, o.external, o.pointer, o.size} "
         "o.external = true local set = u32(at(4)) o.external = nil o.fileOffset = 7 "
         "return before[1], before[2], before[3], before[4], set, u32(at(4)), o.fileOffset",
         "nil|true|4660|0|1|0|7"},
        // A path of 20 characters in the tag data.
        {"TagDependency",
         "poke_text(tagdata, 'characters\\\\cyborg\\\\x') set_u32(at(4), tagdata) set_u32(at(8), 20) "
         "local before = o.path o.path = string.rep('a', 20) local full = o.path "
         "local long = fails(function() o.path = string.rep('b', 21) end) o.path = 'abc' "
         "return before, full, long, o.path, u8(tagdata + 3), u8(tagdata + 19)",
         "characters\\cyborg\\x|aaaaaaaaaaaaaaaaaaaa|Path is too long|abc|0|0"},
        {"TagDependency",
         "set_u32(at(4), 0) set_u32(at(8), 20) "
         "return o.path, fails(function() o.path = 'a' end), fails(function() o.path = '' end)",
         "|Path is too long|no error"},
        {"TagDependency",
         "poke_text(at(0x100), 'outside') set_u32(at(4), at(0x100)) set_u32(at(8), 7) "
         "return o.path, fails(function() o.path = 'x' end), u8(at(0x100))",
         "|Path is too long|111"},
        {"TagDependency",
         "o.class = 'bitmap' local a, b = o.class, u32(at(0)) == 0x6269746D o.class = 'nothing' "
         "return a, b, u32(at(0)), o.class, fails(function() o.class = {} end), "
         "fails(function() o.path = {} end)",
         "bitmap|true|4294967295|none|Invalid tag class|Invalid path"},
        {"TagDependency",
         "set_u32(at(0xC), 0x00020005) local h = o.handle o.handle = 0x10002 "
         "return h.handle, h.id, h.index, u32(at(0xC)), fails(function() return o[{}] end), "
         "is_argument_error(fails(function() o[{}] = 1 end)), fails(function() o.nothing = 1 end)",
         "131077|2|5|65538|Invalid key type|true|Invalid key"},
    });
}

TEST_F(EngineProxySpecials, CameraWidgetsAndRenderVertices) {
    run_cases({
        {"CameraData",
         "set_f32(at(0x24), 3) local orientation = o.orientation o.fov = 1.25 "
         "return #orientation, orientation[1].y, address_of(orientation[2]) == at(0x2C), f32(at(0x38)), "
         "fails(function() o.position = 1 end), fails(function() o.orientation = 1 end)",
         "2|3.0|true|1.25|Invalid operation|Invalid operation"},
        {"Widget",
         "o.opacity = 0 local a = o.opacity o.opacity = 1 local b = o.opacity "
         "return a, b, fails(function() o.opacity = 1.5 end), fails(function() o.opacity = -0.1 end), "
         "fails(function() o.opacity = 0 / 0 end), o.opacity",
         "0.0|1.0|Invalid value|Invalid value|Invalid value|1.0"},
        {"Widget",
         "local other = proxy('Widget', at(0x100)) local before = o.nextWidget o.nextWidget = other "
         "return before, u32(at(0x2C)) == at(0x100), fails(function() o.nextWidget = nil end), "
         "fails(function() o.nextWidget = proxy('Point3D', at(0x100)) end), "
         "address_of(o.nextWidget) == at(0x100), u32(at(0x2C)) == at(0x100)",
         "nil|true|Invalid value|Invalid value|true|true"},
        {"Widget",
         "set_u16(at(8), 2) local a = o.hidden set_u16(at(8), 1) local b = o.hidden o.hidden = 0x10002 "
         "return a, b, u16(at(8)), is_argument_error(fails(function() o.hidden = true end))",
         "false|true|2|true"},
        {"Widget",
         "local before = o.name poke_text(at(0x200), 'shell') set_u32(at(4), at(0x200)) "
         "set_u32(at(0x3C), at(0x300)) return before, o.name, fails(function() o.name = 'x' end), "
         "fails(function() o.textAddress = 1 end), u32_of_userdata(o.textAddress) == at(0x300)",
         "nil|shell|Unsupported operation|Unsupported operation|true"},
        {"Widget",
         "set_u16(at(0xE), 1) local a = o.type o.type = 'u_i_widget_type_column_list' local b = u16(at(0xE)) "
         "return a, b, fails(function() o.type = 'u_i_widget_type_nothing' end), u16(at(0xE)), "
         "is_argument_error(fails(function() o.type = {} end)), o.type",
         "u_i_widget_type_text_box|3|Invalid value|3|true|u_i_widget_type_column_list"},
        {"WidgetRenderVertices::Vertex",
         "for i = 0, 5 do set_f32(at(4 * i), i + 1) end "
         "return o.u, o.rhw, fails(function() return o.w end)",
         "5.0|4.0|Invalid key"},
        {"WidgetRenderVertices",
         "local corner = o.bottomRight corner.x = 7 "
         "return fails(function() o.topLeft = corner end), f32(at(0x30)), "
         "address_of(o.bottomLeft) == at(0x48)",
         "Invalid operation|7.0|true"},
    });
}

TEST_F(EngineProxySpecials, TheBaseObject) {
    run_cases({
        {"BaseObject",
         "o.objectMarkerId = 65537 local a, b = o.objectMarkerId, u32(at(0x14)) "
         "set_u32(at(0x14), 0xFFFF0001) return a, b, o.objectMarkerId",
         "1|1|4294901761"},
        {"BaseObject",
         "set_u8(at(9), 0xF0) o.shouldForceBaselineUpdate = 3 local a = u8(at(9)) "
         "local b = o.shouldForceBaselineUpdate o.shouldForceBaselineUpdate = 2 return a, b, u8(at(9)), "
         "o.shouldForceBaselineUpdate, is_argument_error(fails(function() o.shouldForceBaselineUpdate = true end))",
         "241|true|240|false|true"},
        {"BaseObject",
         "o.forceShieldUpdate = true return u8(at(0x122)), fails(function() o.forceShieldUpdate = 1 end), "
         "o.forceShieldUpdate",
         "1|Invalid value type|true"},
        {"BaseObject",
         "set_u8(at(0x178), 7) set_u8(at(0x179), 8) o.regionHealths = {nil, 50} "
         "local a, b = u8(at(0x178)), u8(at(0x179)) "
         "local partly = is_argument_error(fails(function() o.regionHealths = {1, 'x'} end)) "
         "return a, b, partly, u8(at(0x178)), u8(at(0x179)), fails(function() o.regionHealths = 3 end)",
         "7|50|true|1|50|Invalid value type"},
        {"BaseObject",
         "local t = o.regionHealths t[1] = 99 set_u8(at(0x180), 0xFF) "
         "local a, b = o.orientation, o.orientation "
         "return u8(at(0x178)), #t, o.regionPermutationIds[1], rawequal(a, b), rawequal(a[1], b[1]), "
         "address_of(a[1]) == address_of(b[1]), #o.colorChange2, address_of(o.nodeOrientations[2]) - at(0x1E8)",
         "0|8|-1|false|false|true|4|4"},
        {"BaseObject",
         "set_u16(at(0xB4), 1) local a = o.type "
         "return a, fails(function() o.type = 'no_type' end), u16(at(0xB4)), "
         "(function() o.type = 'sound_scenery' return u16(at(0xB4)) end)()",
         "vehicle|Invalid object type.|1|11"},
        {"BaseObject",
         "set_u16(at(0xB8), 1) local a, b = o.teamOwner, o.multiplayerTeamOwner set_u16(at(0xB8), 2) "
         "return a, b, o.teamOwner, o.multiplayerTeamOwner",
         "scenario_team_index_player|blue|scenario_team_index_human|none"},
        {"BaseObject",
         "o.multiplayerTeamOwner = 'red' local a = u16(at(0xB8)) o.teamOwner = 'scenario_team_index_flood' "
         "return a, u16(at(0xB8)), fails(function() o.multiplayerTeamOwner = 'none' end), "
         "fails(function() o.teamOwner = 'unknown' end), u16(at(0xB8))",
         "0|4|Invalid multiplayer team.|Unknown value for ScenarioTeamIndex enum|4"},
        {"BaseObject",
         "set_u32(at(0x10), 0x10000) o.flags.isElevator_2 = true "
         "return u32(at(0x10)), fails(function() o.flags.isElevator_2 = 1 end), o.flags.isGarbage, "
         "fails(function() o.flags.noSuchFlag = true end), fails(function() o.flags[{}] = true end), "
         "fails(function() o.flags = 1 end)",
         "98304|Invalid key type|true|Invalid key|Invalid key type|Invalid operation"},
        {"BaseObject",
         "local a = o.attachmentData a.firstWidget = 0xFFFFFFFF local widget = u32(at(0x16C)) "
         "set_u8(at(0x145), 9) a.types = {'light', nil, 'invalid'} "
         "return widget, u8(at(0x144)), u8(at(0x145)), u8(at(0x146)), fails(function() a.types = 5 end), "
         "a.types[3], a.types[2], fails(function() a.types = {'nothing'} end), "
         "fails(function() a.attachments = 5 end)",
         "4294967295|0|9|255|Invalid key type|invalid|unknown|Invalid dynamic object attachment type.|Invalid key "
         "type"},
        {"BaseObject",
         "o.attachmentData.attachments = {nil, 0x20003} "
         "return u32(at(0x144 + 0xC)), o.attachmentData.attachments[2].index",
         "131075|3"},
        {"BaseObject",
         "set_u32(at(4), 7) local a = o.networkRole set_u32(at(4), 2) "
         "return a, o.networkRole, fails(function() o.networkRole = 'master' end)",
         "unknown|locally_controlled_puppet|Invalid operation"},
        {"BaseObject",
         "return fails(function() return o[{}] end), fails(function() o[{}] = 1 end), "
         "fails(function() return o.noSuchKey end), fails(function() o.noSuchKey = 1 end)",
         "Invalid key type|Invalid key|Invalid key|Invalid key"},
        {"BaseObject",
         "local n = o.network return fails(function() n.timestamp = 1.0 end), "
         "fails(function() n.validPosition = 1 end), "
         "(function() n.timestamp = 5 n.validPosition = true return u32(at(0x58)), u8(at(0x18)) end)()",
         "Invalid value|Invalid value|5|1"},
        {"BaseObject",
         "local n = o.network return fails(function() n[{}] = 1 end), fails(function() return n[{}] end), "
         "fails(function() n.position = 1 end)",
         "Invalid key|Invalid key type|Invalid operation"},
        {"BaseObject",
         "local b = o.nodeMatricesBlock return fails(function() b.size = 1.5 end), "
         "fails(function() b.nothing = 1.5 end), fails(function() b.nothing = 1 end), "
         "(function() b.offset = 0x10005 return u16(at(0x1F2)) end)()",
         "Invalid key type|Invalid key type|Invalid key|5"},
        {"BaseObject",
         "set_u8(at(0x174), 1) o.regionDestroyeds.region7 = true "
         "return u8(at(0x174)), fails(function() o.regionDestroyeds.region7 = 1 end)",
         "129|Invalid key type"},
        {"BaseObject",
         "local s = o.scenarioLocation s.clusterId = 0x18000 s.leafId = -1 "
         "return s.clusterId, u32(at(0x98)), fails(function() s[{}] = 1 end)",
         "-32768|4294967295|Invalid key"},
        {"BaseObject",
         "o.vitals.flags.killed = true o.vitals.shieldStunTime = 0x10003 o.vitals.health = 0.5 "
         "return u16(at(0x106)), u16(at(0x104)), f32(at(0xE0)), fails(function() o.vitals[{}] = 1 end)",
         "32|3|0.5|Invalid key"},
    });
}

TEST_F(EngineProxySpecials, Devices) {
    run_cases({
        {"DeviceMachineObject",
         "set_u32(at(0), 0x00020005) set_u16(at(0x204), 3) "
         "return address_of(o.elevatorPosition) == at(0x21C), address_of(o.power) == at(0x1F8), "
         "o.tagHandle.index, fails(function() return o.noSuchKey end), "
         "address_of(o.position) == at(0x204), o.position.deviceGroupId, "
         "fails(function() return o.actor end), fails(function() return o.droppedByUnit end)",
         "true|true|5|Invalid key|true|3|Invalid key|Invalid key"},
        {"DeviceObject",
         "set_u8(at(0x210), 2) o.oneSided = true local a = u8(at(0x210)) "
         "set_u8(at(0x1F4), 0x80) o.positionReversed = true o.notUsableFromAnySide = true "
         "o.positionReversed = false "
         "return a, fails(function() o.oneSided = 1 end), o.operatesAutomatically, u8(at(0x1F4))",
         "3|Invalid value type|true|130"},
        {"DeviceMachineObject",
         "o.ticksSinceStartedOpening = 100 o.deviceFlags.openedByMeleeAttack = true "
         "return u32(at(0x218)), is_argument_error(fails(function() "
         "o.ticksSinceStartedOpening = 0.5 end)), u8(at(0x214)), "
         "fails(function() o.deviceFlags.openedByMeleeAttack = 1 end), "
         "fails(function() o.deviceFlags = 1 end)",
         "100|true|8|Invalid key type|Invalid operation"},
        {"DeviceLightFixtureObject",
         "o.lightIntensity = 2.5 o.lightColor.green = 0.25 "
         "return f32(at(0x220)), f32(at(0x218)), fails(function() o.lightColor = 1 end), "
         "fails(function() o[{}] = 1 end)",
         "2.5|0.25|Invalid operation|Invalid key type"},
        {"DeviceControlObject",
         "local s = o.power s.value = '3' o.customNameId = 0x1FFFF "
         "o.deviceControlFlags.usableFromBothSides = true "
         "return f32(at(0x1FC)), fails(function() s.value = true end), "
         "fails(function() s.noKey = true end), fails(function() s.noKey = 1 end), "
         "o.customNameId, u8(at(0x214))",
         "3.0|Invalid key type|Invalid key type|Invalid key|-1|1"},
    });
}

TEST_F(EngineProxySpecials, Players) {
    run_cases({
        {"Player", "o.team = 300 o.iconIndex = -1 return u8(at(0x20)), o.iconIndex, u16(at(0x62))", "44|-1|65535"},
        {"Player",
         "set_u16(at(0x9C), 1) set_u16(at(0x9E), 2) o.kills = {nil, 5} "
         "return u16(at(0x9C)), u16(at(0x9E)), fails(function() o.kills = 5 end), o.kills[2]",
         "1|5|Invalid key type|5"},
        {"Player",
         "set_u16(at(0x11C), 0x000B) o.reload = true "
         "return u8(at(0x11D)), u8(at(0x11C)), o.melee, o.action, o.flashlight, "
         "fails(function() o.reload = 1 end)",
         "32|11|true|true|true|Invalid value type"},
        {"Player",
         "local s = o.multiplayerStatistics s.raceLaps = 7 "
         "return s.oddballTargetKills, s.ctfFlagReturns, u16(at(0xC6)), fails(function() return s[{}] end), "
         "fails(function() s[{}] = 1 end), fails(function() return s.nothing end)",
         "7|7|7|Invalid key type|Invalid key type|Invalid key"},
        {"Player",
         "set_u16(at(0x60), 3) local a = o.color "
         "return a, fails(function() o.color = 'mauve' end), u16(at(0x60)), "
         "(function() o.color = 'salmon' return u16(at(0x60)) end)()",
         "blue|Invalid network color.|3|17"},
        {"Player",
         "o.objectiveMode = 'none' "
         "return u32(at(0x74)), o.objectiveMode, fails(function() o.objectiveMode = 'king' end)",
         "4294967295|none|Invalid player objective mode."},
        {"Player",
         "for i = 0, 23 do set_u8(at(4 + i), 65 + i) end set_u8(at(0x1C), 66) "
         "return o.name, fails(function() o.name = 'x' end), fails(function() o.weaponSwapResult = 1 end)",
         "ABCDEFGHIJKLMNOPQRSTUVWX|Invalid operation|Invalid value type"},
    });
}

TEST_F(EngineProxySpecials, Units) {
    run_cases({
        {"UnitObject", "o.swarmNextUnit = 0x10002 local h = o.swarmNextUnit return h.handle, h.id, h.index",
         "65538|1|2"},
        {"UnitObject",
         "o.persistentControlTicksRemaining = 70000 local a = o.persistentControlTicksRemaining "
         "o.persistentControlTicksRemaining = 40000 "
         "return a, o.persistentControlTicksRemaining, u32(at(0x210))",
         "4464|4294941760|4294941760"},
        {"UnitObject",
         "for i = 0, 3 do set_u32(at(0x2F8 + 4 * i), 0xFFFFFFFF) end o.weapons = {nil, 5} "
         "return u32(at(0x2F8)), u32(at(0x2FC)), fails(function() o.weapons = 5 end), "
         "o.weapons[2].index, o.weapons[1].handle",
         "4294967295|5|Invalid value type|5|4294967295"},
        {"UnitObject",
         "o.weaponReadyTicks = {40000, nil, 3} o.grenadeCounts = {300, 2} o.poweredSeatsPower = {0.5, 1.5} "
         "return u32(at(0x308)), u32(at(0x30C)), o.weaponReadyTicks[3], u8(at(0x31E)), u8(at(0x31F)), "
         "o.poweredSeatsPower[2], #o.seatRelated, address_of(o.seatRelated[2]) - at(0x34C)",
         "4294941760|0|3|44|2|1.5|4|12"},
        {"UnitObject", "o.camoRegrowth = true return u8(at(0x422)), fails(function() o.camoRegrowth = 1 end)",
         "1|Invalid value type"},
        {"UnitObject",
         "set_u8(at(0x28D), 2) local a = o.grenadeState set_u8(at(0x28D), 4) "
         "return a, o.grenadeState, fails(function() o.grenadeState = 'none' end)",
         "in_hand|unknown|Invalid operation"},
        {"UnitObject",
         "set_u32(at(0x204), 0x10000000) o.unitFlags.possessed = true "
         "return u32(at(0x204)) == 0x18000000, fails(function() o.unitFlags.possessed = 1 end), "
         "fails(function() o.unitFlags.nothing = true end)",
         "true|Invalid key type|Invalid key"},
        {"UnitObject",
         "set_f32(at(0x5C), 1.5) return o.position.x, fails(function() return o.noSuchKey end), "
         "fails(function() o.noSuchKey = 1 end), fails(function() return o[{}] end), "
         "fails(function() o[{}] = 1 end)",
         "1.5|Invalid key|Invalid key|Invalid key type|Invalid key type"},
        {"UnitObject",
         "local r = o.recentDamage return #r, address_of(r[1]) == at(0x430), "
         "address_of(r[4]) - address_of(r[3]), fails(function() r[1][{}] = 1 end), "
         "fails(function() return r[1][{}] end)",
         "4|true|16|Invalid key|Invalid key type"},
        {"UnitObject",
         "set_u16(at(0x404), 2) local a = o.damageResultCategory "
         "o.damageResultCategory = 'damage_effect_category_melee' "
         "return a, u16(at(0x404)), fails(function() o.damageResultCategory = 'melee' end), u16(at(0x404))",
         "damage_effect_category_bullet|6|Unknown value for DamageEffectCategory enum|6"},
        // The records inside the unit.
        {"UnitObject",
         "local a = o.animation return fails(function() a.flags = 1 end), "
         "fails(function() a.replacementAnimation = 1 end), fails(function() a.weaponIk = 1 end), "
         "fails(function() o.speech.current = 1 end), fails(function() o.controlData.controlFlags = 1 end)",
         "Invalid operation|Invalid operation|Invalid operation|Invalid operation|Invalid operation"},
        {"UnitObject",
         "local s = o.animation.replacementAnimation s.frameIndex = 3 "
         "return i16(at(0x2AC)), fails(function() s.frameIndex = 3.0 end), "
         "fails(function() s.frameIndex = '3' end), fails(function() s.nothing = 3 end)",
         "3|Invalid key type|Invalid key type|Invalid key"},
        {"UnitObject",
         "local c = o.controlData c.weaponIndex = '5' "
         "return i16(at(0x47C)), is_argument_error(fails(function() c.weaponIndex = 1.5 end)), "
         "fails(function() c.weaponIndex = true end), "
         "(function() c.primaryTrigger = '0.5' return f32(at(0x490)) end)()",
         "5|true|Invalid key type|0.5"},
        {"UnitObject", "local a = o.animation a.seatIndex = 200 a.emotion = 200 return a.seatIndex, a.emotion",
         "200|-56"},
        {"UnitObject",
         "set_u16(at(0x47A), 0x4001) o.controlData.controlFlags.melee = true "
         "return u16(at(0x47A)), fails(function() o.controlData.controlFlags.melee = 1 end), "
         "o.unitControlFlags.crouch, o.controlData.controlFlags.crouch",
         "16513|Invalid key type|false|true"},
        {"UnitObject",
         "local a = o.animation set_u8(at(0x2A3), 4) "
         "return fails(function() a.state = 'dancing' end), u8(at(0x2A3)), a.state, "
         "fails(function() o.speech.current.priority = 'loud' end), "
         "(function() a.desiredState = 'invalid' return u8(at(0x2A6)) end)()",
         "Invalid unit animation state.|4|move_front|Invalid unit speech priority.|255"},
        {"UnitObject",
         "local s = o.speech s.current.aiCommunicationInfo.type = 'postcombat_celebrate' "
         "return fails(function() return s.unknown5 end), fails(function() s[{}] = 1 end), "
         "fails(function() return s[{}] end), fails(function() s.unknown6 = 1 end), "
         "fails(function() s.current[{}] = 1 end), "
         "fails(function() s.current.aiCommunicationInfo[{}] = 1 end), u16(at(0x388 + 0x16))",
         "Invalid key|Invalid key|Invalid key type|Invalid value type|Invalid key|Invalid key|56"},
    });
}

TEST_F(EngineProxySpecials, BipedsAndVehicles) {
    run_cases({
        {"VehicleObject",
         "set_f32(at(0x4D4), 1.5) set_u32(at(0x1F4), 0x00010002) set_f32(at(0x64), 3) "
         "return o.speed, o.actor.id, o.position.z",
         "1.5|1|3.0"},
        {"BipedObject",
         "o.unknownBiped2 = 2.7 local a = o.unknownBiped2 o.unknownBiped2 = -2.7 local b = o.unknownBiped2 "
         "o.unknownBiped2 = 0 / 0 local c = o.unknownBiped2 o.unknownBiped2 = 70000.5 local d = o.unknownBiped2 "
         "o.unknownBiped2 = 1e30 "
         "return a, b, c, d, o.unknownBiped2, is_argument_error(fails(function() o.unknownBiped2 = 'x' end))",
         "2|-2|0|4464|-1|true"},
        {"BipedObject",
         "set_u8(at(0x4D2), 3) local a = o.movementState set_u8(at(0x4D2), 1) "
         "return a, o.movementState, fails(function() o.movementState = 'flying' end), u8(at(0x4D2))",
         "unknown|idle|Invalid biped movement state.|1"},
        {"BipedObject",
         "o.bipedFlags.noCollision = true return u32(at(0x4CC)), "
         "fails(function() o.bipedFlags.noCollision = 1 end), fails(function() o.bipedFlags = 1 end), "
         "fails(function() o.bipedPosition = 1 end), fails(function() o.network = 1 end)",
         "8|Invalid key type|Invalid operation|Invalid operation|Invalid operation"},
        {"VehicleObject",
         "set_u8(at(0x4CC), 0xFF) o.vehicleFlags.unknownVehicle2 = 256 local a = u8(at(0x4CC)) "
         "o.vehicleFlags.unknownVehicle2 = 2 "
         "return a, u8(at(0x4CC)), o.vehicleFlags.unknownVehicle2, "
         "is_argument_error(fails(function() o.vehicleFlags.unknownVehicle2 = true end)), "
         "fails(function() o.vehicleFlags.hovering = 1 end), fails(function() o.vehicleFlags = 1 end)",
         "31|63|1|true|Invalid key type|Invalid operation"},
        {"VehicleObject",
         "o.suspensionStates = {1, 2, 3, 4, 5, 6, 7, -1} "
         "return u8(at(0x4F4)), u8(at(0x4FB)), o.suspensionStates[8], "
         "fails(function() o.suspensionStates = 3 end)",
         "1|255|-1|Invalid key type"},
        {"BipedObject",
         "local n = o.network n.baselineId = 5 n.deltaValid = true "
         "return u8(at(0x527)), u8(at(0x53C)), fails(function() n.deltaValid = 1 end), "
         "fails(function() n.updateBaseline.grenadeCounts = 1 end)",
         "5|1|Invalid value type|Invalid value type"},
        {"VehicleObject",
         "local n = o.network n.baselineId = 5 n.deltaValid = true "
         "return u8(at(0x526)), u8(at(0x568)), fails(function() n.updateDelta = 1 end)",
         "5|1|Invalid operation"},
    });
}

TEST_F(EngineProxySpecials, Items) {
    run_cases({
        {"WeaponObject",
         "set_f32(at(0x23C), 0.25) set_u32(at(0x200), 0x30004) "
         "return o.heat, o.droppedByUnit.index, address_of(o.position) == at(0x5C), "
         "fails(function() return o.actor end)",
         "0.25|4|true|Invalid key"},
        {"WeaponObject",
         "o.heat = 0.5 o.triggers[1].idleTime = 7 "
         "return f32(at(0x23C)), u8(at(0x260)), is_argument_error(fails(function() o.heat = {} end)), "
         "is_argument_error(fails(function() o.triggers[1].idleTime = {} end))",
         "0.5|7|true|true"},
        {"WeaponObject",
         "set_u16(at(0x2B0), 2) local a = o.magazines[1].state set_u16(at(0x2B0), 9) "
         "return a, o.magazines[1].state, fails(function() o.weaponState = 'firing' end), "
         "fails(function() o.magazines[1].state = 'full' end), u16(at(0x2B0))",
         "chambering_finish|unknown|Invalid weapon state.|Invalid weapon magazine state.|9"},
        {"WeaponObject",
         "return address_of(o.triggers[2]) - address_of(o.triggers[1]), "
         "address_of(o.triggers[1]) == at(0x260), address_of(o.magazines[2]) - at(0x2B0)",
         "40|true|16"},
        {"WeaponObject",
         "local r = o.reloadStartingPoint set_u16(at(0x2D8), 9) r.loadedRounds = {nil, 30} "
         "return u16(at(0x2D8)), u16(at(0x2DA)), fails(function() r.loadedRounds = 30 end), "
         "fails(function() r.nothing = 30 end), fails(function() r.nothing = {} end), "
         "fails(function() o.network.updateBaseline.magazineRoundsTotal = 1 end)",
         "9|30|Invalid key type|Invalid key type|Invalid key|Invalid value type"},
        {"ProjectileObject",
         "o.timeRemaining = 3 o.projectileFlags.attached = true "
         "return f32(at(0x240)), fails(function() o.network = 1 end), u32(at(0x22C)), "
         "fails(function() o.projectileFlags.attached = 1 end)",
         "3.0|Invalid operation|4|Invalid key type"},
        {"EquipmentObject",
         "return address_of(o.network) == at(0x244), fails(function() return o[{}] end), "
         "fails(function() o[{}] = 1 end), fails(function() return o.heat end)",
         "true|Invalid key type|Invalid key type|Invalid key"},
        {"GarbageObject",
         "o.ticksUntilGarbageCollection = 0x10007 o.ticksUntilDetonation = -3 "
         "return u16(at(0x22C)), o.ticksUntilDetonation",
         "7|-3"},
    });
}

} // namespace
