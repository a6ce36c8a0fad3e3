// Lua code run in a state by a test, and what it gave: its results as text, or its error.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <lua.hpp>

namespace VorneltTest {

/// Runs `code` in the state; its results, each as text, joined by "|", or "error: " and the error's
/// text. The stack is left as it was.
inline std::string run_lua(lua_State *state, const std::string &code) {
    const int top = lua_gettop(state);
    if(luaL_loadstring(state, code.c_str()) != LUA_OK || lua_pcall(state, 0, LUA_MULTRET, 0) != LUA_OK) {
        std::string error = lua_tostring(state, -1);
        lua_settop(state, top);
        return "error: " + error;
    }
    std::string results;
    for(int i = top + 1; i <= lua_gettop(state); i++) {
        results += (results.empty() ? "" : "|") + std::string(luaL_tolstring(state, i, nullptr));
        lua_pop(state, 1);
    }
    lua_settop(state, top);
    return results;
}

/// Expects the results of a pcall that failed with `error`: exactly that text, or for the standard
/// argument errors of the Lua library ("bad argument ...") a text that holds it.
inline void expect_lua_error(const std::string &results, const std::string &error) {
    if(error.rfind("bad argument", 0) == 0) {
        EXPECT_EQ(results.rfind("false|", 0), 0u) << results;
        EXPECT_NE(results.find(error), std::string::npos) << results;
    }
    else {
        EXPECT_EQ(results, "false|" + error);
    }
}

} // namespace VorneltTest
