/*
 * Reads a colour either from a table with named channels or from four consecutive stack slots,
 * raising a Lua error for a channel that is missing or not numeric.
 */
#include <vornelt/plugins/lua_conversions.hpp>

#include "plugins/lua/lua_error.hpp"

namespace Vornelt::Plugins {

namespace {

constexpr const char *color_fields[] = {"red", "green", "blue", "alpha"};

float color_channel(lua_State *state, int index) {
    if(!lua_isnumber(state, index)) {
        raise_lua_error(state, "Expected number for color field.");
    }
    return static_cast<float>(lua_tonumber(state, index));
}

} // namespace

Engine::ColorARGB lua_to_color_argb(lua_State *state, int index) {
    float channels[4];
    if(lua_istable(state, index)) {
        for(int i = 0; i < 4; i++) {
            lua_getfield(state, index, color_fields[i]);
            channels[i] = color_channel(state, -1);
            lua_pop(state, 1);
        }
    }
    else {
        // With index 2 the channels occupy slots 2 to 5, so at least 5 values are needed.
        if(lua_gettop(state) < index + 3) {
            raise_lua_error(state, "Could not get color from table or stack.");
        }
        for(int i = 0; i < 4; i++) {
            channels[i] = color_channel(state, index + i);
        }
    }
    // Channels were gathered with alpha last, but ColorARGB takes it first.
    return Engine::ColorARGB{channels[3], channels[0], channels[1], channels[2]};
}

} // namespace Vornelt::Plugins
