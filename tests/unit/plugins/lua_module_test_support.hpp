// A Lua state with the framework's preloaded modules, as a plugin's state has them, and Lua expressions
// evaluated in it into short texts that tests compare.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "plugins/lua/lua_api.hpp"

namespace VorneltTest {

// show(...) writes values in one fixed form: strings as %q, tables as {sequence; key=value ...} with the
// other keys in the order of their texts, several values joined by ", ", no value as "(none)".
inline constexpr const char *show_function = R"lua(
local function show_value(value, seen)
  if type(value) == "string" then
    return string.format("%q", value)
  elseif type(value) ~= "table" then
    return tostring(value)
  elseif seen[value] then
    return "<cycle>"
  end
  seen[value] = true
  local parts, keys = {}, {}
  for index = 1, #value do
    parts[#parts + 1] = show_value(value[index], seen)
  end
  for key in pairs(value) do
    if not (math.type(key) == "integer" and key >= 1 and key <= #value) then
      keys[#keys + 1] = key
    end
  end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  for _, key in ipairs(keys) do
    parts[#parts + 1] = tostring(key) .. "=" .. show_value(value[key], seen)
  end
  seen[value] = nil
  return "{" .. table.concat(parts, ",") .. "}"
end
function show(...)
  if select("#", ...) == 0 then
    return "(none)"
  end
  local parts = {}
  for index = 1, select("#", ...) do
    parts[index] = show_value((select(index, ...)), {})
  end
  return table.concat(parts, ", ")
end
)lua";

class LuaModuleState {
public:
    LuaModuleState() : state_(luaL_newstate()) {
        luaL_openlibs(state_);
        Vornelt::Plugins::lua_set_preloaded_libraries(state_);
        if(luaL_dostring(state_, show_function) != LUA_OK) {
            ADD_FAILURE() << lua_tostring(state_, -1);
        }
    }
    ~LuaModuleState() { lua_close(state_); }
    LuaModuleState(const LuaModuleState &) = delete;
    LuaModuleState &operator=(const LuaModuleState &) = delete;

    lua_State *state() const { return state_; }

    /// Runs a chunk of statements; false (with a test failure) when it fails.
    bool run(const std::string &chunk) {
        if(luaL_dostring(state_, chunk.c_str()) != LUA_OK) {
            ADD_FAILURE() << chunk << ": " << lua_tostring(state_, -1);
            lua_settop(state_, 0);
            return false;
        }
        lua_settop(state_, 0);
        return true;
    }

    /// The values of the Lua expression list `expression` as show() writes them, or "error: " and the
    /// error's message without the position that Lua put in front of it.
    std::string evaluate(const std::string &expression) { return result_of("return show(" + expression + ")"); }

    /// The text of the one value of `expression` (tostring), or the error as `evaluate` gives it.
    std::string text(const std::string &expression) { return result_of("return tostring((" + expression + "))"); }

    /// `message` without a leading "chunk:line: " position.
    static std::string without_position(const std::string &message) {
        static const std::regex position(R"(^(\[string "[^"]*"\]|[^:\s]+):\d+: )");
        return std::regex_replace(message, position, "", std::regex_constants::format_first_only);
    }

private:
    std::string result_of(const std::string &chunk) {
        lua_settop(state_, 0);
        if(luaL_loadstring(state_, chunk.c_str()) != LUA_OK) {
            const std::string error = lua_tostring(state_, -1);
            lua_settop(state_, 0);
            ADD_FAILURE() << "cannot compile " << chunk << ": " << error;
            return "";
        }
        const int status = lua_pcall(state_, 0, 1, 0);
        std::size_t length = 0;
        const char *value = lua_tolstring(state_, -1, &length);
        std::string result = value != nullptr ? std::string(value, length) : "<not a string>";
        lua_settop(state_, 0);
        return status == LUA_OK ? result : "error: " + without_position(result);
    }

    lua_State *state_;
};

} // namespace VorneltTest
