// The cost of the engine record proxies: a Lua loop reading a number field of a base object's proxy,
// reading a field of a nested proxy (a new proxy each time), writing a number field; for comparison the
// same loop over a plain Lua table and over a table whose __index is a native function that only pushes
// a number (Lua's own cost of calling an accessor), and lua_pushinteger with lua_pop from C++. The state's allocator
// counts the blocks it hands out, so each benchmark also reports its allocations per operation.
//   build/wine-run build/bin/lua_engine_objects_benchmark.exe
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <lua.hpp>

#include <vornelt/plugins/lua_engine_objects.hpp>

namespace {

/// Blocks handed out by the allocator since the state opened: new ones and grown ones.
std::uint64_t allocations = 0;

void *counting_allocator(void *, void *block, std::size_t, std::size_t size) {
    if(size == 0) {
        std::free(block);
        return nullptr;
    }
    allocations++;
    return std::realloc(block, size);
}

constexpr int loop_length = 1000;

/// A state with a base object's proxy `o` over a record of its own, a plain table `t`, and the loops.
class Bench {
public:
    Bench() : state_(lua_newstate(counting_allocator, nullptr)) {
        luaL_openlibs(state_);
        Vornelt::Plugins::lua_push_meta_engine_object(state_, object_);
        lua_setglobal(state_, "o");
        lua_pushcfunction(state_, [](lua_State *state) -> int {
            lua_pushnumber(state, 1.5);
            return 1;
        });
        lua_setglobal(state_, "constant");
        const char *loops = "t = {scale = 1.5, position = {x = 2}} "
                            "function proxy_read(n) local o, s = o, 0 for i = 1, n do s = s + o.scale end return s end "
                            "function nested_read(n) local o, s = o, 0 for i = 1, n do s = s + o.position.x end "
                            "    return s end "
                            "function proxy_write(n) local o = o for i = 1, n do o.scale = i end end "
                            "function table_read(n) local t, s = t, 0 for i = 1, n do s = s + t.scale end return s end "
                            "native = setmetatable({}, {__index = constant}) "
                            "function native_read(n) local t, s = native, 0 for i = 1, n do s = s + t.scale end "
                            "    return s end";
        if(luaL_dostring(state_, loops) != LUA_OK) {
            std::fprintf(stderr, "%s\n", lua_tostring(state_, -1));
            std::exit(1);
        }
    }
    ~Bench() { lua_close(state_); }

    lua_State *state() const { return state_; }
    Vornelt::Engine::BaseObject &object() { return object_; }

    void run_loop(const char *name) {
        lua_getglobal(state_, name);
        lua_pushinteger(state_, loop_length);
        lua_call(state_, 1, 0);
    }

private:
    alignas(16) Vornelt::Engine::BaseObject object_{};
    lua_State *state_;
};

void report(benchmark::State &state, std::uint64_t allocations_before) {
    const auto operations = static_cast<double>(state.iterations()) * loop_length;
    state.SetItemsProcessed(static_cast<std::int64_t>(operations));
    state.counters["allocations per operation"] = static_cast<double>(allocations - allocations_before) / operations;
}

void lua_loop(benchmark::State &state, const char *loop) {
    Bench bench;
    bench.run_loop(loop); // the key strings and tables warm
    const std::uint64_t before = allocations;
    for(auto _ : state) {
        bench.run_loop(loop);
    }
    report(state, before);
}

void BM_ProxyNumberRead(benchmark::State &state) {
    lua_loop(state, "proxy_read");
}

void BM_ProxyNestedRead(benchmark::State &state) {
    lua_loop(state, "nested_read");
}

void BM_ProxyNumberWrite(benchmark::State &state) {
    lua_loop(state, "proxy_write");
}

void BM_TableRead(benchmark::State &state) {
    lua_loop(state, "table_read");
}

void BM_NativeIndexRead(benchmark::State &state) {
    lua_loop(state, "native_read");
}

void BM_PushIntegerPop(benchmark::State &state) {
    Bench bench;
    lua_State *lua = bench.state();
    const std::uint64_t before = allocations;
    for(auto _ : state) {
        for(int i = 0; i < loop_length; i++) {
            lua_pushinteger(lua, i);
            lua_pop(lua, 1);
        }
    }
    report(state, before);
}

void BM_ProxyPush(benchmark::State &state) {
    Bench bench;
    lua_State *lua = bench.state();
    Vornelt::Plugins::lua_push_meta_engine_object(lua, bench.object());
    lua_pop(lua, 1);
    const std::uint64_t before = allocations;
    for(auto _ : state) {
        for(int i = 0; i < loop_length; i++) {
            Vornelt::Plugins::lua_push_meta_engine_object(lua, bench.object());
            lua_pop(lua, 1);
        }
    }
    report(state, before);
}

BENCHMARK(BM_ProxyNumberRead);
BENCHMARK(BM_ProxyNestedRead);
BENCHMARK(BM_ProxyNumberWrite);
BENCHMARK(BM_TableRead);
BENCHMARK(BM_NativeIndexRead);
BENCHMARK(BM_PushIntegerPop);
BENCHMARK(BM_ProxyPush);

} // namespace

BENCHMARK_MAIN();
