// Reads through the Lua tag bindings, on instances in memory, each through the proxy's __index as a
// script's read is: the first and the last key (in declaration order) of the structure with the most keys
// whose first and last keys are both scalars (numbers that a read pushes without building anything), so
// that the reads differ by the key lookup alone, whose cost should not depend on the key's place; the same
// two lookups without Lua, beside a walk over the keys in order; a nested read (a weapon's flags: a new
// proxy of two tables); a field of the engine value proxy that a tag member hands out (a physics tag's
// centre of mass); and an element of a block (a new proxy too), of a weapon in the game's tag data region
// and of one in a block of tag data that tag importing registers beside it.
//
// The allocations of each read are counted by the state's allocator and reported as "allocations". Each
// benchmark runs several times; the ratios of the medians end the report.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/tag_data/tag_data_spaces.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"
#include "median_report.hpp"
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

bool is_scalar(const std::string &kind) {
    for(const char *scalar : {"float", "int8", "uint8", "int16", "uint16", "int32", "uint32"}) {
        if(kind == scalar) {
            return true;
        }
    }
    return false;
}

/// The structure with the most keys of its own whose first and last keys are scalars, and those keys.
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
            if(structure.own_keys.empty() || !is_scalar(definitions.member(name, structure.own_keys.front()).kind) ||
               !is_scalar(definitions.member(name, structure.own_keys.back()).kind)) {
                continue;
            }
            if(best == nullptr || structure.own_keys.size() > best->own_keys.size()) {
                best = &structure;
            }
        }
        if(best == nullptr) {
            std::fprintf(stderr, "no structure has scalars for its first and last keys\n");
            std::exit(1);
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

/// Reads `proxy[key]` through the proxy's __index at each iteration, the proxy and the key being the top
/// two values of the stack, and reports the allocations of each read.
void read_repeatedly(benchmark::State &run, lua_State *state, const std::string &label) {
    const int key = lua_gettop(state);
    const std::size_t before = allocations;
    for(auto _ : run) {
        lua_pushvalue(state, key);
        lua_gettable(state, key - 1);
        benchmark::DoNotOptimize(lua_tonumber(state, -1));
        lua_settop(state, key);
    }
    run.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations - before), benchmark::Counter::kAvgIterations);
    run.SetLabel(label);
}

void read_key(benchmark::State &run, const std::string &type, const std::string &key) {
    Proxy proxy(type);
    lua_State *state = proxy.state();
    lua_pushlstring(state, key.data(), key.size());
    read_repeatedly(run, state, type + "." + key);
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
    read_repeatedly(run, state, "Physics.centerOfMass.x");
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

/// Element 1 of a weapon's predicted resources (a block of two behind the weapon at `at`), through the
/// block's proxy.
void read_block_element(benchmark::State &run, std::byte *at) {
    using Vornelt::Engine::TagDefinitions::PredictedResource;
    using Vornelt::Engine::TagDefinitions::Weapon;
    auto *weapon = new(at) Weapon{};
    auto *elements = new(at + sizeof(Weapon)) PredictedResource[2]{};
    weapon->predicted_resources.count = 2;
    weapon->predicted_resources.elements = elements;
    lua_State *state = lua_newstate(counting_allocator, nullptr);
    VorneltTest::tag_binding_case("Weapon").push(state, weapon);
    lua_getfield(state, 1, "predictedResources");
    lua_pushinteger(state, 1);
    read_repeatedly(run, state, "Weapon.predictedResources[1]");
    lua_close(state);
}

void BM_ReadBlockElement(benchmark::State &run) {
    // The game's tag data region: reserved by the game, here committed for the weapon alone.
    static void *region =
        VirtualAlloc(reinterpret_cast<void *>(0x40440000), 0x10000, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if(region == nullptr) {
        run.SkipWithError("the tag data region is taken");
        return;
    }
    read_block_element(run, static_cast<std::byte *>(region));
}

void BM_ReadImportedBlockElement(benchmark::State &run) {
    constexpr std::uint32_t size = 0x2000;
    static std::shared_ptr<std::byte[]> block(new std::byte[size]);
    Vornelt::Engine::register_imported_tag_data({{block, size}});
    read_block_element(run, block.get());
    Vornelt::Engine::register_imported_tag_data({});
}

void print_ratios(const VorneltBenchmark::MedianReporter &reporter) {
    std::printf("%s.%s (first) and .%s (last) of %zu keys:\n", widest().name.c_str(), widest().first.c_str(),
                widest().last.c_str(), widest().keys.size());
    reporter.print_ratio("read of the last key / of the first", "BM_ReadLastKey", "BM_ReadFirstKey",
                         "(no matter the place)");
    reporter.print_ratio("lookup alone, last key / first", "BM_LookUpLastKey", "BM_LookUpFirstKey");
    reporter.print_ratio("lookup of the last key / a walk over the keys in order", "BM_LookUpLastKey",
                         "BM_WalkInOrderToTheLastKey");
    reporter.print_ratio("read of the first key / of a plain table's field", "BM_ReadFirstKey",
                         "BM_ReadPlainTableField");
}

} // namespace

int main(int argc, char **argv) {
    using VorneltBenchmark::add;
    add("BM_ReadFirstKey", BM_ReadFirstKey);
    add("BM_ReadLastKey", BM_ReadLastKey);
    add("BM_LookUpFirstKey", BM_LookUpFirstKey);
    add("BM_LookUpLastKey", BM_LookUpLastKey);
    add("BM_WalkInOrderToTheLastKey", BM_WalkInOrderToTheLastKey);
    add("BM_ReadIntegerField", BM_ReadIntegerField);
    add("BM_ReadFloatFieldOfABase", BM_ReadFloatFieldOfABase);
    add("BM_ReadNestedProxy", BM_ReadNestedProxy);
    add("BM_ReadEngineValueProxy", BM_ReadEngineValueProxy);
    add("BM_ReadEngineValueProxyField", BM_ReadEngineValueProxyField);
    add("BM_ReadPlainTableField", BM_ReadPlainTableField);
    add("BM_ReadBlockElement", BM_ReadBlockElement);
    add("BM_ReadImportedBlockElement", BM_ReadImportedBlockElement);
    return VorneltBenchmark::run(argc, argv, 7, print_ratios);
}
