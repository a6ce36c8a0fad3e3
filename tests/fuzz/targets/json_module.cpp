// The json module (resources/json.lua) run by Lua 5.3 over any text, against nlohmann-json as the
// second reader. Text that nlohmann-json accepts decodes to the same value (null as nil, numbers
// compared as Lua reads them); text that the module alone accepts holds a byte sequence that is not
// UTF-8 or a number too large for a double (which Lua reads as an infinity); and whatever the module
// decodes, it encodes to text that it decodes again.
//
// Lua runs the module's lines: each line that runs counts, with the line before it, in the fuzzer's
// extra counters, so that the fuzzer is steered by the module's own code.
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include <lua.hpp>
#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "fuzz_lua.hpp"
#include "json_module_source.hpp"

namespace {

__attribute__((section("__libfuzzer_extra_counters"))) std::uint8_t line_counters[1 << 14];
std::bitset<1 << 12> lines_run;

void count_line(lua_State *, lua_Debug *record) {
    static int previous = 0;
    const auto slot = static_cast<unsigned>(previous * 131 + record->currentline) % sizeof line_counters;
    line_counters[slot]++;
    lines_run.set(static_cast<std::size_t>(record->currentline) % lines_run.size());
    previous = record->currentline;
}

/// With VORNELT_FUZZ_LUA_LINES set (scripts/fuzz --coverage), tells at the end how many of the module's
/// lines with code have run: the lines of every function that the module's table reaches, through
/// tables and upvalues.
lua_State *reported_state = nullptr;

void report_lines_run() {
    lua_State *state = reported_state;
    lua_sethook(state, nullptr, 0, 0);
    const char *walk = R"(
        local seen, lines = {}, {}
        local function visit(value)
          if seen[value] then return end
          seen[value] = true
          if type(value) == "table" then
            for key, member in pairs(value) do visit(key) visit(member) end
          elseif type(value) == "function" and debug.getinfo(value, "S").what == "Lua" then
            for line in pairs(debug.getinfo(value, "L").activelines) do lines[line] = true end
            for index = 1, math.huge do
              local name, upvalue = debug.getupvalue(value, index)
              if name == nil then break end
              visit(upvalue)
            end
          end
        end
        visit(json)
        local list = {}
        for line in pairs(lines) do list[#list + 1] = line end
        return list)";
    if(luaL_dostring(state, walk) != LUA_OK) {
        std::fprintf(stderr, "lines of json.lua: %s\n", lua_tostring(state, -1));
        return;
    }
    std::size_t active = 0, run = 0;
    for(lua_Integer index = 1; lua_rawgeti(state, -1, index) != LUA_TNIL; index++) {
        active++;
        run += lines_run.test(static_cast<std::size_t>(lua_tointeger(state, -1)) % lines_run.size()) ? 1 : 0;
        lua_pop(state, 1);
    }
    std::fprintf(stderr, "resources/json.lua: lines run %zu of %zu\n", run, active);
}

/// A state with the module loaded; its table is global "json".
lua_State *shared_state() {
    static lua_State *state = [] {
        lua_State *created = VorneltFuzz::new_limited_state(64u << 20);
        if(luaL_loadbufferx(created, json_module_source.data(), json_module_source.size(), "=json", "t") != LUA_OK ||
           lua_pcall(created, 0, 1, 0) != LUA_OK) {
            std::fprintf(stderr, "json.lua: %s\n", lua_tostring(created, -1));
            std::abort();
        }
        lua_setglobal(created, "json");
        lines_run.reset(); // the module's main chunk has run, with no hook yet
        lua_sethook(created, count_line, LUA_MASKLINE, 0);
        if(std::getenv("VORNELT_FUZZ_LUA_LINES") != nullptr) {
            reported_state = created;
            std::atexit(report_lines_run);
        }
        return created;
    }();
    return state;
}

/// Calls json.<function> with the value at the top, which it replaces by the result or the error message.
bool call_json(lua_State *state, const char *function) {
    lua_getglobal(state, "json");
    lua_getfield(state, -1, function);
    lua_remove(state, -2);
    lua_insert(state, -2);
    return lua_pcall(state, 1, 1, 0) == LUA_OK;
}

bool is_utf8(std::string_view text) {
    for(std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if(length == 0 || at + length > text.size()) {
            return false;
        }
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for(std::size_t i = 1; i < length; i++) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if((next >> 6) != 2) {
                return false;
            }
            code = code << 6 | (next & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if(code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        at += length;
    }
    return true;
}

/// Whether nlohmann-json refuses the text for a number too large for a double (which Lua reads as an
/// infinity, whether or not a later member of the same name replaces it).
bool refused_for_a_large_number(std::string_view text) {
    try {
        (void)nlohmann::json::parse(text);
    }
    catch(const nlohmann::json::exception &error) {
        return std::string_view(error.what()).find("number overflow") != std::string_view::npos;
    }
    return false;
}

/// Whether the Lua value at `index` is what the JSON value decodes to.
bool same_value(lua_State *state, int index, const nlohmann::json &value) {
    const int at = lua_absindex(state, index);
    switch(value.type()) {
    case nlohmann::json::value_t::null:
        return lua_isnil(state, at);
    case nlohmann::json::value_t::boolean:
        return lua_isboolean(state, at) && (lua_toboolean(state, at) != 0) == value.get<bool>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
        if(lua_isinteger(state, at)) {
            return value.is_number_integer()
                       ? lua_tointeger(state, at) == value.get<std::int64_t>()
                       : lua_tointeger(state, at) >= 0 &&
                             static_cast<std::uint64_t>(lua_tointeger(state, at)) == value.get<std::uint64_t>();
        }
        return lua_type(state, at) == LUA_TNUMBER && lua_tonumber(state, at) == value.get<double>();
    case nlohmann::json::value_t::number_float:
        return lua_type(state, at) == LUA_TNUMBER && lua_tonumber(state, at) == value.get<double>();
    case nlohmann::json::value_t::string: {
        std::size_t length = 0;
        const char *text = lua_type(state, at) == LUA_TSTRING ? lua_tolstring(state, at, &length) : nullptr;
        return text != nullptr && std::string_view(text, length) == value.get_ref<const std::string &>();
    }
    case nlohmann::json::value_t::array: {
        if(!lua_istable(state, at)) {
            return false;
        }
        for(std::size_t element = 0; element < value.size(); element++) {
            lua_rawgeti(state, at, static_cast<lua_Integer>(element + 1));
            const bool same = same_value(state, -1, value[element]);
            lua_pop(state, 1);
            if(!same) {
                return false;
            }
        }
        lua_rawgeti(state, at, static_cast<lua_Integer>(value.size() + 1));
        const bool ends = lua_isnil(state, -1);
        lua_pop(state, 1);
        return ends;
    }
    case nlohmann::json::value_t::object: {
        if(!lua_istable(state, at)) {
            return false;
        }
        // The members that are not null, one key each (the last of a repeated key counts in both).
        std::size_t members = 0;
        for(const auto &[key, member] : value.items()) {
            lua_pushlstring(state, key.data(), key.size());
            lua_rawget(state, at);
            const bool same = same_value(state, -1, member);
            lua_pop(state, 1);
            if(!same) {
                return false;
            }
            members += member.is_null() ? 0 : 1;
        }
        std::size_t keys = 0;
        lua_pushnil(state);
        while(lua_next(state, at) != 0) {
            keys++;
            lua_pop(state, 1);
        }
        return keys == members;
    }
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static unsigned calls = 0;
    lua_State *state = shared_state();
    const std::string_view text = VorneltFuzz::text_of(data, size);
    const int top = lua_gettop(state);

    lua_pushlstring(state, text.data(), text.size());
    const bool decoded = call_json(state, "decode");
    const nlohmann::json expected = nlohmann::json::parse(text, nullptr, false);
    // nlohmann-json skips a byte order mark and ends the text at a zero byte; the module does neither.
    const bool bom = text.substr(0, 3) == "\xEF\xBB\xBF";
    const bool zero = text.find('\0') != std::string_view::npos;
    if(!expected.is_discarded() && !bom && !zero) {
        FUZZ_CHECK(decoded, "text that nlohmann-json reads is decoded: %s", lua_tostring(state, -1));
        FUZZ_CHECK(same_value(state, -1, expected), "the value decoded is nlohmann-json's");
    }
    if(decoded && expected.is_discarded()) {
        FUZZ_CHECK(!is_utf8(text) || refused_for_a_large_number(text), "text that nlohmann-json refuses is decoded");
    }
    if(decoded) {
        lua_pushvalue(state, -1);
        if(call_json(state, "encode")) {
            std::size_t length = 0;
            const char *encoded = lua_tolstring(state, -1, &length);
            const std::string copy(encoded, length);
            FUZZ_CHECK(call_json(state, "decode"), "'%s' decodes again: %s", copy.c_str(), lua_tostring(state, -1));
        }
    }
    lua_settop(state, top);
    if(++calls % 4096 == 0) {
        lua_gc(state, LUA_GCCOLLECT, 0);
    }
    return 0;
}
