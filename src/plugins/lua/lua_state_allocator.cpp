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

/// Takes `chunk` out of the list of chunks with room that begins at `head`.
template <typename Chunk>
void unlink_with_room(Chunk *&head, Chunk *chunk) noexcept {
    if(chunk->previous_with_room != nullptr) {
        chunk->previous_with_room->next_with_room = chunk->next_with_room;
    }
    else {
        head = chunk->next_with_room;
    }
    if(chunk->next_with_room != nullptr) {
        chunk->next_with_room->previous_with_room = chunk->previous_with_room;
    }
}

/// Puts `chunk` first in the list of chunks with room that begins at `head`.
template <typename Chunk>
void link_with_room(Chunk *&head, Chunk *chunk) noexcept {
    chunk->previous_with_room = nullptr;
    chunk->next_with_room = head;
    if(head != nullptr) {
        head->previous_with_room = chunk;
    }
    head = chunk;
}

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
        unlink_with_room(chunks_with_room_[size_class], chunk);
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
        link_with_room(chunks_with_room_[chunk->size_class], chunk);
    }
    else if(chunk->used == 0) {
        unlink_with_room(chunks_with_room_[chunk->size_class], chunk);
        give_back_chunk(chunk);
    }
}

LuaStateAllocator::Chunk *LuaStateAllocator::take_chunk(std::size_t size_class) noexcept {
    auto *chunk = static_cast<Chunk *>(heap_(context_, nullptr, chunk_size));
    if(chunk == nullptr) {
        return nullptr;
    }
    chunk->previous = nullptr;
    chunk->next = chunks_;
    if(chunks_ != nullptr) {
        chunks_->previous = chunk;
    }
    chunks_ = chunk;
    chunk->free_blocks = nullptr;
    chunk->carved = first_block_offset;
    chunk->used = 0;
    chunk->capacity = static_cast<std::uint32_t>((chunk_size - first_block_offset) / block_stride(size_class, granule));
    chunk->size_class = static_cast<std::uint32_t>(size_class);
    link_with_room(chunks_with_room_[size_class], chunk);
    return chunk;
}

void LuaStateAllocator::give_back_chunk(Chunk *chunk) noexcept {
    if(chunk->previous != nullptr) {
        chunk->previous->next = chunk->next;
    }
    else {
        chunks_ = chunk->next;
    }
    if(chunk->next != nullptr) {
        chunk->next->previous = chunk->previous;
    }
    heap_(context_, chunk, 0);
}

} // namespace Vornelt::Plugins
