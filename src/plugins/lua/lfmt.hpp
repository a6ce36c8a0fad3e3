// The lfmt module: `format` fills replacement fields in braces with Lua values.
#pragma once

#include <vornelt/lfmt.hpp>

namespace Vornelt::Plugins {

/// The state of one call of `format`. It lives on the native stack and holds nothing with a
/// destructor, so the Lua errors raised while it is in use leave nothing behind.
struct FormatState {
    lua_State *state;
    /// The result; must not move once initialised.
    luaL_Buffer buffer;
    /// Automatic numbering: 1 while no field was numbered, n >= 2 after n - 1 values were handed
    /// out automatically, 0 once manual numbering is in use.
    int automatic_index;
    /// The stack values at entry: the format text in slot 1, value k in slot k + 1. Slot top + 1 holds
    /// the value of the field being formatted, slot top + 2 that of a nested width or precision.
    int top;
    /// How many digits the most significant group of the last grouped integer lacks (0 to 2).
    int group_lack;
    /// The read position and the end of the format text.
    const char *position;
    const char *end;
};

/// Loader of the module lfmt (for package.preload): returns a new table whose field `format` is
/// Lformat. Its arguments are ignored. [-0, +1, m]
VORNELT_API int lua_open_lfmt(lua_State *state);

} // namespace Vornelt::Plugins

/// Scans the whole format text of a prepared state (slots reserved, buffer initialised), formats every
/// field and pushes the result; returns the result count, 1. [-0, +1, e]
VORNELT_C_API int fmt_format(Vornelt::Plugins::FormatState *format);
