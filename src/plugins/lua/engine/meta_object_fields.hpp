// The two fields of a meta object read straight from its table's slots. A proxy's table holds `_data`
// and `_type` and nothing else, and looking both up by name through the Lua API (each name found among
// the state's strings, then looked up in the table) is most of what an accessor costs; a look at the few
// slots of such a table finds them at once. The slots are the Lua library's own structures, so the
// source file alone includes the library's private headers, from the pinned sources that this build
// compiles and links (Lua 5.3).
#pragma once

#include <lua.hpp>

namespace Vornelt::Plugins {

/// The raw values of a table's `_type` and `_data`, as far as a conversion needs them.
struct MetaObjectFields {
    bool type_is_integer = false;
    lua_Integer type = 0;
    /// The address of a light userdata; null for a value of any other kind.
    void *data = nullptr;
};

/// Whether the table at `index` (which must be a table) is small enough to be looked at whole and holds
/// both `_type` and `_data` as raw fields; if so, `fields` holds their values, which are what looking
/// them up as ordinary fields gives. False when either is absent or the table is larger: the caller then
/// looks them up. Pushes nothing and calls nothing of Lua's but lua_topointer. [-0, +0, -]
bool raw_meta_object_fields(lua_State *state, int index, MetaObjectFields &fields) noexcept;

} // namespace Vornelt::Plugins
