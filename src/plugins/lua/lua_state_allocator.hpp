// The memory of a plugin's Lua state. Lua allocates and frees small blocks all the time (every table,
// string and closure, two tables for each event a listener receives), and the C runtime's heap is slow at
// that under Wine. This allocator serves small blocks from chunks, each chunk holding blocks of one size
// class, and hands larger blocks to the heap it is given (the C runtime's by default) and back.
//
// Every block carries an 8-byte header that names its size class (or says that it came from the heap) and
// where its chunk begins, so a block is always returned where it came from, whatever size Lua says it
// had. Lua assumes that shrinking a block never fails: a shrink that cannot get a smaller block keeps the
// block it has.
//
// What the script frees comes back: a large block goes straight back to the heap, and so does a chunk
// once its last block is freed. None is kept aside for later: the heap gives back to the system only what
// is free around a chunk, and a few empty chunks kept where the script's peak left them held a quarter of
// a 200 MB peak committed under Wine. Of the memory that the allocator holds, only the free blocks of
// chunks still in use serve no one, and allocations fill those first: a chunk that gets room again is
// served before the others of its class. Lua's own accounting (`collectgarbage("count")`) counts the
// sizes Lua asked for, so it does not change with the allocator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vornelt::Plugins {

class LuaStateAllocator {
public:
    /// Where chunks and large blocks come from, as `realloc` does it: a null block allocates, size 0
    /// frees (and returns null), null for a failure (the block is then left as it was).
    using Heap = void *(*)(void *context, void *block, std::size_t size);

    /// The C runtime's realloc and free.
    static void *c_runtime_heap(void *context, void *block, std::size_t size) noexcept;

    explicit LuaStateAllocator(Heap heap = c_runtime_heap, void *context = nullptr) noexcept;
    /// Returns every chunk to the heap, and with them whatever block of them is still in use.
    ~LuaStateAllocator();
    LuaStateAllocator(const LuaStateAllocator &) = delete;
    LuaStateAllocator &operator=(const LuaStateAllocator &) = delete;

    /// Lua's allocation function (lua_Alloc) with this allocator as its user data.
    static void *lua_allocate(void *allocator, void *block, std::size_t old_size, std::size_t new_size) noexcept;

    /// The block of `new_size` bytes that takes the place of `block` (null: a new one) whose first
    /// `old_size` bytes it keeps; size 0 frees. Null when no memory is left, except for a shrink.
    void *reallocate(void *block, std::size_t old_size, std::size_t new_size) noexcept;

    /// The largest block that the free lists serve; larger ones come from the heap.
    static constexpr std::size_t largest_small_block = 512;

private:
    struct FreeBlock {
        FreeBlock *next;
    };
    struct Chunk;

    static constexpr std::size_t granule = 8;
    static constexpr std::size_t class_count = largest_small_block / granule;

    void *allocate(std::size_t size) noexcept;
    void *allocate_small(std::size_t size_class) noexcept;
    void *allocate_large(std::size_t size) noexcept;
    void free(void *block) noexcept;
    void free_small(void *block) noexcept;
    Chunk *take_chunk(std::size_t size_class) noexcept;
    void give_back_chunk(Chunk *chunk) noexcept;

    Heap heap_;
    void *context_;
    /// For each size class, its chunks that have room, the first one served first.
    Chunk *chunks_with_room_[class_count] = {};
    /// Every chunk, for the destructor.
    Chunk *chunks_ = nullptr;
};

} // namespace Vornelt::Plugins
