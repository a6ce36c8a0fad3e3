// Lua numbers stored into the game's 32-bit floats, the same way by every proxy.
#pragma once

#include <limits>

#include <lua.hpp>

namespace Vornelt::Plugins {

/// A Lua number as a 32-bit float, rounded to nearest; beyond the float's range an infinity.
inline float float_from_number(lua_Number number) noexcept {
    // Halfway between the largest float and the next power of two: from there on a number rounds to
    // infinity, which the conversion itself may not be relied on to give.
    constexpr lua_Number overflow = 0x1.ffffffp127;
    if(number >= overflow) {
        return std::numeric_limits<float>::infinity();
    }
    if(number <= -overflow) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(number);
}

} // namespace Vornelt::Plugins
