// What the tag bindings use of the Lua engine objects: the live proxies of the engine value records that tag
// structures hold, and the shared Lua forms of handles and matrices. Until the engine objects build them,
// pending_engine_value_proxies.cpp gives the least of each (see there).
#pragma once

#include <memory>

#include <lua.hpp>

#include <vornelt/api.hpp>
#include <vornelt/engine/resource_handle.hpp>
#include <vornelt/engine/types.hpp>

namespace Vornelt::Plugins {

/// Each pushes a new live proxy of the value record. [-0, +1, m]
VORNELT_API void lua_push_meta_engine_tag_dependency(lua_State *state, Engine::TagDependency &record);
VORNELT_API void lua_push_meta_engine_tag_data_offset(lua_State *state, Engine::TagDataOffset &record);
VORNELT_API void lua_push_meta_engine_color_a_r_g_b(lua_State *state, Engine::ColorARGB &record);
VORNELT_API void lua_push_meta_engine_color_a_r_g_b_int(lua_State *state, Engine::ColorARGBInt &record);
VORNELT_API void lua_push_meta_engine_color_r_g_b(lua_State *state, Engine::ColorRGB &record);
VORNELT_API void lua_push_meta_engine_point2_d(lua_State *state, Engine::Point2D &record);
VORNELT_API void lua_push_meta_engine_point2_d_int(lua_State *state, Engine::Point2DInt &record);
VORNELT_API void lua_push_meta_engine_point3_d(lua_State *state, Engine::Point3D &record);
VORNELT_API void lua_push_meta_engine_vector2_d(lua_State *state, Engine::Vector2D &record);
VORNELT_API void lua_push_meta_engine_vector3_d(lua_State *state, Engine::Vector3D &record);
VORNELT_API void lua_push_meta_engine_euler2_d(lua_State *state, Engine::Euler2D &record);
VORNELT_API void lua_push_meta_engine_euler3_d(lua_State *state, Engine::Euler3D &record);
VORNELT_API void lua_push_meta_engine_plane2_d(lua_State *state, Engine::Plane2D &record);
VORNELT_API void lua_push_meta_engine_plane3_d(lua_State *state, Engine::Plane3D &record);
VORNELT_API void lua_push_meta_engine_quaternion(lua_State *state, Engine::Quaternion &record);
VORNELT_API void lua_push_meta_engine_rectangle2_d(lua_State *state, Engine::Rectangle2D &record);

/// Pushes the matrix table of a 3x3 matrix, row after row. [-0, +1, m]
VORNELT_API void lua_push_engine_matrix(lua_State *state, const float (&matrix)[3][3]);

/// The matrix of the matrix table at `index`, read raw: the value and each of its three rows must be
/// tables ("Expected table"), each cell a number (the library's argument error). All nine are read before
/// the matrix is made. [-0, +0, v]
VORNELT_API std::shared_ptr<float[3][3]> lua_to_engine_matrix(lua_State *state, int index);

/// Pushes the handle table {handle, id, index}. [-0, +1, m]
VORNELT_API void lua_push_engine_resource_handle(lua_State *state, const Engine::ResourceHandle *handle);

} // namespace Vornelt::Plugins
