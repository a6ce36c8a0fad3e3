// The cost of the engine record proxies, in a plugin state as Lua plugins have it: a Lua loop reading a
// number field of a base object's proxy, reading a field of a nested proxy (a new proxy each time),
// writing a number field; for comparison the same loop over a plain Lua table and over a table whose
// __index is a native function that only pushes a number (Lua's own cost of calling an accessor), and
// lua_pushinteger with lua_pop from C++. A proxy's push and pop, and the nested read, also run in a state
// on the C runtime's heap (as luaL_newstate makes it), whose allocator counts the blocks it hands out.
//
// Each benchmark runs several times, the repetitions of all of them interleaved; the ratios of the
// medians end the report.
//   build/wine-run build/bin/lua_engine_objects_benchmark.exe
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <lua.hpp>

#include <vornelt/plugins/lua_engine_objects.hpp>

#include "median_report.hpp"
#include "plugins/lua/lua_plugin_state.hpp"

namespace {

/// Blocks handed out by the C runtime's heap to the states on it: new ones and grown ones.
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

enum class Heap { plugin_allocator, c_runtime };

/// A state with a base object's proxy `o` over a record of its own, a plain table `t`, and the loops.
class Bench {
public:
    explicit Bench(Heap heap = Heap::plugin_allocator)
        : heap_(heap), state_(heap == Heap::plugin_allocator ? Vornelt::Plugins::open_plugin_state()
                                                             : lua_newstate(counting_allocator, nullptr)) {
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
    ~Bench() {
        if(heap_ == Heap::plugin_allocator) {
            Vornelt::Plugins::close_plugin_state(state_);
        }
        else {
            lua_close(state_);
        }
    }
    Bench(const Bench &) = delete;
    Bench &operator=(const Bench &) = delete;

    lua_State *state() const { return state_; }
    Vornelt::Engine::BaseObject &object() { return object_; }

    void run_loop(const char *name) {
        lua_getglobal(state_, name);
        lua_pushinteger(state_, loop_length);
        lua_call(state_, 1, 0);
    }

private:
    alignas(16) Vornelt::Engine::BaseObject object_{};
    Heap heap_;
    lua_State *state_;
};

/// Items are operations; on the C runtime's heap, also the blocks it handed out per operation.
void report(benchmark::State &state, Heap heap, std::uint64_t allocations_before) {
    const auto operations = static_cast<double>(state.iterations()) * loop_length;
    state.SetItemsProcessed(static_cast<std::int64_t>(operations));
    if(heap == Heap::c_runtime) {
        state.counters["allocations per operation"] =
            static_cast<double>(allocations - allocations_before) / operations;
    }
}

void lua_loop(benchmark::State &state, const char *loop, Heap heap = Heap::plugin_allocator) {
    Bench bench(heap);
    bench.run_loop(loop); // the key strings and tables warm
    const std::uint64_t before = allocations;
    for(auto _ : state) {
        bench.run_loop(loop);
    }
    report(state, heap, before);
}

void BM_ProxyNumberRead(benchmark::State &state) {
    lua_loop(state, "proxy_read");
}

void BM_ProxyNestedRead(benchmark::State &state) {
    lua_loop(state, "nested_read");
}

void BM_ProxyNestedReadOnTheCHeap(benchmark::State &state) {
    lua_loop(state, "nested_read", Heap::c_runtime);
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
    for(auto _ : state) {
        for(int i = 0; i < loop_length; i++) {
            lua_pushinteger(lua, i);
            lua_pop(lua, 1);
        }
    }
    report(state, Heap::plugin_allocator, 0);
}

void proxy_push(benchmark::State &state, Heap heap) {
    Bench bench(heap);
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
    report(state, heap, before);
}

void BM_ProxyPush(benchmark::State &state) {
    proxy_push(state, Heap::plugin_allocator);
}

void BM_ProxyPushOnTheCHeap(benchmark::State &state) {
    proxy_push(state, Heap::c_runtime);
}

void print_ratios(const VorneltBenchmark::MedianReporter &reporter) {
    std::printf("per operation:\n");
    const double per = loop_length;
    reporter.print_ratio("field read of a proxy / of a plain table", "BM_ProxyNumberRead", "BM_TableRead",
                         "(goal: at most 5x)", per);
    reporter.print_ratio("a native __index that pushes a number / plain table", "BM_NativeIndexRead", "BM_TableRead",
                         "(Lua's own cost of an accessor)", per);
    reporter.print_ratio("field write of a proxy / read of a plain table", "BM_ProxyNumberWrite", "BM_TableRead", "",
                         per);
    reporter.print_ratio("push and pop of a proxy, C heap / plugin allocator", "BM_ProxyPushOnTheCHeap", "BM_ProxyPush",
                         "(goal: at least 2x)", per);
    reporter.print_ratio("nested read o.position.x, C heap / plugin allocator", "BM_ProxyNestedReadOnTheCHeap",
                         "BM_ProxyNestedRead", "", per);
}

} // namespace

int main(int argc, char **argv) {
    using VorneltBenchmark::add;
    add("BM_ProxyNumberRead", BM_ProxyNumberRead);
    add("BM_ProxyNestedRead", BM_ProxyNestedRead);
    add("BM_ProxyNestedReadOnTheCHeap", BM_ProxyNestedReadOnTheCHeap);
    add("BM_ProxyNumberWrite", BM_ProxyNumberWrite);
    add("BM_TableRead", BM_TableRead);
    add("BM_NativeIndexRead", BM_NativeIndexRead);
    add("BM_PushIntegerPop", BM_PushIntegerPop);
    add("BM_ProxyPush", BM_ProxyPush);
    add("BM_ProxyPushOnTheCHeap", BM_ProxyPushOnTheCHeap);
    // The repetitions of the benchmarks are interleaved, so that the load of a shared machine, which
    // changes while the run lasts, weighs on the read of a proxy and on its baselines alike (a flag on
    // the command line still decides).
    std::vector<char *> arguments(argv, argv + argc);
    char interleaved[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleaved);
    int count = static_cast<int>(arguments.size());
    return VorneltBenchmark::run(count, arguments.data(), 7, print_ratios);
}
