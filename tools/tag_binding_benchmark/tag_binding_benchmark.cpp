// Reads through the Lua tag bindings, on instances in memory, each through the proxy's __index as a
// script's read is: the first and the last key (in declaration order) of the structure with the most keys,
// whose costs should not differ by the key's place; the same two lookups without Lua, beside a walk over
// the keys in order; a nested read (a weapon's flags: a new proxy of two tables); and a field of the engine
// value proxy that a tag member hands out (a physics tag's centre of mass).
//
// The allocations of each read are counted by the state's allocator and reported as "allocations".
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tag_binding_cases.hpp"
#include "tag_reference.hpp"

namespace {

std::size_t allocations = 0;

void *counting_allocator(void *, void *block, std::size_t, std::size_t size) {
    if(size == 0) {
        std::free(block);
        return nullptr;
    }
    if(block == nullptr) {
        allocations++;
    }
    return std::realloc(block, size);
}

/// The structure with the most keys of its own, and its first and last key.
struct Widest {
    std::string name;
    std::string first;
    std::string last;
    std::vector<std::string> keys;
};

const Widest &widest() {
    static const Widest widest = [] {
        const auto &definitions = VorneltTest::TagReference::definitions();
        const VorneltTest::ReferenceStructure *best = nullptr;
        for(const auto &[name, structure] : definitions.structures()) {
            if(best == nullptr || structure.own_keys.size() > best->own_keys.size()) {
                best = &structure;
            }
        }
        return Widest{best->name, best->own_keys.front(), best->own_keys.back(), best->own_keys};
    }();
    return widest;
}

/// A state holding a proxy of an instance of a type (zeros) at index 1.
class Proxy {
public:
    explicit Proxy(const std::string &type)
        : state_(lua_newstate(counting_allocator, nullptr)), bindings_(VorneltTest::tag_binding_case(type)) {
        instance_.resize(bindings_.size / 8 + 1);
        bindings_.push(state_, instance_.data());
    }
    ~Proxy() { lua_close(state_); }

    lua_State *state() const { return state_; }

private:
    lua_State *state_;
    const VorneltTest::TagBindingCase &bindings_;
    std::vector<std::uint64_t> instance_;
};

void read_key(benchmark::State &run, const std::string &type, const std::string &key) {
    Proxy proxy(type);
    lua_State *state = proxy.state();
    lua_pushlstring(state, key.data(), key.size());
    const std::size_t before = allocations;
    for(auto _ : run) {
        lua_pushvalue(state, 2);
        lua_gettable(state, 1);
        benchmark::DoNotOptimize(lua_tonumber(state, -1));
        lua_settop(state, 2);
    }
    run.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations - before), benchmark::Counter::kAvgIterations);
    run.SetLabel(type + "." + key);
}

void BM_ReadFirstKey(benchmark::State &run) {
    read_key(run, widest().name, widest().first);
}

void BM_ReadLastKey(benchmark::State &run) {
    read_key(run, widest().name, widest().last);
}

/// A scalar, which allocates nothing: a weapon's own int16 and a float of its base's base.
void BM_ReadIntegerField(benchmark::State &run) {
    read_key(run, "Weapon", "zoomLevels");
}

void BM_ReadFloatFieldOfABase(benchmark::State &run) {
    read_key(run, "Weapon", "scale");
}

void BM_ReadNestedProxy(benchmark::State &run) {
    read_key(run, "Weapon", "weaponFlags");
}

void BM_ReadEngineValueProxy(benchmark::State &run) {
    read_key(run, "Physics", "centerOfMass");
}

/// A field of the engine value proxy that a member hands out: centerOfMass.x.
void BM_ReadEngineValueProxyField(benchmark::State &run) {
    Proxy proxy("Physics");
    lua_State *state = proxy.state();
    lua_getfield(state, 1, "centerOfMass");
    lua_pushliteral(state, "x");
    const std::size_t before = allocations;
    for(auto _ : run) {
        lua_pushvalue(state, 3);
        lua_gettable(state, 2);
        benchmark::DoNotOptimize(lua_tonumber(state, -1));
        lua_settop(state, 3);
    }
    run.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations - before), benchmark::Counter::kAvgIterations);
    run.SetLabel("Physics.centerOfMass.x");
}

void look_up(benchmark::State &run, const std::string &key) {
    const auto lookup = VorneltTest::tag_binding_case(widest().name).key;
    for(auto _ : run) {
        const char *text = key.c_str();
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(lookup(text, key.size()));
    }
    run.SetLabel(widest().name + "." + key);
}

void BM_LookUpFirstKey(benchmark::State &run) {
    look_up(run, widest().first);
}

void BM_LookUpLastKey(benchmark::State &run) {
    look_up(run, widest().last);
}

/// For comparison: the last key found by comparing the key with each name in declaration order.
void BM_WalkInOrderToTheLastKey(benchmark::State &run) {
    const std::vector<std::string> &keys = widest().keys;
    const std::string key = widest().last;
    for(auto _ : run) {
        const char *text = key.c_str();
        benchmark::DoNotOptimize(text);
        int found = -1;
        for(std::size_t i = 0; i < keys.size(); i++) {
            if(keys[i].size() == key.size() && std::memcmp(keys[i].data(), text, key.size()) == 0) {
                found = static_cast<int>(i);
                break;
            }
        }
        benchmark::DoNotOptimize(found);
    }
    run.SetLabel(widest().name + "." + key);
}

/// For comparison: a field of a plain Lua table.
void BM_ReadPlainTableField(benchmark::State &run) {
    lua_State *state = lua_newstate(counting_allocator, nullptr);
    lua_createtable(state, 0, 1);
    lua_pushnumber(state, 1.5);
    lua_setfield(state, 1, "field");
    lua_pushliteral(state, "field");
    for(auto _ : run) {
        lua_pushvalue(state, 2);
        lua_gettable(state, 1);
        benchmark::DoNotOptimize(lua_tonumber(state, -1));
        lua_settop(state, 2);
    }
    lua_close(state);
}

BENCHMARK(BM_ReadFirstKey);
BENCHMARK(BM_ReadLastKey);
BENCHMARK(BM_LookUpFirstKey);
BENCHMARK(BM_LookUpLastKey);
BENCHMARK(BM_WalkInOrderToTheLastKey);
BENCHMARK(BM_ReadIntegerField);
BENCHMARK(BM_ReadFloatFieldOfABase);
BENCHMARK(BM_ReadNestedProxy);
BENCHMARK(BM_ReadEngineValueProxy);
BENCHMARK(BM_ReadEngineValueProxyField);
BENCHMARK(BM_ReadPlainTableField);

} // namespace

BENCHMARK_MAIN();
