#include "plugins/lua/engine/meta_object_fields.hpp"

#include <cstring>

extern "C" {
#include "lobject.h"
#include "lstate.h"
#include "ltable.h"
}

static_assert(LUA_VERSION_NUM == 503, "the slots of a table are read as Lua 5.3 lays them out");

namespace Vornelt::Plugins {

namespace {

/// The most slots looked at in a proxy or its metatable: a proxy has two, a metatable four; a script that
/// adds a field or a few to one keeps it within.
constexpr int most_slots = 8;

/// Whether the key is the string `name` (five characters). Both names are short strings, which Lua keeps
/// once per state, so no other kind of key can be equal to them.
bool is_field_name(const TValue *key, const char (&name)[6]) noexcept {
    if(!ttisshrstring(key)) {
        return false;
    }
    const TString *text = tsvalue(key);
    return text->shrlen == 5 && std::memcmp(getstr(text), name, 5) == 0;
}

} // namespace

bool raw_proxy_fields(lua_State *state, int index, MetaObjectFields &fields) noexcept {
    // Strings are never kept in a table's array part: the fields, when present, are in its slots.
    const auto *table = static_cast<const Table *>(lua_topointer(state, index));
    const Table *metatable = table->metatable;
    if(sizenode(table) > most_slots || (metatable != nullptr && sizenode(metatable) > most_slots)) {
        return false;
    }
    for(int slot = 0; slot < sizenode(table); slot++) {
        const Node *node = gnode(table, slot);
        const TValue *value = gval(node);
        if(ttisnil(value)) {
            continue; // a free slot, or the slot of a field that was removed
        }
        const TValue *key = gkey(node);
        if(is_field_name(key, "_type")) {
            fields.type_found = true;
            fields.type_is_integer = ttisinteger(value);
            fields.type = fields.type_is_integer ? ivalue(value) : 0;
        }
        else if(is_field_name(key, "_data")) {
            fields.data_found = true;
            fields.data = ttislightuserdata(value) ? pvalue(value) : nullptr;
        }
    }
    for(int slot = 0; metatable != nullptr && slot < sizenode(metatable); slot++) {
        const Node *node = gnode(metatable, slot);
        const TValue *value = gval(node);
        if(!ttisnil(value) && is_field_name(gkey(node), "_life")) {
            fields.life_found = true;
            fields.life_is_integer = ttisinteger(value);
            fields.life = fields.life_is_integer ? ivalue(value) : 0;
        }
    }
    return true;
}

bool raw_meta_object_fields(lua_State *state, int index, MetaObjectFields &fields) noexcept {
    return raw_proxy_fields(state, index, fields) && fields.type_found && fields.data_found;
}

} // namespace Vornelt::Plugins
