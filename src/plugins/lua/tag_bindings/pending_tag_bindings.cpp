// What the engine objects need of the Lua tag bindings before those are generated from the tag
// definitions: the three tag enumerations that engine records hold, each with the names its bindings will
// give it; no class with bindings, so a tag's "data" is nil; and a bitmap's data as a table that holds only
// its address. The tag bindings replace this file.
#include "plugins/lua/tag_bindings/tag_bindings.hpp"

#include <array>
#include <stdexcept>
#include <string_view>

namespace Vornelt::Plugins {

namespace {

template <std::size_t Count>
struct TagEnumeration {
    std::array<std::string_view, Count> names; // by value, from 0
    const char *unknown;

    std::string to_string(std::uint16_t value) const { return std::string(value < Count ? names[value] : "unknown"); }

    std::uint16_t from_string(const std::string &text) const {
        for(std::size_t value = 0; value < Count; value++) {
            if(names[value] == text) {
                return static_cast<std::uint16_t>(value);
            }
        }
        throw std::runtime_error(unknown);
    }
};

constexpr TagEnumeration<10> scenario_team_index{{"scenario_team_index_default_by_unit", "scenario_team_index_player",
                                                  "scenario_team_index_human", "scenario_team_index_covenant",
                                                  "scenario_team_index_flood", "scenario_team_index_sentinel",
                                                  "scenario_team_index_unused6", "scenario_team_index_unused7",
                                                  "scenario_team_index_unused8", "scenario_team_index_unused9"},
                                                 "Unknown value for ScenarioTeamIndex enum"};

constexpr TagEnumeration<7> u_i_widget_type{
    {"u_i_widget_type_container", "u_i_widget_type_text_box", "u_i_widget_type_spinner_list",
     "u_i_widget_type_column_list", "u_i_widget_type_game_model_not_implemented",
     "u_i_widget_type_movie_not_implemented", "u_i_widget_type_custom_not_implemented"},
    "Unknown value for UIWidgetType enum"};

constexpr TagEnumeration<13> damage_effect_category{
    {"damage_effect_category_none", "damage_effect_category_falling", "damage_effect_category_bullet",
     "damage_effect_category_grenade", "damage_effect_category_high_explosive", "damage_effect_category_sniper",
     "damage_effect_category_melee", "damage_effect_category_flame", "damage_effect_category_mounted_weapon",
     "damage_effect_category_vehicle", "damage_effect_category_plasma", "damage_effect_category_needle",
     "damage_effect_category_shotgun"},
    "Unknown value for DamageEffectCategory enum"};

} // namespace

std::string lua_engine_scenario_team_index_to_string(std::uint16_t value) {
    return scenario_team_index.to_string(value);
}

std::uint16_t lua_engine_scenario_team_index_from_string(const std::string &text) {
    return scenario_team_index.from_string(text);
}

std::string lua_engine_u_i_widget_type_to_string(std::uint16_t value) {
    return u_i_widget_type.to_string(value);
}

std::uint16_t lua_engine_u_i_widget_type_from_string(const std::string &text) {
    return u_i_widget_type.from_string(text);
}

std::string lua_engine_damage_effect_category_to_string(std::uint16_t value) {
    return damage_effect_category.to_string(value);
}

std::uint16_t lua_engine_damage_effect_category_from_string(const std::string &text) {
    return damage_effect_category.from_string(text);
}

void lua_engine_attach_tag_data_metatable(lua_State *state) {
    lua_pop(state, 1);
    lua_pushnil(state);
}

void lua_push_meta_engine_bitmap_data(lua_State *state, Engine::TagDefinitions::BitmapData &bitmap_data) {
    lua_createtable(state, 0, 1);
    lua_pushlightuserdata(state, &bitmap_data);
    lua_setfield(state, -2, "_data");
}

} // namespace Vornelt::Plugins
