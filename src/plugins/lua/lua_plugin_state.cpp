/*
 * Ties each plugin state to one PluginStateData through the user data of Lua's allocation
 * function: opening hands it over, lookups read it back, closing deletes it last.
 */
#include "plugins/lua/lua_plugin_state.hpp"

#include <cstdio>
#include <new>

namespace Vornelt::Plugins {

namespace {

void *allocate(void *data, void *block, std::size_t old_size, std::size_t new_size) noexcept {
    return static_cast<PluginStateData *>(data)->memory.reallocate(block, old_size, new_size);
}

/// The panic function that luaL_newstate gives a state: an error outside any protected call ends the
/// process, after its message.
int panic(lua_State *state) {
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", lua_tostring(state, -1));
    std::fflush(stderr);
    // Lua aborts the process once this returns.
    return 0;
}

} // namespace

lua_State *open_plugin_state() noexcept {
    auto *data = new(std::nothrow) PluginStateData;
    if(data == nullptr) {
        return nullptr;
    }
    lua_State *state = lua_newstate(allocate, data);
    if(state == nullptr) {
        delete data;
        return nullptr;
    }
    lua_atpanic(state, panic);
    return state;
}

void close_plugin_state(lua_State *state) noexcept {
    PluginStateData *data = plugin_state_data(state);
    data->closing = true;
    lua_close(state);
    // lua_close frees the state's last blocks through this data's allocator, so the data must
    // outlive it.
    delete data;
}

PluginStateData *plugin_state_data(lua_State *state) noexcept {
    void *data = nullptr;
    // The allocation function's address identifies a state opened here; without the comparison,
    // another state's user data would be cast to the wrong type.
    return lua_getallocf(state, &data) == allocate ? static_cast<PluginStateData *>(data) : nullptr;
}

} // namespace Vornelt::Plugins
