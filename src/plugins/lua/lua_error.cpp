#include "lua_error.hpp"

#include <cstdarg>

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

void raise_lua_error(lua_State *state, const char *format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    lua_pushvfstring(state, format, arguments);
    va_end(arguments);
    lua_error(state);
    __builtin_unreachable();
}

std::string lua_error_text(lua_State *state, int index) {
    index = lua_absindex(state, index);
    if(lua_type(state, index) == LUA_TSTRING) {
        std::size_t length = 0;
        const char *text = lua_tolstring(state, index, &length);
        return std::string(text, length);
    }
    if(lua_type(state, index) != LUA_TNUMBER || !lua_checkstack(state, 3)) {
        return "Unknown error.";
    }
    // A number gets its text from a copy, converted under a protected call (the text is allocated).
    lua_pushcfunction(state, [](lua_State *inner) {
        lua_tostring(inner, 1);
        return 1;
    });
    lua_pushvalue(state, index);
    if(lua_pcall(state, 1, 1, 0) != LUA_OK || lua_type(state, -1) != LUA_TSTRING) {
        lua_pop(state, 1);
        return "Unknown error.";
    }
    std::string text = lua_tostring(state, -1);
    lua_pop(state, 1);
    return text;
}

} // namespace Vornelt::Plugins
