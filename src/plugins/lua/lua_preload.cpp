// package.preload: the modules that every plugin state can require without a file on disk.
#include "plugins/lua/lfmt.hpp"
#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lua_resource_modules.hpp"

namespace Vornelt::Plugins {

namespace {

const luaL_Reg preloaded_modules[] = {
    {"lfmt", lua_open_lfmt},
    {"json", lua_load_json_module},
    {"mipo", lua_load_mipo_module},
    {"inspect", lua_load_inspect_module},
    {nullptr, nullptr},
};

} // namespace

void lua_set_preloaded_libraries(lua_State *state) {
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "preload");
    for(const luaL_Reg *module = preloaded_modules; module->name != nullptr; module++) {
        lua_pushcfunction(state, module->func);
        lua_setfield(state, -2, module->name);
    }
    lua_pop(state, 2);
}

} // namespace Vornelt::Plugins
