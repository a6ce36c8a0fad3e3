// Conversions between Lua values and engine values that the whole Lua API shares.
#pragma once

#include <lua.hpp>

#include "../api.hpp"
#include "../engine/types.hpp"

namespace Vornelt::Plugins {

/// A colour given by Lua at the absolute stack index `index`: a table whose number fields "red",
/// "green", "blue" and "alpha" are read in that order (metamethods take part), or four numbers red,
/// green, blue, alpha from `index` on. Numeric strings count as numbers. Raises the Lua errors
/// "Expected number for color field." and, when the value is no table and the stack ends before
/// index + 3, "Could not get color from table or stack."; call it while no object with a destructor is
/// alive. [-0, +0, e]
VORNELT_API Engine::ColorARGB lua_to_color_argb(lua_State *state, int index);

} // namespace Vornelt::Plugins
