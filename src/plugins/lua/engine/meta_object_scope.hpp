// Meta objects of records that live only for a while: the render vertices that an event hands its Lua
// listeners lie on the game's stack. Such a proxy is scoped while the record lives; every proxy of a
// member handed out through it (a vertex of the vertices) joins its scope, and when the scope ends each
// of them has its `_data` replaced by false, which no conversion accepts, so a proxy that a script kept
// can no longer reach the record's memory.
//
// The scope is kept in the proxies' own metatables, so nothing is left behind on the native side when a
// Lua error unwinds the stack.
#pragma once

#include <lua.hpp>

namespace Vornelt::Plugins {

/// Scopes the meta object at `index` (a table with a metatable; anything else is left alone). [-0, +0, m]
void lua_scope_meta_object(lua_State *state, int index);

/// When the meta object at `parent` is scoped, the meta object at `child` joins its scope. [-0, +0, m]
void lua_join_meta_object_scope(lua_State *state, int parent, int child);

/// Ends the scope of the meta object at `index`: it and every proxy that joined its scope lose their
/// record. A table that is not scoped still loses its `_data`. [-0, +0, -]
void lua_end_meta_object_scope(lua_State *state, int index);

} // namespace Vornelt::Plugins
