// What the engine objects use of the Lua tag bindings: the conversions of the three tag enumerations that
// engine records hold, the proxy of a tag's root structure and the proxy of a bitmap's data.
//
// The tag bindings generate these from the tag definitions; until then pending_tag_bindings.cpp gives the
// least the engine objects need (see there).
#pragma once

#include <cstdint>
#include <string>

#include <lua.hpp>

#include <vornelt/api.hpp>
#include <vornelt/event/render.hpp>

namespace Vornelt::Plugins {

/// A scenario team index as its name ("scenario_team_index_player" for 1), "unknown" for a value without
/// one; and the name back, throwing std::runtime_error "Unknown value for ScenarioTeamIndex enum" for any
/// other text.
VORNELT_API std::string lua_engine_scenario_team_index_to_string(std::uint16_t value);
VORNELT_API std::uint16_t lua_engine_scenario_team_index_from_string(const std::string &text);

/// The same for a widget type ("u_i_widget_type_text_box" for 1; "Unknown value for UIWidgetType enum").
VORNELT_API std::string lua_engine_u_i_widget_type_to_string(std::uint16_t value);
VORNELT_API std::uint16_t lua_engine_u_i_widget_type_from_string(const std::string &text);

/// The same for a damage effect category ("damage_effect_category_bullet" for 2; "Unknown value for
/// DamageEffectCategory enum").
VORNELT_API std::string lua_engine_damage_effect_category_to_string(std::uint16_t value);
VORNELT_API std::uint16_t lua_engine_damage_effect_category_from_string(const std::string &text);

/// With a table {_tag_data = root address, _tag_class = class code, _tag_handle = handle} on top of the
/// stack: replaces it by the proxy of the tag's root structure for its class, or by nil for a class
/// without Lua bindings. [-1, +1, m]
VORNELT_API void lua_engine_attach_tag_data_metatable(lua_State *state);

/// Pushes the proxy of a bitmap's data (a tag structure: `_data` only). [-0, +1, m]
VORNELT_API void lua_push_meta_engine_bitmap_data(lua_State *state, Engine::TagDefinitions::BitmapData &bitmap_data);

} // namespace Vornelt::Plugins
