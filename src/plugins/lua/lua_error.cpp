#include "lua_error.hpp"

namespace Vornelt::Plugins {

namespace {

// Pushes the C string passed as light userdata. [-0, +1, m]
int push_light_string(lua_State *state) {
    lua_pushstring(state, static_cast<const char *>(lua_touserdata(state, 1)));
    return 1;
}

} // namespace

void push_error_message(lua_State *state, const char *message) noexcept {
    // The stack is about to be unwound by the error, so its values may go when there is no room left.
    if(!lua_checkstack(state, 2)) {
        lua_settop(state, 0);
    }
    // Pushing a string can fail for memory; under a protected call that failure leaves Lua's own
    // message as the result instead of jumping out of the caller's exception handler.
    lua_pushcfunction(state, push_light_string);
    lua_pushlightuserdata(state, const_cast<char *>(message));
    lua_pcall(state, 1, 1, 0);
}

} // namespace Vornelt::Plugins
