// The Lua forms of engine values that the whole Lua API shares: handles, tags, resolutions and matrices
// handed to Lua as plain tables (copies, except a tag's "data"), and colours and points read from Lua,
// either from a table or from consecutive values on the stack.
//
//     handle table        {handle = <whole 32 bits>, id = <high 16 bits>, index = <low 16 bits>}
//     resolution table    {width = ..., height = ...}
//     matrix table        {{m11, m12, m13}, {m21, m22, m23}, {m31, m32, m33}}
//     tag table           {primaryClass, secondaryClass, tertiaryClass, handle, path, dataAddress, indexed,
//                          data} (data: the proxy of the tag's root structure, nil without one)
//     colour              {red, green, blue, alpha} or four values red, green, blue, alpha
//     point               {x, y[, z]} or two (three) values
//
// The input conversions raise their own Lua errors with the texts below; they return plain values, so a
// caller may hold nothing with a destructor while it calls them. The stack index of an input conversion
// is absolute (positive).
#pragma once

#include <memory>

#include <lua.hpp>

#include "../api.hpp"
#include "../engine/tag.hpp"
#include "../engine/types.hpp"

namespace Vornelt::Plugins {

/// A colour of four numbers (a number or a numeric string each): "Expected number for color field.";
/// in stack form the value at `index` + 3 must exist: "Could not get color from table or stack.".
/// [-0, +0, v]
VORNELT_API Engine::ColorARGB lua_to_color_argb(lua_State *state, int index);

/// A colour of four integers, the low 8 bits of each: "Expected integer for ColorARGBInt field."; in stack
/// form the value at `index` + 1 must exist: "Could not get ColorARGBInt from table or stack.". [-0, +0, v]
VORNELT_API Engine::ColorARGBInt lua_to_color_a_r_g_b_int(lua_State *state, int index);

/// A point of two integers, the low 16 bits of each: "Expected integer for Point2DInt field."; in stack
/// form the value at `index` + 1 must exist: "Could not get Point2DInt from table or stack.". [-0, +0, v]
VORNELT_API Engine::Point2DInt lua_to_point2_d_int(lua_State *state, int index);

/// A point of three numbers: "Expected number for Point3D field."; in stack form the value at `index` + 1
/// must exist: "Could not get Point3D from table or stack.". [-0, +0, v]
VORNELT_API Engine::Point3D lua_to_point3_d(lua_State *state, int index);

/// Pushes the matrix table of a 3x3 matrix, row after row. [-0, +1, m]
VORNELT_API void lua_push_engine_matrix(lua_State *state, const float (&matrix)[3][3]);

/// The matrix of the matrix table at `index`, read raw (no metamethods): the value and each of its three
/// rows must be tables ("Expected table", with the position of the calling script line in front, as
/// luaL_error puts it), each cell a number (the library's argument error). All nine are read before the
/// matrix is made; throws std::bad_alloc when it cannot be. [-0, +0, v]
VORNELT_API std::shared_ptr<float[3][3]> lua_to_engine_matrix(lua_State *state, int index);

/// Pushes the resolution table. [-0, +1, m]
VORNELT_API void lua_push_engine_resolution(lua_State *state, const Engine::Resolution &resolution);

/// Pushes the handle table. [-0, +1, m]
VORNELT_API void lua_push_engine_resource_handle(lua_State *state, const Engine::ResourceHandle *handle);

/// Pushes the tag table of a tag entry (never null). Its path is read only inside the tag data ("" for a
/// path that lies elsewhere); a tag whose root address is 0 or 0xFFFFFFFF has no "data". [-0, +1, m]
VORNELT_API void lua_push_engine_tag(lua_State *state, const Engine::Tag *tag);

} // namespace Vornelt::Plugins
