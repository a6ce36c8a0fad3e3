#include "plugins/lua/lua_state_allocator.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Vornelt::Plugins {

namespace {

/// In front of every block: its size class, or `heap_block` for a block of the heap. Eight bytes keep
/// the block aligned as Lua needs it (for its 64-bit numbers).
struct alignas(8) BlockHeader {
    std::uint32_t size_class;
    std::uint32_t unused;
};
static_assert(sizeof(BlockHeader) == 8);

constexpr std::uint32_t heap_block = 0xFFFFFFFF;

/// The chunks that small blocks are carved from.
constexpr std::size_t chunk_size = 32 * 1024;

BlockHeader *header_of(void *block) noexcept {
    return static_cast<BlockHeader *>(block) - 1;
}

} // namespace

void *LuaStateAllocator::c_runtime_heap(void *, void *block, std::size_t size) noexcept {
    if(size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

LuaStateAllocator::LuaStateAllocator(Heap heap, void *context) noexcept : heap_(heap), context_(context) {}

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

void *LuaStateAllocator::allocate_small(std::size_t size_class) noexcept {
    if(FreeBlock *block = free_blocks_[size_class]; block != nullptr) {
        free_blocks_[size_class] = block->next;
        return block;
    }
    const std::size_t size = sizeof(BlockHeader) + (size_class + 1) * granule;
    if(static_cast<std::size_t>(carving_end_ - carving_) < size && !carve_chunk()) {
        return nullptr;
    }
    auto *header = reinterpret_cast<BlockHeader *>(carving_);
    carving_ += size;
    header->size_class = static_cast<std::uint32_t>(size_class);
    return header + 1;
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
    return header + 1;
}

void LuaStateAllocator::free(void *block) noexcept {
    BlockHeader *header = header_of(block);
    if(header->size_class == heap_block) {
        heap_(context_, header, 0);
        return;
    }
    auto *free_block = static_cast<FreeBlock *>(block);
    free_block->next = free_blocks_[header->size_class];
    free_blocks_[header->size_class] = free_block;
}

bool LuaStateAllocator::carve_chunk() noexcept {
    auto *chunk = static_cast<Chunk *>(heap_(context_, nullptr, chunk_size));
    if(chunk == nullptr) {
        return false;
    }
    chunk->next = chunks_;
    chunks_ = chunk;
    // The rest of the previous chunk, smaller than the block that did not fit, is left unused.
    carving_ = reinterpret_cast<std::byte *>(chunk) + sizeof(BlockHeader);
    carving_end_ = reinterpret_cast<std::byte *>(chunk) + chunk_size;
    return true;
}

} // namespace Vornelt::Plugins
