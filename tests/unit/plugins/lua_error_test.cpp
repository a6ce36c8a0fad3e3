// Native Lua functions whose C++ exceptions become Lua errors after their objects are gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "plugins/lua/lua_error.hpp"

namespace {

using Vornelt::Plugins::raise_exceptions_as_lua_errors;

int live_objects = 0;
int destroyed_objects = 0;

struct Tracked {
    Tracked() { live_objects++; }
    Tracked(const Tracked &) = delete;
    ~Tracked() {
        live_objects--;
        destroyed_objects++;
    }
};

// fail(text): builds C++ objects from its argument, then throws a runtime error carrying the text.
int throwing_function(lua_State *state) {
    const char *argument = luaL_checkstring(state, 1);
    return raise_exceptions_as_lua_errors(state, [&] {
        const Tracked tracked;
        const std::string message(argument);
        throw std::runtime_error(message);
        return 0;
    });
}

// pair(a, b): the body's result count passes through when nothing is thrown.
int returning_function(lua_State *state) {
    const lua_Integer a = luaL_checkinteger(state, 1);
    const lua_Integer b = luaL_checkinteger(state, 2);
    return raise_exceptions_as_lua_errors(state, [&] {
        const Tracked tracked;
        lua_pushinteger(state, a + b);
        lua_pushinteger(state, a * b);
        return 2;
    });
}

int throwing_something_else(lua_State *state) {
    return raise_exceptions_as_lua_errors(state, []() -> int { throw 42; });
}

bool refuse_allocations = false;

// Lua's allocator, which can be told to refuse every growth (Lua relies on shrinking never failing).
void *allocate(void *, void *block, std::size_t old_size, std::size_t size) {
    if(size == 0) {
        std::free(block);
        return nullptr;
    }
    if(refuse_allocations && (block == nullptr || size > old_size)) {
        return nullptr;
    }
    return std::realloc(block, size);
}

// Runs out of Lua memory just before its exception reaches Lua.
int throwing_without_memory(lua_State *state) {
    return raise_exceptions_as_lua_errors(state, [&]() -> int {
        const std::string message(200, 'm');
        refuse_allocations = true;
        throw std::runtime_error(message);
    });
}

class LuaErrors : public testing::Test {
protected:
    void SetUp() override {
        state = lua_newstate(allocate, nullptr);
        ASSERT_NE(state, nullptr);
        luaL_openlibs(state);
        lua_register(state, "fail", throwing_function);
        lua_register(state, "pair", returning_function);
        lua_register(state, "fail_oddly", throwing_something_else);
        lua_register(state, "fail_without_memory", throwing_without_memory);
        live_objects = 0;
        destroyed_objects = 0;
    }

    void TearDown() override {
        refuse_allocations = false;
        lua_close(state);
    }

    /// Runs a chunk that returns one value and gives that value as text.
    std::string run(const char *chunk) {
        lua_settop(state, 0);
        if(luaL_dostring(state, chunk) != LUA_OK) {
            ADD_FAILURE() << chunk << ": " << lua_tostring(state, -1);
            return "";
        }
        const char *text = luaL_tolstring(state, 1, nullptr);
        return text;
    }

    lua_State *state = nullptr;
};

TEST_F(LuaErrors, ExceptionBecomesLuaErrorAfterItsObjectsAreDestroyed) {
    EXPECT_EQ(run("local ok, message = pcall(fail, 'Invalid file path') return tostring(ok) .. ': ' .. message"),
              "false: Invalid file path");
    EXPECT_EQ(live_objects, 0);
    EXPECT_EQ(destroyed_objects, 1);

    // The message is plain text without position, and long messages arrive whole.
    EXPECT_EQ(run("local ok, message = pcall(fail, string.rep('x', 100000)) return #message"), "100000");
    EXPECT_EQ(run("local ok, message = pcall(fail, 'text') return type(message)"), "string");
    EXPECT_EQ(destroyed_objects, 3);
}

TEST_F(LuaErrors, ResultsPassThroughWhenNothingIsThrown) {
    EXPECT_EQ(run("local sum, product = pair(3, 4) return sum .. ' ' .. product"), "7 12");
    EXPECT_EQ(destroyed_objects, 1);
    // Argument errors are raised before the body, by Lua itself.
    EXPECT_EQ(run("local ok, message = pcall(pair, 3) return message"),
              "bad argument #2 to 'pair' (number expected, got no value)");
    EXPECT_EQ(destroyed_objects, 1);
}

TEST_F(LuaErrors, OtherExceptionsBecomeUnknownError) {
    EXPECT_EQ(run("return select(2, pcall(fail_oddly))"), "Unknown error.");
}

TEST_F(LuaErrors, MessageWithoutMemoryBecomesLuaMemoryError) {
    lua_settop(state, 0);
    lua_getglobal(state, "fail_without_memory");
    EXPECT_EQ(lua_pcall(state, 0, 0, 0), LUA_ERRRUN);
    refuse_allocations = false;
    EXPECT_STREQ(lua_tostring(state, -1), "not enough memory");
    EXPECT_EQ(run("return 'still usable'"), "still usable");
}

// What runs under call_protected: adds the integer argument to the global "total", or raises the value
// given as the second argument. [protected; arguments: an int, then the value to raise or nothing]
int add_or_raise(lua_State *state) {
    if(lua_gettop(state) >= 2) {
        lua_pushvalue(state, 2);
        return lua_error(state);
    }
    lua_getglobal(state, "total");
    lua_pushinteger(state, lua_tointeger(state, -1) + *static_cast<int *>(lua_touserdata(state, 1)));
    lua_setglobal(state, "total");
    lua_pushliteral(state, "first");
    lua_pushliteral(state, "second");
    return 2;
}

TEST_F(LuaErrors, ProtectedCallsHandBackResultsOrTheErrorsText) {
    using Vornelt::Plugins::call_protected;
    lua_settop(state, 0);
    lua_pushliteral(state, "below");
    int amount = 5;
    std::string error = "untouched";
    EXPECT_TRUE(call_protected(state, add_or_raise, &amount, 0, 1, &error));
    EXPECT_EQ(error, "untouched");
    ASSERT_EQ(lua_gettop(state), 2);
    EXPECT_STREQ(lua_tostring(state, 2), "first");
    lua_settop(state, 1);
    EXPECT_EQ(run("return total"), "5");

    const struct {
        const char *raised;
        const char *text;
    } cases[] = {{"return 'plain text'", "plain text"},
                 {"return 42", "42"},
                 {"return 2.5", "2.5"},
                 {"return {}", "Unknown error."},
                 {"return nil", "Unknown error."},
                 {"return setmetatable({}, {__tostring = function() return 'shown' end})", "Unknown error."}};
    for(const auto &c : cases) {
        lua_settop(state, 0);
        lua_pushliteral(state, "below");
        luaL_dostring(state, c.raised);
        EXPECT_FALSE(call_protected(state, add_or_raise, &amount, 1, 2, &error)) << c.raised;
        EXPECT_EQ(error, c.text) << c.raised;
        EXPECT_EQ(lua_gettop(state), 1) << "the argument is consumed and nothing is left";
        EXPECT_STREQ(lua_tostring(state, 1), "below");
    }
}

} // namespace
