// The game tests of the Lua tag bindings: a map of tags that the map file writer laid out by Lua keys,
// loaded by the stand-in game, each tag handed to a Lua state as its root proxy (through the class dispatch,
// as the Lua API hands tags over) in a global of its own, and tables of Lua cases over them.
//
// Besides the standard libraries, the cases have three functions over a proxy's memory:
//   bytes(proxy, offset, count)  the bytes at the proxy's address plus the offset, as hexadecimal text;
//   poke(proxy, offset, hex)     writes the bytes of the hexadecimal text there;
//   address(proxy)               the proxy's address as an integer;
//   word(proxy, offset)          the little-endian 32-bit word there;
// and message(error), an error message without the position that luaL_error puts in front of it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include <vornelt/engine/tag.hpp>
#include <vornelt/plugins/lua_tag_bindings.hpp>

#include "game_test_support.hpp"
#include "lua_proxy_calls.hpp"
#include "tag_binding_cases.hpp"

namespace VorneltTest {

inline std::uint32_t class_code(const char (&code)[5]) {
    return std::uint32_t(std::uint8_t(code[0])) << 24 | std::uint32_t(std::uint8_t(code[1])) << 16 |
           std::uint32_t(std::uint8_t(code[2])) << 8 | std::uint32_t(std::uint8_t(code[3]));
}

/// A tag of the test map, and the Lua global that holds its root proxy.
struct MapTag {
    const char *global;
    const char *path;
    char code[5];
};

inline Vornelt::Engine::Tag &map_tag(const char *path, const char (&code)[5]) {
    Vornelt::Engine::Tag *tag = Vornelt::Engine::get_tag(path, class_code(code));
    if(tag == nullptr) {
        throw std::runtime_error(std::string("no tag ") + path);
    }
    return *tag;
}

/// The tag's "data" as the Lua API makes it: the descriptor replaced by the class dispatch. [-0, +1]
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

namespace TagBindingGame {

inline std::uint8_t *proxy_bytes(lua_State *state) {
    lua_getfield(state, 1, "_data");
    auto *address = static_cast<std::uint8_t *>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return address + luaL_optinteger(state, 2, 0);
}

inline int bytes(lua_State *state) {
    const std::uint8_t *address = proxy_bytes(state);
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

inline int poke(lua_State *state) {
    std::uint8_t *address = proxy_bytes(state);
    std::size_t length = 0;
    const char *hex = luaL_checklstring(state, 3, &length);
    for(std::size_t i = 0; i + 1 < length; i += 2) {
        address[i / 2] = static_cast<std::uint8_t>(std::stoul(std::string(hex + i, 2), nullptr, 16));
    }
    return 0;
}

inline int address(lua_State *state) {
    lua_getfield(state, 1, "_data");
    lua_pushinteger(state, static_cast<lua_Integer>(reinterpret_cast<std::uintptr_t>(lua_touserdata(state, -1))));
    return 1;
}

} // namespace TagBindingGame

/// A Lua state with the map's tags in globals, and the tables of cases.
class TagBindingGameTest : public testing::Test {
public:
    /// The framework started in the game, once for the test executable (`prepare` as there), and the map
    /// loaded.
    static void load_map(const char *map, const std::function<void()> &prepare = {}) {
        static bool loaded = false;
        if(loaded) {
            return;
        }
        loaded = true;
        start_framework_in_game_with_maps({map}, {}, prepare);
        if(!Standin::game_start_map(map)) {
            throw std::runtime_error(std::string("the map did not load: ") + map);
        }
    }

protected:
    TagBindingGameTest() {
        lua_register(state, "bytes", TagBindingGame::bytes);
        lua_register(state, "poke", TagBindingGame::poke);
        lua_register(state, "address", TagBindingGame::address);
        lua.run("function message(e) return (e:gsub('^%[string \"[^\"]*\"%]:%d+: ', '')) end\n"
                "function word(p, offset) local h = bytes(p, offset, 4) "
                "return tonumber(h:sub(7, 8) .. h:sub(5, 6) .. h:sub(3, 4) .. h:sub(1, 2), 16) end");
        lua.run(kind_checks);
    }

    /// Checks of a key's kind by what it does with the bytes at its offset (the first three leave the bytes as
    /// they found them), each giving what it found for every key of its list, joined by spaces:
    ///   reads(proxy, {{key, offset, hex}, ...})  what each key reads while its bytes are those of the hex text;
    ///   bounds(proxy, {{key, offset}, ...})       for each bounds key "strict" (a table of both items, else
    ///       "Expected table") or "lenient" (a nil item keeps its bound, else "Invalid value type");
    ///   names(proxy, {{key, offset}, ...})        "31" for each key that takes 31 characters with their zero at
    ///       its 32 bytes, refuses 32 with "String too long" and nothing written, and reads back all 32 bytes;
    ///   stores(proxy, {{key, value}, ...})        for each key "stored" (the value written) or the message that
    ///       its write raises.
    static constexpr const char *kind_checks = R"lua(
-- Runs check(key, offset, entry) for each entry {key, offset, ...} of the list with the `size` bytes at the
-- offset put back afterwards (`size` a number or a function of the entry); the results joined by spaces.
local function each(p, list, size, check)
    local out = {}
    for _, entry in ipairs(list) do
        local kept = bytes(p, entry[2], type(size) == 'function' and size(entry) or size)
        out[#out + 1] = check(entry[1], entry[2], entry)
        poke(p, entry[2], kept)
    end
    return table.concat(out, ' ')
end

function reads(p, list)
    return each(p, list, function(entry) return #entry[3] // 2 end, function(key, offset, entry)
        poke(p, offset, entry[3])
        local ok, value = pcall(function() return p[key] end)
        return ok and tostring(value) or 'error: ' .. message(value)
    end)
end

function bounds(p, list)
    return each(p, list, 8, function(key, offset)
        poke(p, offset, '0000803F0000803F')
        local kept_lower = pcall(function() p[key] = {nil, 2} end)
        local after = bytes(p, offset, 8)
        local ok, e = pcall(function() p[key] = 5 end)
        local number = ok and 'stored' or message(e)
        if kept_lower and after == '0000803F00000040' and number == 'Invalid value type' then
            return 'lenient'
        elseif not kept_lower and after == '0000803F0000803F' and number == 'Expected table' then
            return 'strict'
        end
        return key .. ': ' .. tostring(kept_lower) .. ' ' .. after .. ' ' .. number
    end)
end

function names(p, list)
    return each(p, list, 32, function(key, offset)
        poke(p, offset, string.rep('41', 32))
        local ok31 = pcall(function() p[key] = string.rep('n', 31) end)
        local end31 = bytes(p, offset + 30, 2)
        local ok32, e = pcall(function() p[key] = string.rep('x', 32) end)
        local refused = ok32 and 'stored' or message(e)
        local first, length = bytes(p, offset, 1), #p[key]
        if ok31 and end31 == '6E00' and refused == 'String too long' and first == '6E' and length == 32 then
            return '31'
        end
        return key .. ': ' .. tostring(ok31) .. ' ' .. end31 .. ' ' .. refused .. ' ' .. first .. ' ' .. length
    end)
end

function stores(p, list)
    local out = {}
    for _, entry in ipairs(list) do
        local ok, e = pcall(function() p[entry[1]] = entry[2] end)
        out[#out + 1] = ok and 'stored' or message(e)
    end
    return table.concat(out, ' ')
end
)lua";

    /// The tag's root proxy in its global.
    void put_tag(const MapTag &tag) {
        push_tag_data(state, map_tag(tag.path, tag.code));
        lua_setglobal(state, tag.global);
    }

    /// A proxy of a zeroed record of the named type, made by the type's exported pusher, in a global: the
    /// types that no field leads to are reached this way. The record lives as long as the test.
    void put_record(const char *global, const char *type) {
        const TagBindingCase &binding = tag_binding_case(type);
        records.emplace_back(binding.size);
        binding.push(state, records.back().data());
        lua_setglobal(state, global);
    }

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

    std::deque<std::vector<std::byte>> records;
    LuaProxyCalls lua;
    lua_State *state = lua.state();
};

} // namespace VorneltTest
