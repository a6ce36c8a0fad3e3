// lfmt's format over any format text and any values (nil, booleans, integers, floats, strings, tables
// with fields and metamethods, some of which raise errors), in a Lua state whose memory is limited as
// a game's would be. Every call leaves the stack as it found it, and the same call run twice gives the
// same result or the same error. Fields of one value with a spec that lfmt reads as fmt does (an
// integer, a float with a precision, an ASCII string; the zero flag without an alignment) give fmt's
// text, its alignments mirrored: lfmt's '<' pads before the text, '>' after it, and strings are padded
// before them by default.
#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <string>

#include <fmt/format.h>

#include "fuzz_check.hpp"
#include "fuzz_lua.hpp"
#include "plugins/lua/lfmt.hpp"

namespace {

/// Registry references of the metatables that values may get.
int metatables[3];

lua_State *shared_state() {
    static lua_State *state = [] {
        lua_State *created = VorneltFuzz::new_limited_state(16u << 20);
        const char *const sources[] = {
            "return {__tostring = function() error('tostring fails') end}",
            "return {__index = function(t, k) error('no field ' .. tostring(k)) end}",
            "return {__name = 'thing', __tostring = function() return 17 end}",
        };
        for(int index = 0; index < 3; index++) {
            luaL_dostring(created, sources[index]);
            metatables[index] = luaL_ref(created, LUA_REGISTRYINDEX);
        }
        return created;
    }();
    return state;
}

struct Outcome {
    bool ok;
    std::string text;
    bool operator==(const Outcome &) const = default;
};

/// Calls format with the values from `first` to the top; leaves the stack as it was.
Outcome call_format(lua_State *state, int first) {
    const int top = lua_gettop(state);
    lua_pushcfunction(state, Lformat);
    for(int index = first; index <= top; index++) {
        lua_pushvalue(state, index);
    }
    const int status = lua_pcall(state, top - first + 1, 1, 0);
    std::size_t length = 0;
    const char *text = lua_tolstring(state, -1, &length);
    Outcome outcome{status == LUA_OK, text != nullptr ? std::string(text, length) : "(no message)"};
    lua_pop(state, 1);
    FUZZ_CHECK(lua_gettop(state) == top, "the stack is as it was");
    return outcome;
}

const char *const keys[] = {"a", "b", "name", "x1", "_", "len"};

void push_value(lua_State *state, FuzzedDataProvider &provider, int depth);

void push_table(lua_State *state, FuzzedDataProvider &provider, int depth) {
    lua_newtable(state);
    const int fields = provider.ConsumeIntegralInRange(0, 4);
    for(int field = 0; field < fields; field++) {
        if(provider.ConsumeBool()) {
            lua_pushstring(state, keys[provider.ConsumeIntegralInRange<std::size_t>(0, std::size(keys) - 1)]);
        }
        else {
            lua_pushinteger(state, provider.ConsumeIntegralInRange(0, 3));
        }
        push_value(state, provider, depth + 1);
        lua_settable(state, -3);
    }
    // A metatable whose __tostring or __index raises, or that names its type.
    const int metatable = provider.ConsumeIntegralInRange(0, 5);
    if(metatable < 3) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, metatables[metatable]);
        lua_setmetatable(state, -2);
    }
}

void push_value(lua_State *state, FuzzedDataProvider &provider, int depth) {
    if(depth < 2 && provider.ConsumeIntegralInRange(0, 6) >= 5) {
        push_table(state, provider, depth);
    }
    else {
        VorneltFuzz::push_plain_value(state, provider, false);
    }
}

/// Any format text with up to six values.
void check_any_format(lua_State *state, FuzzedDataProvider &provider) {
    const std::string format = provider.ConsumeRandomLengthString(256);
    const int base = lua_gettop(state);
    lua_pushlstring(state, format.data(), format.size());
    const int values = provider.ConsumeIntegralInRange(0, 6);
    for(int value = 0; value < values; value++) {
        push_value(state, provider, 0);
    }
    const Outcome first = call_format(state, base + 1);
    const Outcome second = call_format(state, base + 1);
    // Running out of memory depends on what the collector has left over from earlier calls.
    const auto out_of_memory = [](const Outcome &outcome) { return outcome.text.starts_with("not enough memory"); };
    const bool memory = out_of_memory(first) || out_of_memory(second);
    FUZZ_CHECK(first == second || memory, "the same call gives the same result: '%s' / '%s'", first.text.c_str(),
               second.text.c_str());
    lua_settop(state, base);
}

char printable(FuzzedDataProvider &provider) {
    char c = static_cast<char>(provider.ConsumeIntegralInRange(' ', '~'));
    return c == '{' || c == '}' ? '*' : c;
}

/// One field of one value, with a spec that lfmt reads as fmt does.
void check_against_fmt(lua_State *state, FuzzedDataProvider &provider) {
    enum Kind { integer, real, text } const kind = static_cast<Kind>(provider.ConsumeIntegralInRange(0, 2));
    std::string spec;
    char align = "\0<>^"[provider.ConsumeIntegralInRange(0, 3)];
    const char fill = provider.ConsumeBool() ? printable(provider) : '\0';
    if(align != '\0') {
        if(fill != '\0') {
            spec += fill;
        }
        spec += align;
    }
    if(kind != text) {
        const char sign = "\0+- "[provider.ConsumeIntegralInRange(0, 3)];
        if(sign != '\0') {
            spec += sign;
        }
    }
    const bool alternate = kind != text && provider.ConsumeBool();
    if(alternate) {
        spec += '#';
    }
    // With an alignment lfmt writes the sign before the padding (fmt ignores the zero flag then).
    if(kind != text && align == '\0' && provider.ConsumeBool()) {
        spec += '0';
    }
    if(provider.ConsumeBool()) {
        spec += std::to_string(provider.ConsumeIntegralInRange(1, 40));
    }
    if(kind != integer && (kind == real || provider.ConsumeBool())) {
        spec += '.' + std::to_string(provider.ConsumeIntegralInRange(1, 20));
    }
    // fmt writes an octal prefix without the 'o', and it has no '%'.
    const char *types = kind == integer ? (alternate ? "\0dxXbB" : "\0dxXbBo") : kind == real ? "efgEFG" : "\0s";
    const std::size_t type_count = std::char_traits<char>::length(types + 1) + 1;
    const char type = types[provider.ConsumeIntegralInRange<std::size_t>(0, type_count - 1)];
    if(type != '\0') {
        spec += type;
    }

    // fmt's spec: the alignments mirrored, and a string's default padding made explicit.
    std::string fmt_spec = spec;
    const std::size_t align_at = fill != '\0' && align != '\0' ? 1 : 0;
    if(align == '<' || align == '>') {
        fmt_spec[align_at] = align == '<' ? '>' : '<';
    }
    else if(align == '\0' && kind == text) {
        fmt_spec.insert(0, ">");
    }

    const int base = lua_gettop(state);
    const std::string format = "{:" + spec + "}";
    lua_pushlstring(state, format.data(), format.size());
    std::optional<std::string> expected;
    try {
        const std::string fmt_format = "{:" + fmt_spec + "}";
        if(kind == integer) {
            const auto value = provider.ConsumeIntegral<lua_Integer>();
            lua_pushinteger(state, value);
            expected = fmt::format(fmt::runtime(fmt_format), value);
        }
        else if(kind == real) {
            const auto value = provider.ConsumeFloatingPoint<lua_Number>();
            lua_pushnumber(state, value);
            expected = fmt::format(fmt::runtime(fmt_format), value);
        }
        else {
            std::string value = provider.ConsumeRandomLengthString(24);
            for(char &c : value) {
                c = static_cast<char>(' ' + static_cast<unsigned char>(c) % 95);
            }
            lua_pushlstring(state, value.data(), value.size());
            expected = fmt::format(fmt::runtime(fmt_format), value);
        }
    }
    catch(const fmt::format_error &) {
    }
    const Outcome outcome = call_format(state, base + 1);
    FUZZ_CHECK(outcome.ok == expected.has_value() && (!outcome.ok || outcome.text == *expected),
               "'%s' gives '%s', fmt's '{:%s}' gives '%s'", format.c_str(), outcome.text.c_str(), fmt_spec.c_str(),
               expected ? expected->c_str() : "an error");
    lua_settop(state, base);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    lua_State *state = shared_state();
    // The values are built outside any protected call, where running out of memory ends the process: the
    // texts that earlier formats left as garbage (up to the whole budget) go first.
    lua_gc(state, LUA_GCCOLLECT, 0);
    FuzzedDataProvider provider(data, size);
    if(provider.ConsumeIntegral<std::uint8_t>() < 64) {
        check_against_fmt(state, provider);
    }
    else {
        check_any_format(state, provider);
    }
    return 0;
}
