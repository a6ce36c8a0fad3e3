#include "plugins/lua/lua_resource_modules.hpp"

#include <vornelt/module.hpp>
#include <vornelt/resources.hpp>

namespace Vornelt::Plugins {

namespace {

// Compiles the module's text onto the stack; false (with nothing pushed) when it cannot be had. The
// bytes are gone when this returns, so that running the chunk may raise.
bool load_module_chunk(lua_State *state, int id, const char *name) noexcept {
    const auto text = load_resource_data(get_current_module(), MAKEINTRESOURCEW(id), L"LUA");
    if(!text) {
        return false;
    }
    // lua_load runs protected: a syntax or memory error comes back as a status, never as a jump.
    if(luaL_loadbufferx(state, reinterpret_cast<const char *>(text->data()), text->size(), name, "t") != LUA_OK) {
        lua_pop(state, 1);
        return false;
    }
    return true;
}

int load_module(lua_State *state, int id, const char *name) {
    if(!load_module_chunk(state, id, name)) {
        return 0;
    }
    lua_call(state, 0, 1);
    return 1;
}

} // namespace

int lua_load_json_module(lua_State *state) {
    return load_module(state, 104, "json");
}

int lua_load_mipo_module(lua_State *state) {
    return load_module(state, 105, "mipo");
}

int lua_load_inspect_module(lua_State *state) {
    return load_module(state, 106, "inspect");
}

} // namespace Vornelt::Plugins
