// A Lua state in which tests read and write engine records through their proxies, with helpers that let
// Lua look at the records' bytes:
//
//     u8(address), i8, u16, i16, u32, i32, f32     read the value at an address (an integer)
//     set_u8(address, value), set_u16, set_u32, set_f32
//     proxy(record name, address)                  a proxy of that engine record, by its push function
//     fails(f, ...)                                the error text of calling f without its position, or
//                                                  "no error"
//     address_of(proxy)                            the integer address of a proxy's _data
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "engine_proxy_cases.hpp"

namespace VorneltTest {

class ProxyLab {
public:
    /// `records` and `count` are the generated cases, by which proxy() finds a record's push.
    ProxyLab(const EngineRecordCase *records, std::size_t count) : state_(luaL_newstate()) {
        luaL_openlibs(state_);
        register_reader<std::uint8_t>("u8");
        register_reader<std::int8_t>("i8");
        register_reader<std::uint16_t>("u16");
        register_reader<std::int16_t>("i16");
        register_reader<std::uint32_t>("u32");
        register_reader<std::int32_t>("i32");
        register_reader<float>("f32");
        register_writer<std::uint8_t>("set_u8");
        register_writer<std::uint16_t>("set_u16");
        register_writer<std::uint32_t>("set_u32");
        register_writer<float>("set_f32");
        lua_pushlightuserdata(state_, const_cast<EngineRecordCase *>(records));
        lua_pushinteger(state_, static_cast<lua_Integer>(count));
        lua_pushcclosure(state_, push_proxy, 2);
        lua_setglobal(state_, "proxy");
        run("function fails(f, ...) local ok, e = pcall(f, ...) "
            "    if ok then return 'no error' end "
            "    return (tostring(e):gsub('^case:%d+: ', '')) "
            "end "
            "function address_of(p) return u32_of_userdata(rawget(p, '_data')) end");
        lua_pushcfunction(state_, [](lua_State *state) -> int {
            lua_pushinteger(state,
                            static_cast<lua_Integer>(reinterpret_cast<std::uintptr_t>(lua_touserdata(state, 1))));
            return 1;
        });
        lua_setglobal(state_, "u32_of_userdata");
    }
    ~ProxyLab() { lua_close(state_); }
    ProxyLab(const ProxyLab &) = delete;
    ProxyLab &operator=(const ProxyLab &) = delete;

    lua_State *state() const { return state_; }

    /// Runs `code` (chunk name "case"); its results as text joined by "|", or "error: " and the error.
    std::string run(const std::string &code) {
        const int top = lua_gettop(state_);
        std::string results;
        if(luaL_loadbuffer(state_, code.data(), code.size(), "=case") != LUA_OK ||
           lua_pcall(state_, 0, LUA_MULTRET, 0) != LUA_OK) {
            results = "error: " + std::string(lua_tostring(state_, -1));
        }
        else {
            for(int i = top + 1; i <= lua_gettop(state_); i++) {
                results += (i == top + 1 ? "" : "|") + std::string(luaL_tolstring(state_, i, nullptr));
                lua_pop(state_, 1);
            }
        }
        lua_settop(state_, top);
        return results;
    }

    /// Sets a global to an integer.
    void set(const char *name, std::uintptr_t value) {
        lua_pushinteger(state_, static_cast<lua_Integer>(value));
        lua_setglobal(state_, name);
    }

private:
    template <typename T>
    void register_reader(const char *name) {
        lua_pushcfunction(state_, [](lua_State *state) -> int {
            T value;
            std::memcpy(&value,
                        reinterpret_cast<const void *>(static_cast<std::uintptr_t>(luaL_checkinteger(state, 1))),
                        sizeof(value));
            if constexpr(std::is_floating_point_v<T>) {
                lua_pushnumber(state, value);
            }
            else {
                lua_pushinteger(state, value);
            }
            return 1;
        });
        lua_setglobal(state_, name);
    }

    template <typename T>
    void register_writer(const char *name) {
        lua_pushcfunction(state_, [](lua_State *state) -> int {
            T value;
            if constexpr(std::is_floating_point_v<T>) {
                value = static_cast<T>(luaL_checknumber(state, 2));
            }
            else {
                value = static_cast<T>(luaL_checkinteger(state, 2));
            }
            std::memcpy(reinterpret_cast<void *>(static_cast<std::uintptr_t>(luaL_checkinteger(state, 1))), &value,
                        sizeof(value));
            return 0;
        });
        lua_setglobal(state_, name);
    }

    static int push_proxy(lua_State *state) {
        const char *name = luaL_checkstring(state, 1);
        auto *address = reinterpret_cast<void *>(static_cast<std::uintptr_t>(luaL_checkinteger(state, 2)));
        const auto *records = static_cast<const EngineRecordCase *>(lua_touserdata(state, lua_upvalueindex(1)));
        const auto count = lua_tointeger(state, lua_upvalueindex(2));
        for(lua_Integer i = 0; i < count; i++) {
            if(std::strcmp(records[i].name, name) == 0) {
                records[i].push(state, address);
                return 1;
            }
        }
        return luaL_error(state, "no record %s", name);
    }

    lua_State *state_;
};

} // namespace VorneltTest
