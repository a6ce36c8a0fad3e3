// The two operations of the meta object protocol, and the scopes of meta objects whose records live only
// for a while.
#include <vornelt/plugins/lua_meta_object.hpp>

#include <algorithm>

#include "plugins/lua/engine/meta_object_fields.hpp"
#include "plugins/lua/engine/meta_object_scope.hpp"
#include "plugins/lua/engine/proxy_life.hpp"

namespace Vornelt::Plugins {

namespace {

/// The metatable key of a scope's list of proxies: the address of this object, which no script can name.
const char scope_key = 0;

/// Whether the meta object at `index` has no `_life` or one that holds: a `_life` that a script made
/// something other than an integer holds nothing. [-0, +0, m]
bool lives(lua_State *state, int index) {
    if(!lua_getmetatable(state, index)) {
        return true;
    }
    lua_pushliteral(state, "_life");
    const int kind = lua_rawget(state, -2);
    const bool holds = kind == LUA_TNIL || (lua_isinteger(state, -1) && proxy_life_holds(lua_tointeger(state, -1)));
    lua_pop(state, 2);
    return holds;
}

} // namespace

void lua_push_meta_address(lua_State *state, void *address, std::optional<lua_Integer> type_id, lua_CFunction index,
                           lua_CFunction newindex, lua_CFunction length) {
    // Sized for their fields up front, the metatable with room for a `_life` (which a tag structure's is
    // given here, and the proxies of records that live only for a while where they are pushed): a table
    // and its metatable, two allocations each, and no more.
    lua_createtable(state, 0, type_id ? 2 : 1);
    lua_pushlightuserdata(state, address);
    lua_setfield(state, -2, "_data");
    if(type_id) {
        lua_pushinteger(state, *type_id);
        lua_setfield(state, -2, "_type");
    }
    lua_createtable(state, 0, length != nullptr ? 4 : 3);
    if(!type_id) {
        lua_pushinteger(state, tag_data_life());
        lua_setfield(state, -2, "_life");
    }
    lua_pushcfunction(state, index);
    lua_setfield(state, -2, "__index");
    lua_pushcfunction(state, newindex);
    lua_setfield(state, -2, "__newindex");
    if(length != nullptr) {
        lua_pushcfunction(state, length);
        lua_setfield(state, -2, "__len");
    }
    lua_setmetatable(state, -2);
}

void *lua_meta_object_address(lua_State *state, int index, const lua_Integer *accepted, std::size_t count) {
    if(index < 0 && index > LUA_REGISTRYINDEX) {
        index = lua_gettop(state) + index + 1;
    }
    if(lua_type(state, index) != LUA_TTABLE) {
        return nullptr;
    }
    const auto accepts = [accepted, count](lua_Integer type) {
        return std::find(accepted, accepted + count, type) != accepted + count;
    };
    // The fields raw (every proxy as pushed): what the lookups below would give, without them.
    if(MetaObjectFields fields; raw_meta_object_fields(state, index, fields)) {
        const bool lives = !fields.life_found || (fields.life_is_integer && proxy_life_holds(fields.life));
        return fields.type_is_integer && accepts(fields.type) && lives ? fields.data : nullptr;
    }
    void *address = nullptr;
    if(lua_getfield(state, index, "_type") == LUA_TNUMBER && lua_isinteger(state, -1) &&
       accepts(lua_tointeger(state, -1))) {
        if(lua_getfield(state, index, "_data") == LUA_TLIGHTUSERDATA) {
            address = lua_touserdata(state, -1);
        }
        lua_pop(state, 2);
        return lives(state, index) ? address : nullptr;
    }
    lua_pop(state, 1);
    return address;
}

void *lua_tag_meta_object_address(lua_State *state, int index, lua_CFunction read_accessor) {
    index = lua_absindex(state, index);
    if(lua_type(state, index) != LUA_TTABLE || !lua_getmetatable(state, index)) {
        return nullptr;
    }
    lua_pushliteral(state, "__index");
    const bool marked = lua_rawget(state, -2) == LUA_TFUNCTION && lua_tocfunction(state, -1) == read_accessor;
    lua_pop(state, 2);
    void *address = nullptr;
    if(marked && lua_getfield(state, index, "_data") == LUA_TLIGHTUSERDATA) {
        address = lua_touserdata(state, -1);
    }
    if(marked) {
        lua_pop(state, 1);
    }
    return address != nullptr && lives(state, index) ? address : nullptr;
}

void lua_set_meta_object_life(lua_State *state, int index, lua_Integer life) {
    if(!lua_getmetatable(state, index)) {
        return;
    }
    lua_pushliteral(state, "_life");
    lua_pushinteger(state, life);
    lua_rawset(state, -3);
    lua_pop(state, 1);
}

std::optional<lua_Integer> lua_meta_object_life(lua_State *state, int index) {
    std::optional<lua_Integer> life;
    if(!lua_getmetatable(state, index)) {
        return life;
    }
    lua_pushliteral(state, "_life");
    if(lua_rawget(state, -2) == LUA_TNUMBER && lua_isinteger(state, -1)) {
        life = lua_tointeger(state, -1);
    }
    lua_pop(state, 2);
    return life;
}

void lua_scope_meta_object(lua_State *state, int index) {
    index = lua_absindex(state, index);
    if(lua_type(state, index) != LUA_TTABLE || !lua_getmetatable(state, index)) {
        return;
    }
    lua_newtable(state);
    lua_rawsetp(state, -2, &scope_key);
    lua_pop(state, 1);
}

void lua_join_meta_object_scope(lua_State *state, int parent, int child) {
    parent = lua_absindex(state, parent);
    child = lua_absindex(state, child);
    if(!lua_getmetatable(state, parent)) {
        return;
    }
    if(lua_rawgetp(state, -1, &scope_key) == LUA_TTABLE && lua_getmetatable(state, child)) {
        // The child joins the parent's list and takes it as its own, so that what it hands out joins too.
        lua_pushvalue(state, -2);
        lua_rawsetp(state, -2, &scope_key);
        lua_pop(state, 1);
        lua_pushvalue(state, child);
        lua_rawseti(state, -2, static_cast<lua_Integer>(lua_rawlen(state, -2)) + 1);
    }
    lua_pop(state, 2);
}

namespace {

/// Replaces the `_data` of the table at `index` by false. Changing a field that is there allocates nothing.
void forget_record(lua_State *state, int index) {
    lua_pushliteral(state, "_data");
    lua_pushboolean(state, 0);
    lua_rawset(state, index);
}

} // namespace

void lua_end_meta_object_scope(lua_State *state, int index) {
    index = lua_absindex(state, index);
    if(lua_type(state, index) != LUA_TTABLE) {
        return;
    }
    forget_record(state, index);
    if(!lua_getmetatable(state, index)) {
        return;
    }
    if(lua_rawgetp(state, -1, &scope_key) == LUA_TTABLE) {
        const auto count = static_cast<lua_Integer>(lua_rawlen(state, -1));
        for(lua_Integer member = 1; member <= count; member++) {
            if(lua_rawgeti(state, -1, member) == LUA_TTABLE) {
                forget_record(state, lua_gettop(state));
            }
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 2);
}

} // namespace Vornelt::Plugins
