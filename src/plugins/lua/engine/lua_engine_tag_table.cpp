// The tag table of a tag entry: its classes, handle, path and data address, and its root structure's
// proxy through the tag bindings.
#include <vornelt/plugins/lua_engine_conversions.hpp>

#include <cstdint>
#include <string_view>

#include <vornelt/plugins/lua_tag_bindings.hpp>

#include "engine/tag_data/tag_data_access.hpp"

namespace Vornelt::Plugins {

namespace {

void set_integer(lua_State *state, const char *key, lua_Integer value) {
    lua_pushinteger(state, value);
    lua_setfield(state, -2, key);
}

void set_class(lua_State *state, const char *key, Engine::TagClassInt tag_class) {
    const std::string_view name = Engine::tag_class_name(tag_class);
    lua_pushlstring(state, name.data(), name.size());
    lua_setfield(state, -2, key);
}

} // namespace

void lua_push_engine_tag(lua_State *state, const Engine::Tag *tag) {
    lua_createtable(state, 0, 8);
    set_class(state, "primaryClass", tag->primary_class);
    set_class(state, "secondaryClass", tag->secondary_class);
    set_class(state, "tertiaryClass", tag->tertiary_class);
    lua_push_engine_resource_handle(state, &tag->handle);
    lua_setfield(state, -2, "handle");
    const std::string_view path = Engine::tag_path(*tag).value_or("");
    lua_pushlstring(state, path.data(), path.size());
    lua_setfield(state, -2, "path");
    // map-data-door(root): handed to Lua as a number, read by nothing here
    const auto data_address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tag->data));
    set_integer(state, "dataAddress", data_address);
    lua_pushboolean(state, tag->indexed != 0);
    lua_setfield(state, -2, "indexed");
    if(!Engine::has_root(*tag)) {
        lua_pushnil(state);
    }
    else {
        lua_createtable(state, 0, 3);
        // map-data-door(root): handed to a tag proxy, which checks it against the tag data before each read
        lua_pushlightuserdata(state, tag->data);
        lua_setfield(state, -2, "_tag_data");
        set_integer(state, "_tag_class", static_cast<std::uint32_t>(tag->primary_class));
        set_integer(state, "_tag_handle", tag->handle.handle);
        lua_engine_attach_tag_data_metatable(state);
    }
    lua_setfield(state, -2, "data");
}

} // namespace Vornelt::Plugins
