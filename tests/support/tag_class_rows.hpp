// The game's 83 tag classes, each code with its name, written out for the tests (apart from the
// framework's own list, so that a fault in one shows against the other).
#pragma once

#include <array>
#include <string_view>

namespace VorneltTest {

// Pairs four-character class codes with their names in a table fixed at compile time, so tests can
// loop over it or look a code up without any setup. The rows stand in ascending byte order of
// their codes, capitals before small letters and "mod2" before "mode", which makes a missing or
// doubled row easy to spot. The array's size is written out: a row too many does not compile, but
// a row too few does, and leaves an empty row at the end. ReferenceWalk searches the codes from
// front to back and packs each into a number on the way.
struct TagClassRow {
    // Exactly four characters, with trailing spaces where the code is shorter: "fog " packs to
    // 0x666F6720. Dropping the space would leave three characters, while code_of reads four.
    std::string_view code;
    // Not derivable from the code, as "boom" with "spheroid" shows, so both have to be written
    // out.
    std::string_view name;
};

// clang-format off
inline constexpr std::array<TagClassRow, 83> tag_class_rows = {{
    {"DeLa", "ui_widget_definition"},
    {"Soul", "ui_widget_collection"},
    {"actr", "actor"},
    {"actv", "actor_variant"},
    {"ant!", "antenna"},
    {"antr", "model_animations"},
    {"bipd", "biped"},
    {"bitm", "bitmap"},
    {"boom", "spheroid"},
    {"cdmg", "continuous_damage_effect"},
    {"coll", "model_collision_geometry"},
    {"colo", "color_table"},
    {"cont", "contrail"},
    {"ctrl", "device_control"},
    {"deca", "decal"},
    {"devc", "input_device_defaults"},
    {"devi", "device"},
    {"dobc", "detail_object_collection"},
    {"effe", "effect"},
    {"elec", "lightning"},
    {"eqip", "equipment"},
    {"flag", "flag"},
    {"fog ", "fog"},
    {"font", "font"},
    {"foot", "material_effects"},
    {"garb", "garbage"},
    {"glw!", "glow"},
    {"grhi", "grenade_hud_interface"},
    {"hmt ", "hud_message_text"},
    {"hud#", "hud_number"},
    {"hudg", "hud_globals"},
    {"item", "item"},
    {"itmc", "item_collection"},
    {"jpt!", "damage_effect"},
    {"lens", "lens_flare"},
    {"lifi", "device_light_fixture"},
    {"ligh", "light"},
    {"lsnd", "sound_looping"},
    {"mach", "device_machine"},
    {"matg", "globals"},
    {"metr", "meter"},
    {"mgs2", "light_volume"},
    {"mod2", "gbxmodel"},
    {"mode", "model"},
    {"mply", "multiplayer_scenario_description"},
    {"ngpr", "preferences_network_game"},
    {"obje", "object"},
    {"part", "particle"},
    {"pctl", "particle_system"},
    {"phys", "physics"},
    {"plac", "placeholder"},
    {"pphy", "point_physics"},
    {"proj", "projectile"},
    {"rain", "weather"},
    {"sbsp", "scenario_structure_bsp"},
    {"scen", "scenery"},
    {"scex", "shader_transparent_chicago_extended"},
    {"schi", "shader_transparent_chicago"},
    {"scnr", "scenario"},
    {"senv", "shader_environment"},
    {"sgla", "transparent_glass"},
    {"shdr", "shader"},
    {"sky ", "sky"},
    {"smet", "shader_transparent_meter"},
    {"snd!", "sound"},
    {"snde", "sound_environment"},
    {"soso", "shader_model"},
    {"sotr", "shader_transparent_generic"},
    {"spla", "shader_transparent_plasma"},
    {"ssce", "sound_scenery"},
    {"str#", "string_list"},
    {"swat", "shader_transparent_water"},
    {"tagc", "tag_collection"},
    {"trak", "camera_track"},
    {"udlg", "unit_dialogue"},
    {"unhi", "unit_hud_interface"},
    {"unit", "unit"},
    {"ustr", "unicode_string_list"},
    {"vcky", "virtual_keyboard"},
    {"vehi", "vehicle"},
    {"weap", "weapon"},
    {"wind", "wind"},
    {"wphi", "weapon_hud_interface"},
}};
// clang-format on

} // namespace VorneltTest
