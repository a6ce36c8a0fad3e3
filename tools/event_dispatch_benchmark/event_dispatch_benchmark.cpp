// The cost of an event hook: a small game function called bare; the same function behind a
// hook_function cave whose functions return at once (what the cave itself costs); behind a cave that
// raises the frame event before and after it (two dispatches a call) with no listener, one native
// listener and ten, and four idle ones (one at each priority), all before any Lua state exists; then,
// with a Lua plugin loaded that listens to the tick event only, the hooked call with no listener of the
// frame event again, and with one Lua listener of it. Beside them, on the allocator of a plugin state: a bare lua_pcall
// of an empty Lua function, and the floor of a Lua listener's pass, the two tables that every pass builds anew and the
// call of the listener with them (also on the C runtime's heap, as a plain state has it).
//
// The Lua listener's goals are taken from one more benchmark that measures it, the bare lua_pcall and
// the floor side by side, in rounds of short batches, since the machine's speed drifts between
// benchmarks that run one after the other; the figures measured apart are printed below them.
//
// Each benchmark runs several times; the ratios of the medians end the report. Run it with a game
// directory of its own for the Lua plugin:
//     build/wine-run build/bin/event_dispatch_benchmark.exe -path Z:/tmp/event_dispatch_benchmark
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include <lua.hpp>

#include <vornelt/events.hpp>
#include <vornelt/memory/hook.hpp>
#include <vornelt/plugins/lua_plugin.hpp>

#include "event/frame_event.hpp"
#include "median_report.hpp"
#include "plugins/lua/lua_plugin_state.hpp"
#include "plugins/plugin_list.hpp"

extern "C" {
int game_function_bare(int value);
int game_function_hooked(int value);
int game_function_hooked_empty(int value);
}

namespace {

using namespace Vornelt::Event;

void hook_the_game_function() {
    static const bool hooked = [] {
        Vornelt::Memory::hook_function(
            reinterpret_cast<void *>(game_function_hooked),
            Vornelt::Memory::HookBeforeFunction(std::function<void()>(frame_event_before_dispatcher)),
            std::function<void()>(frame_event_after_dispatcher), true);
        return true;
    }();
    (void)hooked;
}

/// Calls the function through a pointer the optimiser cannot see through.
void call_in_a_loop(benchmark::State &state, int (*function)(int)) {
    int (*volatile target)(int) = function;
    int value = 0;
    for(auto _ : state) {
        value = target(value);
        benchmark::DoNotOptimize(value);
    }
}

void BM_GameFunctionBare(benchmark::State &state) {
    call_in_a_loop(state, game_function_bare);
}

void do_nothing() noexcept {}

/// The function behind the same cave with functions that return at once: what the cave itself costs
/// (the registers and flags saved and restored around each call), which no dispatch can take away.
void BM_GameFunctionHookedEmpty(benchmark::State &state) {
    static const bool hooked = [] {
        Vornelt::Memory::hook_function(reinterpret_cast<void *>(game_function_hooked_empty),
                                       Vornelt::Memory::HookBeforeFunction(std::function<void()>(do_nothing)),
                                       std::function<void()>(do_nothing), true);
        return true;
    }();
    (void)hooked;
    call_in_a_loop(state, game_function_hooked_empty);
}

/// The hooked function with `listeners` native listeners of the frame event.
void BM_GameFunctionHooked(benchmark::State &state) {
    hook_the_game_function();
    int calls = 0;
    std::vector<std::uint32_t> handles;
    for(int i = 0; i < state.range(0); ++i) {
        handles.push_back(EventHandler<FrameEvent>::add_listener_const([&calls](const FrameEvent &) { ++calls; },
                                                                       EVENT_PRIORITY_DEFAULT));
    }
    call_in_a_loop(state, game_function_hooked);
    for(std::uint32_t handle : handles) {
        EventHandler<FrameEvent>::remove_listener(handle);
    }
    frame_event_before_dispatcher(); // unlinks the removed listeners
    if(calls != 2 * state.range(0) * static_cast<int>(state.iterations())) {
        state.SkipWithError("a listener missed an event");
    }
}

/// The hooked function with four native listeners of the frame event, one at each priority, that each
/// read a counter and return, as the framework's native Lua listeners of an event do while no Lua
/// listener waits for it: what the event system charges for keeping their places.
void BM_GameFunctionHookedFourIdleListeners(benchmark::State &state) {
    hook_the_game_function();
    static std::atomic<std::uint32_t> waiting{0};
    std::vector<std::uint32_t> handles;
    for(EventPriority priority :
        {EVENT_PRIORITY_HIGHEST, EVENT_PRIORITY_ABOVE_DEFAULT, EVENT_PRIORITY_DEFAULT, EVENT_PRIORITY_LOWEST}) {
        handles.push_back(EventHandler<FrameEvent>::add_listener(
            [](FrameEvent &) {
                if(waiting.load(std::memory_order_relaxed) != 0) {
                    std::abort();
                }
            },
            priority));
    }
    call_in_a_loop(state, game_function_hooked);
    for(std::uint32_t handle : handles) {
        EventHandler<FrameEvent>::remove_listener(handle);
    }
    frame_event_before_dispatcher(); // unlinks the removed listeners
}

/// One Lua plugin that listens to the tick event at every priority, initialised as the plugin manager
/// initialises plugins; its first subscription brings the framework's native listeners of every Lua
/// event in.
Vornelt::Plugins::LuaPlugin &lua_plugin() {
    static Vornelt::Plugins::LuaPlugin *plugin = [] {
        const auto path = std::filesystem::temp_directory_path() / "event_dispatch_benchmark.lua";
        std::ofstream(path, std::ios::binary)
            << "function PluginMetadata() return {name = 'Benchmark', author = 'Vornelt', version = '1.0.0', "
               "targetApi = '1.0.0', reloadable = false} end\n"
               "function PluginInit()\n"
               "    for _, priority in ipairs({'lowest', 'default', 'above_default', 'highest'}) do\n"
               "        Vornelt.event.tick.subscribe(function(event) end, priority)\n"
               "    end\n"
               "    return true\n"
               "end\n"
               "calls = 0\n"
               "function count_frames(event) calls = calls + 1 end\n";
        Vornelt::Plugins::plugins.push_back(std::make_unique<Vornelt::Plugins::LuaPlugin>(path));
        auto *lua = static_cast<Vornelt::Plugins::LuaPlugin *>(Vornelt::Plugins::plugins.back().get());
        if(lua->init() != Vornelt::Plugins::PLUGIN_INIT_SUCCESS) {
            std::fprintf(stderr, "the benchmark's Lua plugin did not initialise\n");
            std::exit(1);
        }
        return lua;
    }();
    return *plugin;
}

/// Runs Lua code in the benchmark plugin's state, where the framework's functions find their plugin.
void run_in_plugin(const char *code) {
    lua_State *lua = lua_plugin().state();
    if(luaL_dostring(lua, code) != LUA_OK) {
        std::fprintf(stderr, "%s\n", lua_tostring(lua, -1));
        std::exit(1);
    }
}

/// The hooked function with a Lua plugin loaded whose listeners wait for another event.
void BM_GameFunctionHookedLuaLoaded(benchmark::State &state) {
    hook_the_game_function();
    lua_plugin();
    call_in_a_loop(state, game_function_hooked);
}

void BM_GameFunctionHookedLuaListener(benchmark::State &state) {
    hook_the_game_function();
    run_in_plugin("calls = 0 frames = Vornelt.event.frame.subscribe(count_frames, 'default')");
    call_in_a_loop(state, game_function_hooked);
    lua_State *lua = lua_plugin().state();
    lua_getglobal(lua, "calls");
    if(lua_tointeger(lua, -1) != 2 * static_cast<lua_Integer>(state.iterations())) {
        state.SkipWithError("the Lua listener missed an event");
    }
    lua_pop(lua, 1);
    run_in_plugin("frames:remove()");
}

/// A bare lua_pcall of an empty function, in the plugin's state.
void BM_BareLuaPcall(benchmark::State &state) {
    lua_State *lua = lua_plugin().state();
    luaL_dostring(lua, "return function() end");
    for(auto _ : state) {
        lua_pushvalue(lua, -1);
        if(lua_pcall(lua, 0, 0, 0) != LUA_OK) {
            state.SkipWithError("lua_pcall failed");
            break;
        }
    }
    lua_pop(lua, 1);
}

int no_cancel(lua_State *) {
    return 0;
}

/// What one pass of a Lua listener cannot do without: the event table with its five fields and a new
/// argument table (the frame event has no arguments), and the protected call of the listener on top of
/// the stack with it. False when the call failed.
bool call_with_event_table(lua_State *lua, void *record) {
    lua_pushvalue(lua, -1);
    lua_createtable(lua, 0, 5);
    lua_pushlightuserdata(lua, record);
    lua_setfield(lua, -2, "_context");
    lua_pushboolean(lua, 0);
    lua_setfield(lua, -2, "cancelled");
    lua_pushcfunction(lua, no_cancel);
    lua_setfield(lua, -2, "cancel");
    lua_pushstring(lua, "before");
    lua_setfield(lua, -2, "time");
    lua_createtable(lua, 0, 0);
    lua_setfield(lua, -2, "args");
    return lua_pcall(lua, 1, 0, 0) == LUA_OK;
}

void event_table_and_lua_pcall(benchmark::State &state, lua_State *lua) {
    int record = 0;
    for(auto _ : state) {
        if(!call_with_event_table(lua, &record)) {
            state.SkipWithError("lua_pcall failed");
            break;
        }
    }
}

/// The same floor measured where the pass runs: a native listener of the frame event, beside the Lua
/// plugin's idle listeners, that builds the two tables and calls the Lua listener with them in the
/// plugin's state, on the hooked call.
void BM_GameFunctionHookedFloorListener(benchmark::State &state) {
    hook_the_game_function();
    lua_State *lua = lua_plugin().state();
    run_in_plugin("calls = 0");
    lua_getglobal(lua, "count_frames");
    const std::uint32_t handle = EventHandler<FrameEvent>::add_listener(
        [lua](FrameEvent &event) {
            if(!call_with_event_table(lua, &event)) {
                std::abort();
            }
        },
        EVENT_PRIORITY_DEFAULT);
    call_in_a_loop(state, game_function_hooked);
    EventHandler<FrameEvent>::remove_listener(handle);
    frame_event_before_dispatcher(); // unlinks the removed listener
    lua_pop(lua, 1);
    lua_getglobal(lua, "calls");
    if(lua_tointeger(lua, -1) < 2 * static_cast<lua_Integer>(state.iterations())) {
        state.SkipWithError("the floor's listener missed an event");
    }
    lua_pop(lua, 1);
}

/// The floor of the Lua listener's pass: its tables and the call of the same listener, in the same state.
void BM_EventTableAndLuaPcall(benchmark::State &state) {
    lua_State *lua = lua_plugin().state();
    lua_getglobal(lua, "count_frames");
    event_table_and_lua_pcall(state, lua);
    lua_pop(lua, 1);
}

/// The same in a fresh state with the standard libraries: on a plugin state's allocator, and on the C
/// runtime's heap as luaL_newstate makes it.
void event_table_and_lua_pcall_in(benchmark::State &state, lua_State *lua) {
    luaL_openlibs(lua);
    luaL_dostring(lua, "calls = 0 return function(event) calls = calls + 1 end");
    event_table_and_lua_pcall(state, lua);
}

void BM_EventTableAndLuaPcallInAFreshState(benchmark::State &state) {
    lua_State *lua = Vornelt::Plugins::open_plugin_state();
    event_table_and_lua_pcall_in(state, lua);
    Vornelt::Plugins::close_plugin_state(lua);
}

void BM_EventTableAndLuaPcallInAFreshStateOnTheCHeap(benchmark::State &state) {
    lua_State *lua = luaL_newstate();
    event_table_and_lua_pcall_in(state, lua);
    lua_close(lua);
}

/// The time of one call of `body`, over a batch of `calls`.
template <typename Body>
double nanoseconds_per_call(int calls, Body &&body) {
    const auto start = std::chrono::steady_clock::now();
    for(int i = 0; i < calls; i++) {
        body();
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / calls;
}

double median_of(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// The Lua listener's goals compare it with a bare lua_pcall and with its floor, but the speed of a
/// machine shared with other work changes within seconds, by as much as twice, so that figures measured
/// one after the other do not compare. Here the three are measured side by side: each iteration is a
/// round of a short batch of each (the hooked call with one Lua listener of the frame event, the floor's
/// tables and call, the bare lua_pcall), and the ratios are taken within each round before their
/// median. The hooked call with the Lua plugin loaded and no listener, which each Lua listener's figure
/// leaves out, is measured once before.
void BM_LuaListenerBesideItsBaselines(benchmark::State &state) {
    hook_the_game_function();
    lua_State *lua = lua_plugin().state();
    int (*volatile target)(int) = game_function_hooked;
    int value = 0;
    const auto hooked_calls = [&] {
        value = target(value);
        benchmark::DoNotOptimize(value);
    };
    std::vector<double> loaded_batches;
    for(int batch = 0; batch < 15; batch++) {
        loaded_batches.push_back(nanoseconds_per_call(2000, hooked_calls));
    }
    const double loaded = median_of(loaded_batches);

    run_in_plugin("calls = 0 frames = Vornelt.event.frame.subscribe(count_frames, 'default')");
    luaL_dostring(lua, "return function() end");
    lua_getglobal(lua, "count_frames");
    int record = 0;
    bool failed = false;
    std::int64_t events = 0;
    std::vector<double> pass, floor, pcall, pass_per_pcall, pass_per_floor;
    for(auto _ : state) {
        // Each raising of the frame event (twice a hooked call) is one pass.
        const double listener = (nanoseconds_per_call(1000, hooked_calls) - loaded) / 2;
        const double tables_and_call =
            nanoseconds_per_call(1000, [&] { failed |= !call_with_event_table(lua, &record); });
        const double bare = nanoseconds_per_call(10000, [&] {
            lua_pushvalue(lua, -2);
            failed |= lua_pcall(lua, 0, 0, 0) != LUA_OK;
        });
        events += 2 * 1000 + 1000;
        pass.push_back(listener);
        floor.push_back(tables_and_call);
        pcall.push_back(bare);
        pass_per_pcall.push_back(listener / bare);
        pass_per_floor.push_back(listener / tables_and_call);
    }
    lua_pop(lua, 2);
    lua_getglobal(lua, "calls");
    if(failed || lua_tointeger(lua, -1) != events) {
        state.SkipWithError("a call failed or the Lua listener missed an event");
    }
    lua_pop(lua, 1);
    run_in_plugin("frames:remove()");
    state.counters["pass_ns"] = median_of(pass);
    state.counters["floor_ns"] = median_of(floor);
    state.counters["pcall_ns"] = median_of(pcall);
    state.counters["pass_per_pcall"] = median_of(pass_per_pcall);
    state.counters["pass_per_floor"] = median_of(pass_per_floor);
}

/// In this order: the Lua plugin comes in with the first benchmark that needs it.
void register_benchmarks() {
    using VorneltBenchmark::add;
    add("BM_GameFunctionBare", BM_GameFunctionBare);
    add("BM_GameFunctionHookedEmpty", BM_GameFunctionHookedEmpty);
    add("BM_GameFunctionHooked", BM_GameFunctionHooked)->ArgName("native_listeners")->Arg(0)->Arg(1)->Arg(10);
    add("BM_GameFunctionHookedFourIdleListeners", BM_GameFunctionHookedFourIdleListeners);
    add("BM_GameFunctionHookedLuaLoaded", BM_GameFunctionHookedLuaLoaded);
    add("BM_GameFunctionHookedLuaListener", BM_GameFunctionHookedLuaListener);
    add("BM_GameFunctionHookedFloorListener", BM_GameFunctionHookedFloorListener);
    add("BM_LuaListenerBesideItsBaselines", BM_LuaListenerBesideItsBaselines)->Iterations(101);
    add("BM_BareLuaPcall", BM_BareLuaPcall);
    add("BM_EventTableAndLuaPcall", BM_EventTableAndLuaPcall);
    add("BM_EventTableAndLuaPcallInAFreshState", BM_EventTableAndLuaPcallInAFreshState);
    add("BM_EventTableAndLuaPcallInAFreshStateOnTheCHeap", BM_EventTableAndLuaPcallInAFreshStateOnTheCHeap);
}

void print_ratios(const VorneltBenchmark::MedianReporter &reporter) {
    const auto bare = reporter.find("BM_GameFunctionBare");
    const auto hooked = reporter.find("BM_GameFunctionHooked/native_listeners:0");
    const auto loaded = reporter.find("BM_GameFunctionHookedLuaLoaded");
    const auto listener = reporter.find("BM_GameFunctionHookedLuaListener");
    const auto pcall = reporter.find("BM_BareLuaPcall");
    const auto floor = reporter.find("BM_EventTableAndLuaPcall");
    if(!bare || !hooked || !loaded || !listener || !pcall || !floor) {
        return;
    }
    const double limit = 2 * bare->median + 30;
    reporter.print_timing("bare call", "BM_GameFunctionBare");
    reporter.print_timing("the cave alone, its functions returning at once", "BM_GameFunctionHookedEmpty");
    std::printf(
        "  hooked call, no listener, no Lua state       %8.2f ns  [%.2f - %.2f]  (goal: at most 2x bare + 30 ns "
        "= %.2f ns)\n",
        hooked->median, hooked->least, hooked->most, limit);
    std::printf("  hooked call, no listener, Lua plugin loaded  %8.2f ns  [%.2f - %.2f]  (goal: at most %.2f ns), "
                "%.2fx without Lua\n",
                loaded->median, loaded->least, loaded->most, limit, loaded->median / hooked->median);
    reporter.print_ratio("hooked call, no listener, Lua plugin loaded / the cave alone",
                         "BM_GameFunctionHookedLuaLoaded", "BM_GameFunctionHookedEmpty");
    reporter.print_ratio("Lua plugin loaded / four idle native listeners, one a priority",
                         "BM_GameFunctionHookedLuaLoaded", "BM_GameFunctionHookedFourIdleListeners");
    if(const auto side_by_side = reporter.find("BM_LuaListenerBesideItsBaselines")) {
        const auto counter = [&](const char *name) {
            const auto found = side_by_side->counters.find(name);
            return found != side_by_side->counters.end() ? found->second : 0.0;
        };
        std::printf("  one Lua listener, per event, side by side    %8.2f ns  %6.2fx a bare lua_pcall of %.2f ns "
                    "(goal: at most 16x)\n",
                    counter("pass_ns"), counter("pass_per_pcall"), counter("pcall_ns"));
        std::printf("                                                             %6.2fx the floor, its tables and "
                    "call, of %.2f ns (goal: at most 1.3x)\n",
                    counter("pass_per_floor"), counter("floor_ns"));
    }
    // Each hooked call raises the frame event twice, before and after the game function.
    const double per_event = (listener->median - loaded->median) / 2;
    std::printf("  one Lua listener, per event, measured apart  %8.2f ns  %6.2fx a bare lua_pcall of %.2f ns\n",
                per_event, per_event / pcall->median, pcall->median);
    std::printf("                                                             %6.2fx the floor, its tables and call, "
                "of %.2f ns\n",
                per_event / floor->median, floor->median);
    if(const auto hooked_floor = reporter.find("BM_GameFunctionHookedFloorListener")) {
        const double floor_per_event = (hooked_floor->median - loaded->median) / 2;
        std::printf("                                                             %6.2fx the floor on the hooked call "
                    "(a native listener that does only that), of %.2f ns\n",
                    per_event / floor_per_event, floor_per_event);
    }
    reporter.print_ratio("the floor in a fresh state, C heap / plugin allocator",
                         "BM_EventTableAndLuaPcallInAFreshStateOnTheCHeap", "BM_EventTableAndLuaPcallInAFreshState");
}

} // namespace

// "-path DIR" is left to the framework, which reads the game directory from the command line itself.
int main(int argc, char **argv) {
    register_benchmarks();
    return VorneltBenchmark::run(argc, argv, 7, print_ratios);
}
