// The cost of an event hook: a small game function called bare; the same function behind a
// hook_function cave that raises the frame event before and after it (two dispatches a call) with no
// listener, one native listener and ten; with one Lua listener in one Lua plugin; a bare lua_pcall of an
// empty Lua function, to compare the Lua listener with; and that call with the tables that every pass of
// a Lua listener builds anew.
#include <benchmark/benchmark.h>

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
#include "plugins/plugin_list.hpp"

extern "C" {
int game_function_bare(int value);
int game_function_hooked(int value);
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
BENCHMARK(BM_GameFunctionBare);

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
BENCHMARK(BM_GameFunctionHooked)->ArgName("native_listeners")->Arg(0)->Arg(1)->Arg(10);

/// One Lua plugin with one listener of the frame event, initialised as the plugin manager initialises
/// plugins; its first subscription brings the Lua event listeners in.
Vornelt::Plugins::LuaPlugin &lua_plugin() {
    static Vornelt::Plugins::LuaPlugin *plugin = [] {
        const auto path = std::filesystem::temp_directory_path() / "event_dispatch_benchmark.lua";
        std::ofstream(path, std::ios::binary)
            << "function PluginMetadata() return {name = 'Benchmark', author = 'Vornelt', version = '1.0.0', "
               "targetApi = '1.0.0', reloadable = false} end\n"
               "function PluginInit() calls = 0 Vornelt.event.frame.subscribe(function(event) calls = calls + 1 end, "
               "'default') return true end\n";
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

void BM_GameFunctionHookedLuaListener(benchmark::State &state) {
    hook_the_game_function();
    lua_State *lua = lua_plugin().state();
    lua_pushinteger(lua, 0);
    lua_setglobal(lua, "calls");
    call_in_a_loop(state, game_function_hooked);
    lua_getglobal(lua, "calls");
    if(lua_tointeger(lua, -1) != 2 * static_cast<lua_Integer>(state.iterations())) {
        state.SkipWithError("the Lua listener missed an event");
    }
    lua_pop(lua, 1);
}
BENCHMARK(BM_GameFunctionHookedLuaListener);

void BM_BareLuaPcall(benchmark::State &state) {
    lua_State *lua = luaL_newstate();
    luaL_dostring(lua, "return function() end");
    for(auto _ : state) {
        lua_pushvalue(lua, -1);
        if(lua_pcall(lua, 0, 0, 0) != LUA_OK) {
            state.SkipWithError("lua_pcall failed");
            break;
        }
    }
    lua_close(lua);
}
BENCHMARK(BM_BareLuaPcall);

int no_cancel(lua_State *) {
    return 0;
}

// What one pass of a Lua listener cannot do without: the event table with its five fields and a new
// argument table, built in a fresh state, and the protected call of an empty function with it.
void BM_EventTableAndLuaPcall(benchmark::State &state) {
    lua_State *lua = luaL_newstate();
    luaL_dostring(lua, "return function(event) end");
    int record = 0;
    for(auto _ : state) {
        lua_pushvalue(lua, -1);
        lua_createtable(lua, 0, 5);
        lua_pushlightuserdata(lua, &record);
        lua_setfield(lua, -2, "_context");
        lua_pushboolean(lua, 0);
        lua_setfield(lua, -2, "cancelled");
        lua_pushcfunction(lua, no_cancel);
        lua_setfield(lua, -2, "cancel");
        lua_pushstring(lua, "before");
        lua_setfield(lua, -2, "time");
        lua_newtable(lua);
        lua_setfield(lua, -2, "args");
        if(lua_pcall(lua, 1, 0, 0) != LUA_OK) {
            state.SkipWithError("lua_pcall failed");
            break;
        }
    }
    lua_close(lua);
}
BENCHMARK(BM_EventTableAndLuaPcall);

} // namespace

// "-path DIR" is left to the framework, which reads the game directory from the command line itself.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
