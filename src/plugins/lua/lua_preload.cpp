// package.preload: the modules that every plugin state can require without a file on disk.
#include "plugins/lua/lua_api.hpp"
#include "plugins/lua/lfmt.hpp"

namespace Vornelt::Plugins {

void lua_set_preloaded_libraries(lua_State *state) {
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "preload");
    lua_pushcfunction(state, lua_open_lfmt);
    lua_setfield(state, -2, "lfmt");
    lua_pop(state, 2);
}

} // namespace Vornelt::Plugins
