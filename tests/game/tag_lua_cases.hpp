// Tables of Lua cases over the tags of a map that the map file writer lays out by Lua keys and that the
// stand-in game loads. Each tag of a table is handed to Lua as its root proxy, through the class
// dispatch, in a global named after it. Lua helpers of every case:
//   bytes(proxy, offset, count)   the bytes at the proxy's address plus the offset, as hexadecimal text
//   poke(proxy, offset, hex)      puts bytes there, as the game would have stored them
//   address(proxy)                the proxy's address as an integer
//   message(error)                an error message without the position that luaL_error puts in front
//   fails(function)               the message of the error that the function raises, or "no error"
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <vornelt/engine/tag.hpp>
#include <vornelt/plugins/lua_tag_bindings.hpp>

#include "game_test_support.hpp"
#include "lua_proxy_calls.hpp"

namespace VorneltTest {

struct MapTag {
    const char *global;
    const char *path;
    char code[5];
};

inline std::uint32_t class_code(const char (&code)[5]) {
    return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
           std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

inline Vornelt::Engine::Tag &map_tag(const char *path, const char (&code)[5]) {
    Vornelt::Engine::Tag *tag = Vornelt::Engine::get_tag(path, class_code(code));
    if(tag == nullptr) {
        throw std::runtime_error(std::string("no tag ") + path);
    }
    return *tag;
}

/// A tag's "data" as the Lua API makes it, pushed: the descriptor {_tag_data, _tag_class, _tag_handle}
/// replaced by the class dispatch with the root proxy of the tag's class.
inline void push_tag_data(lua_State *state, const Vornelt::Engine::Tag &tag) {
    lua_createtable(state, 0, 3);
    lua_pushlightuserdata(state, tag.data);
    lua_setfield(state, -2, "_tag_data");
    lua_pushinteger(state, static_cast<std::uint32_t>(tag.primary_class));
    lua_setfield(state, -2, "_tag_class");
    lua_pushinteger(state, tag.handle.handle);
    lua_setfield(state, -2, "_tag_handle");
    Vornelt::Plugins::lua_engine_attach_tag_data_metatable(state);
}

class TagLuaCases : public testing::Test {
protected:
    /// Loads one of the maps of the tag binding tests; the framework starts in the game with the first.
    static void load_map(const char *name) {
        static bool started = false;
        if(!started) {
            start_framework_in_game_with_maps({"tag_bindings", "tag_structures"});
            started = true;
        }
        if(!Standin::game_start_map(name)) {
            throw std::runtime_error(std::string("the map did not load: ") + name);
        }
    }

    /// A fresh Lua state for each test, with the helpers and the tags in their globals.
    void hand_over(std::span<const MapTag> tags) {
        lua_register(state, "bytes", bytes_of_proxy);
        lua_register(state, "poke", poke_proxy);
        lua_register(state, "address", address_of_proxy_as_integer);
        lua.run("function message(e) return (tostring(e):gsub('^%[string \"[^\"]*\"%]:%d+: ', '')) end\n"
                "function fails(f) local ok, e = pcall(f); if ok then return 'no error' end; return message(e) end");
        for(const MapTag &t : tags) {
            push_tag_data(map_tag(t.path, t.code));
            lua_setglobal(state, t.global);
        }
    }

    void push_tag_data(const Vornelt::Engine::Tag &tag) { VorneltTest::push_tag_data(state, tag); }

    /// What a chunk gives: its result as tostring writes it, or "error: " and the message.
    std::string outcome(const std::string &chunk) {
        if(auto error = lua.run("result = tostring((function() " + chunk + " end)())")) {
            return "error: " + *error;
        }
        lua_getglobal(state, "result");
        std::string text = lua_tostring(state, -1);
        lua_pop(state, 1);
        return text;
    }

    struct Case {
        const char *what;
        const char *chunk;
        const char *expected;
    };

    void expect_cases(std::initializer_list<Case> cases) {
        for(const Case &c : cases) {
            EXPECT_EQ(outcome(c.chunk), c.expected) << c.what << "\n  " << c.chunk;
        }
    }

    LuaProxyCalls lua;
    lua_State *state = lua.state();

private:
    static std::uint8_t *address_of_proxy(lua_State *state) {
        lua_getfield(state, 1, "_data");
        auto *address = static_cast<std::uint8_t *>(lua_touserdata(state, -1));
        lua_pop(state, 1);
        return address + luaL_checkinteger(state, 2);
    }

    static int bytes_of_proxy(lua_State *state) {
        const std::uint8_t *address = address_of_proxy(state);
        const auto count = luaL_checkinteger(state, 3);
        std::string text;
        for(lua_Integer i = 0; i < count; i++) {
            char hex[3];
            std::snprintf(hex, sizeof(hex), "%02X", address[i]);
            text += hex;
        }
        lua_pushlstring(state, text.data(), text.size());
        return 1;
    }

    static int address_of_proxy_as_integer(lua_State *state) {
        lua_getfield(state, 1, "_data");
        lua_pushinteger(state, static_cast<lua_Integer>(reinterpret_cast<std::uintptr_t>(lua_touserdata(state, -1))));
        return 1;
    }

    static int poke_proxy(lua_State *state) {
        std::uint8_t *address = address_of_proxy(state);
        std::size_t length = 0;
        const char *hex = luaL_checklstring(state, 3, &length);
        auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
        for(std::size_t i = 0; i + 1 < length; i += 2) {
            address[i / 2] = static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
        }
        return 0;
    }
};

} // namespace VorneltTest
