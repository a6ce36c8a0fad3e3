#include "plugins/lua/lua_state_allocator.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Vornelt::Plugins {

namespace {

/// In front of every block: its size class, or `heap_block` for a block of the heap, and for a small
/// block how far into its chunk the header lies. Eight bytes keep the block aligned as Lua needs it (for
/// its 64-bit numbers).
struct alignas(8) BlockHeader {
    std::uint32_t size_class;
    std::uint32_t chunk_offset;
};
static_assert(sizeof(BlockHeader) == 8);

constexpr std::uint32_t heap_block = 0xFFFFFFFF;

/// The chunks that small blocks are carved from: small enough that a class with few blocks holds little
/// memory for them, large enough that a chunk holds dozens of the largest.
constexpr std::size_t chunk_size = 16 * 1024;

BlockHeader *header_of(void *block) noexcept {
    return static_cast<BlockHeader *>(block) - 1;
}

} // namespace

/// The head of a chunk; its blocks follow it, each behind its header.
struct alignas(8) LuaStateAllocator::Chunk {
    Chunk *next; ///< in the allocator's list of every chunk
    Chunk *previous;
    Chunk *next_with_room; ///< in its class's list of chunks with room, while it has room
    Chunk *previous_with_room;
    FreeBlock *free_blocks; ///< freed blocks, served before the uncarved rest
    std::uint32_t carved;   ///< where the uncarved rest begins, from the chunk's start
    std::uint32_t used;     ///< blocks in use
    std::uint32_t capacity; ///< blocks that the chunk holds
    std::uint32_t size_class;
};

namespace {

constexpr std::uint32_t first_block_offset = 40;

std::size_t block_stride(std::size_t size_class, std::size_t granule) noexcept {
    return sizeof(BlockHeader) + (size_class + 1) * granule;
}

} // namespace

void *LuaStateAllocator::c_runtime_heap(void *, void *block, std::size_t size) noexcept {
    if(size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

LuaStateAllocator::LuaStateAllocator(Heap heap, void *context) noexcept : heap_(heap), context_(context) {
    static_assert(sizeof(Chunk) <= first_block_offset && first_block_offset % alignof(BlockHeader) == 0);
}

LuaStateAllocator::~LuaStateAllocator() {
    while(chunks_ != nullptr) {
        Chunk *next = chunks_->next;
        heap_(context_, chunks_, 0);
        chunks_ = next;
    }
}

void *LuaStateAllocator::lua_allocate(void *allocator, void *block, std::size_t old_size,
                                      std::size_t new_size) noexcept {
    return static_cast<LuaStateAllocator *>(allocator)->reallocate(block, old_size, new_size);
}

void *LuaStateAllocator::reallocate(void *block, std::size_t old_size, std::size_t new_size) noexcept {
    if(block == nullptr) {
        return new_size == 0 ? nullptr : allocate(new_size); // old_size is then the kind of object
    }
    if(new_size == 0) {
        free(block);
        return nullptr;
    }
    const std::uint32_t size_class = header_of(block)->size_class;
    if(size_class != heap_block) {
        const std::size_t capacity = (size_class + 1) * granule;
        if(new_size <= capacity && (new_size + granule - 1) / granule - 1 == size_class) {
            return block; // the same class
        }
    }
    else if(new_size > largest_small_block) {
        // From the heap to the heap: the heap moves it if it must.
        void *moved = heap_(context_, header_of(block), new_size + sizeof(BlockHeader));
        if(moved == nullptr) {
            return new_size <= old_size ? block : nullptr;
        }
        return static_cast<BlockHeader *>(moved) + 1;
    }
    void *moved = allocate(new_size);
    if(moved == nullptr) {
        return new_size <= old_size ? block : nullptr; // a shrink keeps its larger block
    }
    std::memcpy(moved, block, std::min(old_size, new_size));
    free(block);
    return moved;
}

void *LuaStateAllocator::allocate(std::size_t size) noexcept {
    if(size > largest_small_block) {
        return allocate_large(size);
    }
    return allocate_small((size + granule - 1) / granule - 1);
}

namespace {

/// The links of one of the two lists that a chunk is in: every chunk, or the chunks of a class with room.
template <typename Chunk>
struct ChunkLinks {
    Chunk *Chunk::*next;
    Chunk *Chunk::*previous;

    /// Takes `chunk` out of the list that begins at `head`.
    void unlink(Chunk *&head, Chunk *chunk) const noexcept {
        if(chunk->*previous != nullptr) {
            (chunk->*previous)->*next = chunk->*next;
        }
        else {
            head = chunk->*next;
        }
        if(chunk->*next != nullptr) {
            (chunk->*next)->*previous = chunk->*previous;
        }
    }

    /// Puts `chunk` first in the list that begins at `head`.
    void link_first(Chunk *&head, Chunk *chunk) const noexcept {
        chunk->*previous = nullptr;
        chunk->*next = head;
        if(head != nullptr) {
            head->*previous = chunk;
        }
        head = chunk;
    }
};

template <typename Chunk>
constexpr ChunkLinks<Chunk> every_chunk{&Chunk::next, &Chunk::previous};
template <typename Chunk>
constexpr ChunkLinks<Chunk> with_room{&Chunk::next_with_room, &Chunk::previous_with_room};

} // namespace

void *LuaStateAllocator::allocate_small(std::size_t size_class) noexcept {
    Chunk *chunk = chunks_with_room_[size_class];
    if(chunk == nullptr && (chunk = take_chunk(size_class)) == nullptr) {
        return nullptr;
    }
    void *block;
    if(FreeBlock *free_block = chunk->free_blocks; free_block != nullptr) {
        chunk->free_blocks = free_block->next;
        block = free_block; // its header is still the one it was carved with
    }
    else {
        auto *header = reinterpret_cast<BlockHeader *>(reinterpret_cast<std::byte *>(chunk) + chunk->carved);
        header->size_class = static_cast<std::uint32_t>(size_class);
        header->chunk_offset = chunk->carved;
        chunk->carved += static_cast<std::uint32_t>(block_stride(size_class, granule));
        block = header + 1;
    }
    if(++chunk->used == chunk->capacity) {
        with_room<Chunk>.unlink(chunks_with_room_[size_class], chunk);
    }
    return block;
}

void *LuaStateAllocator::allocate_large(std::size_t size) noexcept {
    if(size > SIZE_MAX - sizeof(BlockHeader)) {
        return nullptr;
    }
    auto *header = static_cast<BlockHeader *>(heap_(context_, nullptr, size + sizeof(BlockHeader)));
    if(header == nullptr) {
        return nullptr;
    }
    header->size_class = heap_block;
    header->chunk_offset = 0;
    return header + 1;
}

void LuaStateAllocator::free(void *block) noexcept {
    BlockHeader *header = header_of(block);
    if(header->size_class == heap_block) {
        heap_(context_, header, 0);
        return;
    }
    free_small(block);
}

void LuaStateAllocator::free_small(void *block) noexcept {
    BlockHeader *header = header_of(block);
    auto *chunk = reinterpret_cast<Chunk *>(reinterpret_cast<std::byte *>(header) - header->chunk_offset);
    auto *free_block = static_cast<FreeBlock *>(block);
    free_block->next = chunk->free_blocks;
    chunk->free_blocks = free_block;
    // A chunk holds dozens of blocks: one that was full cannot be empty now.
    if(chunk->used-- == chunk->capacity) {
        with_room<Chunk>.link_first(chunks_with_room_[chunk->size_class], chunk);
    }
    else if(chunk->used == 0) {
        with_room<Chunk>.unlink(chunks_with_room_[chunk->size_class], chunk);
        give_back_chunk(chunk);
    }
}

LuaStateAllocator::Chunk *LuaStateAllocator::take_chunk(std::size_t size_class) noexcept {
    auto *chunk = static_cast<Chunk *>(heap_(context_, nullptr, chunk_size));
    if(chunk == nullptr) {
        return nullptr;
    }
    every_chunk<Chunk>.link_first(chunks_, chunk);
    chunk->free_blocks = nullptr;
    chunk->carved = first_block_offset;
    chunk->used = 0;
    chunk->capacity = static_cast<std::uint32_t>((chunk_size - first_block_offset) / block_stride(size_class, granule));
    chunk->size_class = static_cast<std::uint32_t>(size_class);
    with_room<Chunk>.link_first(chunks_with_room_[size_class], chunk);
    return chunk;
}

void LuaStateAllocator::give_back_chunk(Chunk *chunk) noexcept {
    every_chunk<Chunk>.unlink(chunks_, chunk);
    heap_(context_, chunk, 0);
}

} // namespace Vornelt::Plugins
