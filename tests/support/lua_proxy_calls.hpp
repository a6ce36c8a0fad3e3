// Reads and writes through Lua proxies, each in a protected call of its own, for the tests of proxies: the
// value read is left on the stack, a failure hands back Lua's error message without the position of the
// test's own chunk that luaL_error puts in front of it.
#pragma once

#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include <lua.hpp>

namespace VorneltTest {

class LuaProxyCalls {
public:
    LuaProxyCalls() : state_(luaL_newstate()) { luaL_openlibs(state_); }
    ~LuaProxyCalls() { lua_close(state_); }
    LuaProxyCalls(const LuaProxyCalls &) = delete;
    LuaProxyCalls &operator=(const LuaProxyCalls &) = delete;

    lua_State *state() const { return state_; }

    /// proxy[key] with the proxy at `proxy` (an absolute index): nothing on success, the value pushed;
    /// the error message on failure, nothing pushed.
    std::optional<std::string> read(int proxy, std::string_view key) {
        return call(
            "local p, k = ...; return p[k]", proxy, [&] { lua_pushlstring(state_, key.data(), key.size()); }, nullptr,
            1);
    }

    /// proxy[key] = <the value that push_value pushes>: nothing on success, else the error message.
    template <typename PushValue>
    std::optional<std::string> write(int proxy, std::string_view key, PushValue push_value) {
        return call(
            "local p, k, v = ...; p[k] = v", proxy, [&] { lua_pushlstring(state_, key.data(), key.size()); },
            push_value, 0);
    }

    /// The value of a Lua expression, pushed; nothing on success, else the error message.
    std::optional<std::string> evaluate(const std::string &expression) {
        if(luaL_loadstring(state_, ("return " + expression).c_str()) != LUA_OK ||
           lua_pcall(state_, 0, 1, 0) != LUA_OK) {
            return pop_error();
        }
        return std::nullopt;
    }

    /// Runs a chunk; nothing on success, else the error message.
    std::optional<std::string> run(const std::string &chunk) {
        if(luaL_loadstring(state_, chunk.c_str()) != LUA_OK || lua_pcall(state_, 0, 0, 0) != LUA_OK) {
            return pop_error();
        }
        return std::nullopt;
    }

private:
    template <typename PushKey, typename PushValue>
    std::optional<std::string> call(const char *code, int proxy, PushKey push_key, PushValue push_value, int results) {
        if(luaL_loadstring(state_, code) != LUA_OK) {
            return pop_error();
        }
        lua_pushvalue(state_, proxy);
        push_key();
        int arguments = 2;
        if constexpr(!std::is_same_v<PushValue, std::nullptr_t>) {
            push_value();
            arguments = 3;
        }
        if(lua_pcall(state_, arguments, results, 0) != LUA_OK) {
            return pop_error();
        }
        return std::nullopt;
    }

    std::string pop_error() {
        std::size_t length = 0;
        const char *text = lua_tolstring(state_, -1, &length);
        std::string error = text != nullptr ? std::string(text, length) : "(not a string)";
        lua_pop(state_, 1);
        static const std::regex position(R"(^\[string "[^"]*"\]:[0-9]+: )");
        return std::regex_replace(error, position, "", std::regex_constants::format_first_only);
    }

    lua_State *state_;
};

} // namespace VorneltTest
