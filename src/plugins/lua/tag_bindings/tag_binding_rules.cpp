#include "plugins/lua/tag_bindings/tag_binding_rules.hpp"

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>
#include <optional>

#include <vornelt/plugins/lua_tag_bindings.hpp>

#include "engine/tag_data/tag_data_spaces.hpp"
#include "engine/tag_definitions/tag_member_types.hpp"
#include "plugins/lua/engine/meta_object_fields.hpp"
#include "plugins/lua/engine/proxy_life.hpp"
#include "plugins/lua/tag_bindings/engine_value_proxies.hpp"

namespace Vornelt::Plugins {

namespace {

// Where a block's count and element address lie in it, whatever its element type.
using AnyBlock = Engine::TagReflexive<std::byte>;

} // namespace

int lua_engine_tag_reflexive__newindex(lua_State *state) {
    return TagBindings::invalid_operation(state);
}

namespace TagBindings {

std::string string_from_cstr(const char *text) {
    return std::string(text);
}

void raise_error(lua_State *state, const char *text) {
    luaL_error(state, "%s", text);
    __builtin_unreachable();
}

std::byte *proxy_address(lua_State *state) {
    // Raw: a proxy whose `_data` is gone must not ask its own __index for it. The fields are looked at in
    // the table's slots; a table that a script made too large for that is asked for them.
    void *address = nullptr;
    bool lives = false;
    if(lua_type(state, 1) == LUA_TTABLE) {
        MetaObjectFields fields;
        if(!raw_proxy_fields(state, 1, fields)) {
            lua_pushliteral(state, "_data");
            if(lua_rawget(state, 1) == LUA_TLIGHTUSERDATA) {
                fields.data_found = true;
                // map-data-door(root): a proxy's own `_data`, checked against the tag data when the proxy was made
                fields.data = lua_touserdata(state, -1);
            }
            lua_settop(state, -2);
            if(const std::optional<lua_Integer> life = lua_meta_object_life(state, 1)) {
                fields.life_found = fields.life_is_integer = true;
                fields.life = *life;
            }
        }
        // map-data-door(root): a proxy's own `_data`, whose map load is compared with the loaded one just below
        address = fields.data;
        // The one comparison of every access: the map load that the proxy was made in is the one loaded.
        lives = fields.life_is_integer && fields.life == tag_data_life();
        if(address != nullptr && fields.life_is_integer && !lives) {
            raise_error(state, ended_life_error(fields.life));
        }
    }
    if(address == nullptr || !lives) {
        raise_error(state, "Invalid proxy");
    }
    return static_cast<std::byte *>(address);
}

Key proxy_key(lua_State *state) {
    const char *text = lua_tolstring(state, 2, nullptr);
    if(text == nullptr) {
        raise_error(state, "Invalid key type");
    }
    return Key{text, std::strlen(text)};
}

int unknown_field(lua_State *state, Key key) {
    luaL_error(state, "Unknown field %s", key.text);
    __builtin_unreachable();
}

int invalid_operation(lua_State *state) {
    raise_error(state, "Invalid operation");
}

namespace {

/// A table holding `_data`, with a new metatable of the given functions and the `_life` of the map load
/// under way; each table sized for its fields up front: two allocations each, and no rehash.
void push_address_proxy(lua_State *state, void *address, lua_CFunction index, lua_CFunction newindex,
                        lua_CFunction length) {
    lua_createtable(state, 0, 1);
    lua_pushlightuserdata(state, address);
    lua_setfield(state, -2, "_data");
    lua_createtable(state, 0, length != nullptr ? 4 : 3);
    lua_pushinteger(state, tag_data_life());
    lua_setfield(state, -2, "_life");
    lua_pushcclosure(state, index, 0);
    lua_setfield(state, -2, "__index");
    lua_pushcclosure(state, newindex, 0);
    lua_setfield(state, -2, "__newindex");
    if(length != nullptr) {
        lua_pushcclosure(state, length, 0);
        lua_setfield(state, -2, "__len");
    }
    lua_setmetatable(state, -2);
}

} // namespace

void push_proxy(lua_State *state, void *address, lua_CFunction index, lua_CFunction newindex) {
    push_address_proxy(state, address, index, newindex, nullptr);
}

namespace {

int refuse_root_outside_tag_data(lua_State *state) {
    raise_error(state, "The root structure lies outside the tag data");
}

} // namespace

void push_root_proxy(lua_State *state, void *address, std::uint32_t size, lua_CFunction index, lua_CFunction newindex) {
    if(!Engine::in_loaded_tag_data(reinterpret_cast<std::uintptr_t>(address), size)) {
        index = refuse_root_outside_tag_data;
        newindex = refuse_root_outside_tag_data;
    }
    push_proxy(state, address, index, newindex);
}

void set_tag_data_life(lua_State *state) {
    lua_set_meta_object_life(state, -1, tag_data_life());
}

void push_reflexive_proxy(lua_State *state, void *address, lua_CFunction elements, lua_CFunction length) {
    push_address_proxy(state, address, elements, lua_engine_tag_reflexive__newindex, length);
}

int reflexive_length(lua_State *state) {
    const std::byte *reflexive = proxy_address(state);
    lua_pushinteger(state, load<std::uint32_t>(reflexive + offsetof(AnyBlock, count)));
    return 1;
}

int reflexive_element(lua_State *state, std::uint32_t element_size, lua_CFunction index, lua_CFunction newindex) {
    const std::byte *reflexive = proxy_address(state);
    const std::uint32_t count = load<std::uint32_t>(reflexive + offsetof(AnyBlock, count));
    if(lua_type(state, 2) == LUA_TSTRING) {
        std::size_t length = 0;
        const char *key = lua_tolstring(state, 2, &length);
        if(length == 5 && std::memcmp(key, "count", 5) == 0) {
            lua_pushinteger(state, count);
            return 1;
        }
        raise_error(state, "Invalid key");
    }
    const lua_Integer element = luaL_checkinteger(state, 2);
    if(element < 0 || element >= static_cast<lua_Integer>(count)) {
        raise_error(state, "Index out of bounds");
    }
    // The count and the address come from the map: the elements are followed only where all of them lie
    // in its tag data.
    const std::uint64_t first = load<std::uint32_t>(reflexive + offsetof(AnyBlock, elements));
    if(!Engine::in_loaded_tag_data(first, std::uint64_t{count} * element_size)) {
        raise_error(state, "The block lies outside the tag data");
    }
    const std::uint64_t address = first + static_cast<std::uint64_t>(element) * element_size;
    push_proxy(state, reinterpret_cast<void *>(static_cast<std::uintptr_t>(address)), index, newindex);
    return 1;
}

int read_enum(lua_State *state, const std::byte *address, const EnumerationTexts &texts) {
    const std::string_view text = texts.text(load<std::uint16_t>(address));
    lua_pushlstring(state, text.data(), text.size());
    return 1;
}

int write_enum(lua_State *state, std::byte *address, const EnumerationTexts &texts) {
    const char *text = luaL_checklstring(state, 3, nullptr);
    const int value = texts.find(std::string_view(text, std::strlen(text)));
    if(value < 0) {
        raise_error(state, texts.unknown);
    }
    store(address, static_cast<std::uint16_t>(value));
    return 1;
}

int read_tag_string(lua_State *state, const std::byte *address) {
    lua_pushlstring(state, reinterpret_cast<const char *>(address), 32);
    return 1;
}

int write_tag_string(lua_State *state, std::byte *address) {
    const char *text = luaL_checklstring(state, 3, nullptr);
    const std::size_t length = std::strlen(text);
    if(length > 31) {
        raise_error(state, "String too long");
    }
    std::memcpy(address, text, length + 1);
    return 1;
}

int read_tag_class(lua_State *state, const std::byte *address) {
    // The name is copied out of its string before anything is pushed: a Lua error would skip the
    // string's destructor.
    char name[64];
    std::size_t length = 0;
    bool made = true;
    try {
        length = Engine::tag_class_to_string(load<Engine::TagClassInt>(address)).copy(name, sizeof(name));
    }
    catch(const std::bad_alloc &) {
        made = false;
    }
    if(!made) {
        raise_error(state, "not enough memory");
    }
    lua_pushlstring(state, name, length);
    return 1;
}

int write_tag_class(lua_State *state, std::byte *address) {
    const char *text = luaL_checklstring(state, 3, nullptr);
    Engine::TagClassInt code = Engine::TAG_CLASS_NONE;
    bool made = true;
    try {
        code = Engine::tag_class_from_string(string_from_cstr(text));
    }
    catch(const std::bad_alloc &) {
        made = false;
    }
    if(!made) {
        raise_error(state, "not enough memory");
    }
    store(address, code);
    return 1;
}

int read_handle(lua_State *state, const std::byte *address) {
    lua_push_engine_resource_handle(state, reinterpret_cast<const Engine::ResourceHandle *>(address));
    return 1;
}

int write_partial_float_bounds(lua_State *state, std::byte *address) {
    if(lua_type(state, 3) != LUA_TTABLE) {
        raise_error(state, "Invalid value type");
    }
    for(int i = 0; i < 2; i++) {
        if(lua_rawgeti(state, 3, i + 1) != LUA_TNIL) {
            store_scalar<float>(state, -1, address + i * sizeof(float));
        }
        lua_settop(state, -2);
    }
    return 1;
}

int read_matrix(lua_State *state, const std::byte *address) {
    lua_push_engine_matrix(state, *reinterpret_cast<const float(*)[3][3]>(address));
    return 1;
}

int write_matrix(lua_State *state, std::byte *address) {
    // The conversion checks every row and number before it makes the matrix (its errors are raised while
    // nothing of ours is alive); the matrix is gone again before this function can raise one.
    bool made = true;
    try {
        const auto matrix = lua_to_engine_matrix(state, 3);
        std::memcpy(address, matrix.get(), sizeof(float[3][3]));
    }
    catch(const std::bad_alloc &) {
        made = false;
    }
    if(!made) {
        raise_error(state, "not enough memory");
    }
    return 1;
}

int write_bit(lua_State *state, std::byte *flags, unsigned bit) {
    if(lua_type(state, 3) != LUA_TBOOLEAN) {
        raise_error(state, "Expected boolean");
    }
    const auto mask = static_cast<std::byte>(1U << (bit % 8));
    std::byte &holder = flags[bit / 8];
    holder = lua_toboolean(state, 3) ? (holder | mask) : (holder & ~mask);
    return 1;
}

} // namespace TagBindings
} // namespace Vornelt::Plugins
