// The memory of plugin states: Lua on the size-class allocator, over a heap of the test's own that
// counts what it hands out and refuses anything beyond a limit, and a plugin state's committed memory
// beside a state on the C runtime's heap.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <lua.hpp>

#include "plugins/lua/lua_plugin_state.hpp"
#include "plugins/lua/lua_state_allocator.hpp"
#include "standin_runner.hpp"

namespace {

using Vornelt::Plugins::LuaStateAllocator;
using VorneltTest::binary_directory;

/// A heap that knows every block it handed out and refuses to hold more than `limit` bytes.
struct LimitedHeap {
    std::size_t limit = SIZE_MAX;
    std::map<void *, std::size_t> blocks;

    std::size_t bytes() const {
        std::size_t total = 0;
        for(const auto &[block, size] : blocks) {
            total += size;
        }
        return total;
    }

    static void *call(void *context, void *block, std::size_t size) {
        auto &heap = *static_cast<LimitedHeap *>(context);
        const std::size_t old_size = block != nullptr ? heap.blocks.at(block) : 0;
        if(size == 0) {
            heap.blocks.erase(block);
            std::free(block);
            return nullptr;
        }
        if(size > old_size && heap.bytes() - old_size + size > heap.limit) {
            return nullptr;
        }
        void *moved = std::realloc(block, size);
        if(moved != nullptr) {
            heap.blocks.erase(block);
            heap.blocks[moved] = size;
        }
        return moved;
    }
};

/// Lua's own allocation function, for a state to compare with.
void *c_heap(void *, void *block, std::size_t, std::size_t size) {
    if(size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

/// Runs `code` in the state; its results joined by "|", or "error: " and the message.
std::string run(lua_State *state, const std::string &code) {
    const int top = lua_gettop(state);
    if(luaL_loadstring(state, code.c_str()) != LUA_OK || lua_pcall(state, 0, LUA_MULTRET, 0) != LUA_OK) {
        std::string error = std::string("error: ") + lua_tostring(state, -1);
        lua_settop(state, top);
        return error;
    }
    std::string results;
    for(int i = top + 1; i <= lua_gettop(state); i++) {
        results += std::string(i > top + 1 ? "|" : "") + luaL_tolstring(state, i, nullptr);
        lua_pop(state, 1);
    }
    lua_settop(state, top);
    return results;
}

// Blocks of every size across the small classes and beyond them, grown and shrunk by tables, strings,
// closures and coroutines, with the memory Lua counts after each step.
constexpr const char *workload = R"(
    local counts, sum = {}, 0
    local function note() counts[#counts + 1] = collectgarbage('count') end
    local tables = {}
    for size = 1, 300 do
        local t = {}
        for i = 1, size do t[i] = i * size t['k' .. i] = i end
        tables[size] = t
        sum = sum + #t
    end
    note()
    for size = 1, 300, 2 do tables[size] = nil end
    for _, t in pairs(tables) do for i = #t, 1, -1 do t[i] = nil end t.k1 = nil end
    collectgarbage() note()
    local texts = {}
    for length = 0, 2000, 7 do texts[#texts + 1] = string.rep('ab', length) .. length end
    sum = sum + #table.concat(texts)
    note()
    local makers = {}
    for i = 1, 500 do local upvalue = i makers[i] = function() return upvalue end end
    for i = 1, 100 do
        local co = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return a + b end)
        sum = sum + co(i) + co(i)
    end
    texts, makers = nil, nil
    collectgarbage() note()
    return sum, table.concat(counts, ' ')
)";

TEST(LuaStateAllocator, ALuaStateRunsOnItAndCountsItsMemoryAsLuaDoes) {
    LimitedHeap heap;
    std::string on_allocator;
    {
        LuaStateAllocator allocator(LimitedHeap::call, &heap);
        lua_State *state = lua_newstate(LuaStateAllocator::lua_allocate, &allocator);
        ASSERT_NE(state, nullptr);
        luaL_openlibs(state);
        on_allocator = run(state, workload);
        lua_close(state);
        EXPECT_TRUE(heap.blocks.empty()) << "each chunk goes back with its last block: " << heap.bytes()
                                         << " bytes kept";
    }
    EXPECT_TRUE(heap.blocks.empty()) << heap.bytes() << " bytes were not returned";

    lua_State *state = lua_newstate(c_heap, nullptr);
    luaL_openlibs(state);
    const std::string on_c_heap = run(state, workload);
    lua_close(state);
    // collectgarbage("count") is what Lua asked for, whoever gave it.
    EXPECT_EQ(on_allocator, on_c_heap);
    EXPECT_EQ(on_allocator.find("error"), std::string::npos) << on_allocator;
}

TEST(LuaStateAllocator, UnderAMemoryLimitLuaGetsItsMemoryErrorAndGoesOn) {
    LimitedHeap heap;
    heap.limit = 1024 * 1024;
    {
        LuaStateAllocator allocator(LimitedHeap::call, &heap);
        lua_State *state = lua_newstate(LuaStateAllocator::lua_allocate, &allocator);
        ASSERT_NE(state, nullptr);
        luaL_openlibs(state);
        EXPECT_EQ(run(state, "local t = {} "
                             "local ok, error = pcall(function() for i = 1, 1e7 do t[i] = 'item ' .. i end end) "
                             "local filled = #t > 1000 t = nil collectgarbage() "
                             "return ok, error, filled"),
                  "false|not enough memory|true")
            << "many small blocks";
        EXPECT_EQ(run(state, "local ok, error = pcall(string.rep, 'x', 2 * 1024 * 1024) "
                             "return ok, error:find('not enough memory', 1, true) == 1"),
                  "false|true")
            << "one large block";
        EXPECT_EQ(run(state, "local t = {} for i = 1, 1000 do t[i] = {i} end return #t, #string.rep('y', 100000)"),
                  "1000|100000")
            << "the state works on once memory is free again";
        EXPECT_LE(heap.bytes(), heap.limit);
        lua_close(state);
    }
    EXPECT_TRUE(heap.blocks.empty());
}

bool filled_with(const void *block, unsigned char value, std::size_t size) {
    const auto *bytes = static_cast<const unsigned char *>(block);
    for(std::size_t i = 0; i < size; i++) {
        if(bytes[i] != value) {
            return false;
        }
    }
    return true;
}

bool aligned(const void *block) {
    return reinterpret_cast<std::uintptr_t>(block) % 8 == 0;
}

TEST(LuaStateAllocator, AShrinkNeverFailsAndEveryBlockGoesBackWhereItCameFrom) {
    constexpr std::size_t large = LuaStateAllocator::largest_small_block + 100;
    LimitedHeap heap;
    {
        LuaStateAllocator allocator(LimitedHeap::call, &heap);
        void *small = allocator.reallocate(nullptr, LUA_TTABLE, 24);
        void *big = allocator.reallocate(nullptr, LUA_TSTRING, large);
        ASSERT_TRUE(small != nullptr && big != nullptr && aligned(small) && aligned(big));
        std::memset(small, 0x11, 24);
        std::memset(big, 0x22, large);
        void *neighbour = allocator.reallocate(nullptr, LUA_TTABLE, 40); // keeps its chunk in use
        const std::size_t heap_blocks = heap.blocks.size();              // two chunks and the big block

        // A block keeps its content through every change of class: small, large, small again.
        void *grown = allocator.reallocate(small, 24, large);
        ASSERT_NE(grown, nullptr);
        EXPECT_TRUE(aligned(grown) && filled_with(grown, 0x11, 24));
        EXPECT_EQ(heap.blocks.size(), heap_blocks) << "a large block comes from the heap, the emptied chunk goes back";
        void *shrunk = allocator.reallocate(grown, large, 40);
        ASSERT_NE(shrunk, nullptr);
        EXPECT_TRUE(aligned(shrunk) && filled_with(shrunk, 0x11, 24));
        EXPECT_EQ(heap.blocks.size(), heap_blocks - 1) << "and goes back to it once it is small";
        EXPECT_EQ(allocator.reallocate(shrunk, 40, 33), shrunk) << "the same class keeps its block";
        // A shrink into a smaller class moves the block there, though it would fit where it is: its place
        // serves its class again.
        void *keeper = allocator.reallocate(nullptr, LUA_TSTRING, 500); // keeps the class's chunk in use
        void *wide = allocator.reallocate(nullptr, LUA_TSTRING, 500);
        ASSERT_TRUE(keeper != nullptr && wide != nullptr);
        std::memset(wide, 0x33, 500);
        void *narrow = allocator.reallocate(wide, 500, 8);
        ASSERT_NE(narrow, nullptr);
        EXPECT_NE(narrow, wide) << "a block of 8 bytes kept in the class of 500";
        EXPECT_TRUE(aligned(narrow) && filled_with(narrow, 0x33, 8));
        void *again = allocator.reallocate(nullptr, LUA_TSTRING, 500);
        EXPECT_EQ(again, wide) << "the class of 500 got its block back";
        for(void *block : {keeper, again, narrow}) {
            allocator.reallocate(block, block == narrow ? 8 : 500, 0);
        }
        EXPECT_EQ(heap.blocks.size(), heap_blocks - 1) << "the chunks of both classes went back";

        // With the heap refusing everything: growth fails and leaves the block, a shrink never fails.
        heap.limit = 0;
        std::vector<void *> filling;
        while(void *block = allocator.reallocate(nullptr, LUA_TTABLE, 40)) {
            filling.push_back(block); // the chunk of the class runs out
        }
        EXPECT_FALSE(filling.empty());
        EXPECT_EQ(allocator.reallocate(nullptr, LUA_TTABLE, 8), nullptr) << "a class without a chunk";
        EXPECT_EQ(allocator.reallocate(shrunk, 40, 300), nullptr);
        EXPECT_TRUE(filled_with(shrunk, 0x11, 24));
        EXPECT_EQ(allocator.reallocate(nullptr, LUA_TSTRING, large), nullptr);
        EXPECT_EQ(allocator.reallocate(shrunk, 40, 16), shrunk) << "a smaller class without memory";
        EXPECT_TRUE(filled_with(shrunk, 0x11, 16));
        void *kept = allocator.reallocate(big, large, 100);
        EXPECT_EQ(kept, big) << "a heap block shrunk into the small classes without memory";
        EXPECT_TRUE(filled_with(kept, 0x22, 100));

        // A block kept from the heap goes back to the heap, whatever size it was given since.
        const std::size_t before = heap.blocks.size();
        EXPECT_EQ(allocator.reallocate(kept, 100, 0), nullptr);
        EXPECT_EQ(heap.blocks.size(), before - 1);
        // A freed small block is there for the next allocation of its class, without the heap.
        allocator.reallocate(shrunk, 16, 0);
        EXPECT_EQ(allocator.reallocate(nullptr, LUA_TTABLE, 40), shrunk);
        allocator.reallocate(shrunk, 40, 0);

        // A chunk goes back to the heap with its last block, whatever else the class holds.
        const std::size_t chunks = heap.blocks.size();
        allocator.reallocate(neighbour, 40, 0);
        for(void *block : filling) {
            allocator.reallocate(block, 40, 0);
        }
        EXPECT_EQ(heap.blocks.size(), chunks - 1);
        heap.limit = SIZE_MAX;
        filling.clear();
        for(int i = 0; i < 1000; i++) {
            filling.push_back(allocator.reallocate(nullptr, LUA_TTABLE, 40));
        }
        EXPECT_GT(heap.blocks.size(), chunks + 1) << "a thousand blocks fill several chunks";
        for(void *block : filling) {
            allocator.reallocate(block, 40, 0);
        }
        EXPECT_EQ(heap.blocks.size(), chunks - 1) << "which all go back";
        filling = {allocator.reallocate(nullptr, LUA_TTABLE, 16)}; // in use when the allocator goes
    }
    EXPECT_TRUE(heap.blocks.empty()) << "every chunk goes back with the allocator";
}

/// The bytes of the process's private memory that are committed, region by region as VirtualQuery tells.
std::size_t private_committed_bytes() {
    std::size_t total = 0;
    MEMORY_BASIC_INFORMATION region{};
    const char *address = nullptr;
    while(VirtualQuery(address, &region, sizeof(region)) == sizeof(region)) {
        if(region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            total += region.RegionSize;
        }
        const char *next = static_cast<const char *>(region.BaseAddress) + region.RegionSize;
        if(next <= address) {
            break; // the top of the address space
        }
        address = next;
    }
    return total;
}

/// What a script that goes through phases leaves behind, each phase made, dropped and collected.
constexpr const char *memory_phases[] = {
    // 200 MB of small tables.
    "local tables, n = {}, 0 "
    "while collectgarbage('count') < 200 * 1024 do for i = 1, 10000 do n = n + 1 tables[n] = {n} end end "
    "tables = nil collectgarbage() collectgarbage()",
    // 150 MB of strings of 100 bytes.
    "local strings, n, base, pad = {}, 0, collectgarbage('count'), string.rep('s', 88) "
    "while collectgarbage('count') - base < 150 * 1024 do "
    "    for i = 1, 10000 do n = n + 1 strings[n] = pad .. string.format('%12d', n) end "
    "end "
    "strings = nil collectgarbage() collectgarbage()",
    // 200 strings of 1 MB.
    "local strings = {} for i = 1, 200 do strings[i] = string.rep('b', 1024 * 1024 - 8) .. i end "
    "strings = nil collectgarbage() collectgarbage()",
};
constexpr std::size_t memory_phase_count = std::size(memory_phases);

enum class StateHeap { c_runtime, plugin_state };

/// Runs the phases in a new state on the heap and writes, one a line, how many bytes more than before the
/// state the process holds committed after each; then ends the process. Run in a process of its own, so
/// that nothing else the process did is in the figures.
[[noreturn]] void write_committed_after_phases(StateHeap heap, const std::filesystem::path &file) {
    const std::size_t before = private_committed_bytes();
    lua_State *state =
        heap == StateHeap::plugin_state ? Vornelt::Plugins::open_plugin_state() : lua_newstate(c_heap, nullptr);
    luaL_openlibs(state);
    std::ofstream figures(file);
    for(const char *phase : memory_phases) {
        if(run(state, phase) != "") {
            std::_Exit(2);
        }
        figures << static_cast<double>(private_committed_bytes() - before) << "\n";
    }
    figures.close();
    std::_Exit(figures ? 0 : 3);
}

/// The figures of write_committed_after_phases from a process of its own.
std::vector<double> committed_after_phases(StateHeap heap) {
    const auto file = binary_directory().parent_path() / "test-runs" /
                      (heap == StateHeap::plugin_state ? "committed_plugin_state.txt" : "committed_c_heap.txt");
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(file);
    EXPECT_EXIT(write_committed_after_phases(heap, file), testing::ExitedWithCode(0), "");
    std::vector<double> figures;
    std::ifstream input(file);
    for(double figure = 0; input >> figure;) {
        figures.push_back(figure);
    }
    return figures;
}

// Memory that a script frees comes back: after each phase a plugin state holds hardly more committed than
// a state on the C runtime's heap, whatever sizes the phases before it used.
TEST(LuaStateAllocator, MemoryThatTheScriptFreesComesBackAfterEveryPhase) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<double> c_heap_figures = committed_after_phases(StateHeap::c_runtime);
    const std::vector<double> plugin_figures = committed_after_phases(StateHeap::plugin_state);
    ASSERT_EQ(c_heap_figures.size(), memory_phase_count);
    ASSERT_EQ(plugin_figures.size(), memory_phase_count);
    constexpr double megabyte = 1024 * 1024;
    for(std::size_t phase = 0; phase < memory_phase_count; phase++) {
        std::printf("after phase %zu: %.1f MB committed on the plugin allocator, %.1f MB on the C heap\n", phase + 1,
                    plugin_figures[phase] / megabyte, c_heap_figures[phase] / megabyte);
        EXPECT_LE(plugin_figures[phase], c_heap_figures[phase] + 8 * megabyte) << "after phase " << phase + 1;
    }
}

} // namespace
