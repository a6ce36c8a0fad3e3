// lfmt's format function, the formatter behind the Lua loggers and console prints, for DLL plugins
// that want the same formatting in a Lua state of their own.
#pragma once

#include <lua.hpp>

#include "api.hpp"

/// format(fmt, ...): formats the values into `fmt`'s replacement fields ("{}", "{2}", "{name:>8}", ...)
/// and returns the text. Every failure is a Lua error without position prefix. [-0, +1, e]
VORNELT_C_API int Lformat(lua_State *state);
