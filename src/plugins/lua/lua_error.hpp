// The edge between C++ and Lua. Lua raises its errors with longjmp, which skips every destructor of
// the frames it leaves; so a native Lua function reads its arguments first, builds C++ objects only
// after that, and raises a Lua error only once none of them is alive. This helper does the last step:
// a C++ exception thrown by the body becomes a Lua error raised after the body's scope has unwound.
#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <utility>

#include <lua.hpp>

namespace Vornelt::Plugins {

/// Pushes `message` as a Lua string without raising: when Lua runs out of memory for it, its own
/// out-of-memory message is pushed instead. Always pushes exactly one value. [-0, +1, -]
void push_error_message(lua_State *state, const char *message) noexcept;

/// Raises a Lua error whose message is `format` with Lua's own placeholders filled in (lua_pushfstring:
/// %s, %d, %I, %c, %%), without the position prefix that luaL_error puts in front of it. Call it only
/// while no object with a destructor is alive. [-0, +1, v]
[[noreturn]] void raise_lua_error(lua_State *state, const char *format, ...);

/// Runs `function` under a protected call with `data` (a light userdata) and then the `arguments` values
/// from the top of the stack as its arguments, which it consumes. This is how code outside any native
/// function (constructing a plugin, calling its entries) works on a state: nothing is allocated outside
/// the protected call, so no Lua error, not even one for memory, can escape. On success its `results`
/// results are pushed and the result is true; on an error nothing is pushed, `error` (when not null)
/// receives the error's text (see lua_error_text) and the result is false. [-arguments, +(results|0), -]
/// Inline, so that the event passes that run through it have no frame of its own between the event
/// system and their listeners.
inline bool call_protected(lua_State *state, lua_CFunction function, void *data, int arguments, int results,
                           std::string *error = nullptr);

/// The text of the error value at `index`: a string, or a number in its Lua text form; "Unknown error."
/// for any other value. The value itself is left unchanged. [-0, +0, -]
std::string lua_error_text(lua_State *state, int index);

inline bool call_protected(lua_State *state, lua_CFunction function, void *data, int arguments, int results,
                           std::string *error) {
    if(!lua_checkstack(state, 2 + results)) {
        lua_pop(state, arguments);
        if(error != nullptr) {
            *error = "not enough memory";
        }
        return false;
    }
    lua_pushcfunction(state, function);
    lua_pushlightuserdata(state, data);
    if(arguments > 0) {
        lua_rotate(state, -(arguments + 2), 2);
    }
    if(lua_pcall(state, arguments + 1, results, 0) == LUA_OK) {
        return true;
    }
    if(error != nullptr) {
        *error = lua_error_text(state, -1);
    }
    lua_pop(state, 1);
    return false;
}

/// Runs `body` (which returns the native function's result count) and returns its result. When it
/// throws, the exception's message (or "Unknown error." for an exception that is not a std::exception)
/// is raised as a Lua error, without position prefix, after every C++ object of the body was destroyed.
/// The body itself must not raise Lua errors while it holds objects with destructors.
/// Typical use: `return raise_exceptions_as_lua_errors(state, [&] { ...; return 1; });`
template <typename Body>
int raise_exceptions_as_lua_errors(lua_State *state, Body &&body) noexcept {
    {
        try {
            return std::forward<Body>(body)();
        }
        catch(const std::exception &error) {
            push_error_message(state, error.what());
        }
        catch(...) {
            push_error_message(state, "Unknown error.");
        }
    }
    // The exception object is gone now; only the message on the Lua stack is left.
    return lua_error(state);
}

/// Runs `call` and returns what it returns, a value without a destructor (a pointer, a number, a plain
/// record), so that the caller may push it or raise its own errors afterwards. When it throws, the
/// exception becomes a Lua error as with raise_exceptions_as_lua_errors.
/// Typical use: `const Engine::Tag *tag = call_engine(state, [&] { return Engine::get_tag(std::string(path)); });`
template <typename Call>
std::invoke_result_t<Call> call_engine(lua_State *state, Call &&call) noexcept {
    using Result = std::invoke_result_t<Call>;
    if constexpr(std::is_void_v<Result>) {
        raise_exceptions_as_lua_errors(state, [&] {
            std::forward<Call>(call)();
            return 0;
        });
    }
    else {
        static_assert(std::is_trivially_destructible_v<Result>, "a Lua error may follow: no destructor may be left");
        Result result{};
        raise_exceptions_as_lua_errors(state, [&] {
            result = std::forward<Call>(call)();
            return 0;
        });
        return result;
    }
}

} // namespace Vornelt::Plugins
