// A Lua plugin in the stand-in game walks a loaded weapon tag's data from its root proxy, through nested
// structures, blocks and flags and into the weapon's bases, changes values, and the game's tag data shows
// the changes. The weapon reaches the plugin as the Lua API hands a tag over: a tag table whose "data" is
// the root proxy that the class dispatch gives.
#include <gtest/gtest.h>

#include <fstream>

#include <vornelt/engine/tag.hpp>
#include <vornelt/plugins/lua_plugin.hpp>
#include <vornelt/plugins/lua_tag_bindings.hpp>

#include "engine/tag_definitions/tag_definitions.hpp"
#include "game_test_support.hpp"

namespace {

using namespace Vornelt::Engine;
using namespace VorneltTest;

constexpr const char *walker = R"lua(
function PluginMetadata()
    return {name = "Weapon walker", author = "tests", version = "1.0.0", targetApi = "1.0.0", reloadable = false}
end

function PluginInit()
    return true
end

-- The weapon's tag table: what the plugin sees of it, line by line, and then its changes.
function WalkWeapon(tag)
    local weapon = tag.data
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

TEST(TagDataPlugin, WalksAWeaponAndChangesTheGamesTagData) {
    start_framework_in_game_with_maps({"tag_bindings"}, {}, [] {
        std::filesystem::create_directories(game_directory / "vornelt" / "plugins");
        std::ofstream(game_directory / "vornelt" / "plugins" / "weapon_walker.lua") << walker;
    });
    ASSERT_TRUE(Standin::game_start_map("tag_bindings"));
    game_main_loop_tick(); // the plugins load on the first tick
    const auto plugins = Vornelt::Plugins::get_lua_plugins();
    ASSERT_EQ(plugins.size(), 1U) << game_log();
    lua_State *state = plugins[0]->state();

    Tag *tag = get_tag("weapons\\rifle\\rifle", 0x77656170);
    ASSERT_NE(tag, nullptr);
    lua_getglobal(state, "WalkWeapon");
    lua_createtable(state, 0, 2);
    lua_pushliteral(state, "weapons\\rifle\\rifle");
    lua_setfield(state, -2, "path");
    lua_createtable(state, 0, 3);
    lua_pushlightuserdata(state, tag->data);
    lua_setfield(state, -2, "_tag_data");
    lua_pushinteger(state, static_cast<std::uint32_t>(tag->primary_class));
    lua_setfield(state, -2, "_tag_class");
    lua_pushinteger(state, tag->handle.handle);
    lua_setfield(state, -2, "_tag_handle");
    Vornelt::Plugins::lua_engine_attach_tag_data_metatable(state);
    lua_setfield(state, -2, "data");
    ASSERT_EQ(lua_pcall(state, 1, 1, 0), LUA_OK) << lua_tostring(state, -1);
    EXPECT_STREQ(lua_tostring(state, -1), "label rifle\n"
                                          "zoom levels 2, magnification 1.5 to 8.0\n"
                                          "secondary trigger weapon_secondary_trigger_mode_slaved_to_primary\n"
                                          "must be readied true\n"
                                          "scale 1.25, casts no shadow true\n"
                                          "magazine 0: 60 rounds, wastes rounds true\n"
                                          "magazine 1: -1 rounds, wastes rounds false\n"
                                          "trigger rate 5.0 to 10.0, rounds per shot 1");
    lua_pop(state, 1);

    const auto &weapon = *reinterpret_cast<const TagDefinitions::Weapon *>(tag->data);
    EXPECT_EQ(weapon.magazines.elements[0].rounds_total_initial, 120);
    EXPECT_TRUE(weapon.magazines.elements[1].flags.test(TagDefinitions::WeaponMagazineFlags::EVERY_ROUND_MUST_BE_CHAMBERED));
    EXPECT_FALSE(weapon.magazines.elements[1].flags.test(TagDefinitions::WeaponMagazineFlags::WASTES_ROUNDS_WHEN_RELOADED));
    EXPECT_TRUE(weapon.weapon_flags.test(TagDefinitions::WeaponFlags::PREVENTS_GRENADE_THROWING));
    EXPECT_TRUE(weapon.weapon_flags.test(TagDefinitions::WeaponFlags::MUST_BE_READIED));
    EXPECT_EQ(weapon.zoom_magnification_range.lower, 2.0F);
    EXPECT_EQ(weapon.zoom_magnification_range.upper, 16.0F);
    EXPECT_STREQ(weapon.label.string, "changed");
}

} // namespace
