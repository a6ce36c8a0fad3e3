// The fields of a meta object read straight from the slots of its table and its metatable. A proxy's
// table holds `_data` and `_type` (an engine record's) and nothing else, its metatable its functions and
// the `_life` of a proxy that lives only for a while (proxy_life.hpp); looking them up by name through
// the Lua API (each name found among the state's strings, then looked up in the table) is most of what
// an accessor costs, and a look at the few slots of such tables finds them at once. The slots are the Lua
// library's own structures, so the source file alone includes the library's private headers, from the
// pinned sources that this build compiles and links (Lua 5.3).
#pragma once

#include <lua.hpp>

namespace Vornelt::Plugins {

/// The raw values of a table's `_type`, `_data` and `_life`, as far as a conversion needs them.
struct MetaObjectFields {
    bool type_found = false;
    bool type_is_integer = false;
    lua_Integer type = 0;
    bool data_found = false;
    /// The address of a light userdata; null for a value of any other kind.
    void *data = nullptr;
    bool life_found = false;
    bool life_is_integer = false;
    lua_Integer life = 0;
};

/// Whether the table at `index` (which must be a table) and its metatable are small enough to be looked
/// at whole; if so, `fields` holds what the table has of `_type` and `_data` and its metatable of `_life`,
/// as raw fields. Pushes nothing and calls nothing of
/// Lua's but lua_topointer. [-0, +0, -]
bool raw_proxy_fields(lua_State *state, int index, MetaObjectFields &fields) noexcept;

/// Whether the table at `index` (which must be a table) is small enough to be looked at whole and holds
/// both `_type` and `_data` as raw fields; if so, `fields` holds their values, which are what looking
/// them up as ordinary fields gives. False when either is absent or the table is larger: the caller then
/// looks them up. Pushes nothing and calls nothing of Lua's but lua_topointer. [-0, +0, -]
bool raw_meta_object_fields(lua_State *state, int index, MetaObjectFields &fields) noexcept;

} // namespace Vornelt::Plugins
