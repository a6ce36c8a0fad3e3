// What the fuzz targets that run Lua share: a state whose memory is limited as a game's would be, and
// the plain values that plugins hand over.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <lua.hpp>

namespace VorneltFuzz {

/// The memory of a Lua state and its limit.
struct LuaBudget {
    std::size_t used = 0;
    std::size_t limit = 0;
};

inline void *limited_allocation(void *budget_pointer, void *block, std::size_t old_size, std::size_t new_size) {
    auto &budget = *static_cast<LuaBudget *>(budget_pointer);
    const std::size_t old = block != nullptr ? old_size : 0;
    if(new_size == 0) {
        std::free(block);
        budget.used -= old;
        return nullptr;
    }
    if(new_size > old && new_size - old > budget.limit - budget.used) {
        return nullptr;
    }
    void *moved = std::realloc(block, new_size);
    if(moved != nullptr) {
        budget.used = budget.used - old + new_size;
    }
    return moved;
}

/// A state with the standard libraries that fails to allocate beyond `limit` bytes in all, so that a
/// width of two thousand million characters fails as it would in the game. It lives as long as the process.
inline lua_State *new_limited_state(std::size_t limit) {
    auto *budget = new LuaBudget{0, limit};
    lua_State *state = lua_newstate(limited_allocation, budget);
    luaL_openlibs(state);
    return state;
}

/// Pushes a plain value that a plugin may give: nil, a boolean, an integer, a float or a string, and
/// with `numeric_texts` also a string in one of the forms that Lua reads as a number.
inline void push_plain_value(lua_State *state, FuzzedDataProvider &provider, bool numeric_texts) {
    switch(provider.ConsumeIntegralInRange(0, numeric_texts ? 5 : 4)) {
    case 0:
        lua_pushnil(state);
        break;
    case 1:
        lua_pushboolean(state, provider.ConsumeBool());
        break;
    case 2:
        lua_pushinteger(state, provider.ConsumeIntegral<lua_Integer>());
        break;
    case 3:
        lua_pushnumber(state, provider.ConsumeFloatingPoint<lua_Number>());
        break;
    case 4: {
        const std::string text = provider.ConsumeRandomLengthString(24);
        lua_pushlstring(state, text.data(), text.size());
        break;
    }
    default: {
        const char *forms[] = {" %lld ", "0x%llx", "%lld.5", "%llde3", "-%llu"};
        char text[64];
        std::snprintf(text, sizeof text, forms[provider.ConsumeIntegralInRange(0, 4)],
                      provider.ConsumeIntegral<long long>());
        lua_pushstring(state, text);
        break;
    }
    }
}

} // namespace VorneltFuzz
