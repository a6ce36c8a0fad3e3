#include "cave_arena.hpp"

#include <windows.h>

#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace Vornelt::Memory {

namespace {

constexpr std::size_t block_alignment = 16;
// The system hands out address space in units of 64 KiB; one such region holds a thousand caves.
constexpr std::size_t region_size = 64 * 1024;

std::size_t rounded_size(std::size_t size) noexcept {
    return (size + block_alignment - 1) / block_alignment * block_alignment;
}

class CaveArena {
public:
    std::byte *allocate(std::size_t size) {
        const std::lock_guard lock(mutex_);
        auto reusable = free_blocks_.find(size);
        if(reusable != free_blocks_.end() && !reusable->second.empty()) {
            std::byte *block = reusable->second.back();
            reusable->second.pop_back();
            std::memset(block, 0, size);
            return block;
        }
        if(size > region_size) {
            return map_region(size); // a large cave gets pages of its own
        }
        if(next_ == nullptr || static_cast<std::size_t>(region_end_ - next_) < size) {
            next_ = map_region(region_size);
            region_end_ = next_ + region_size;
        }
        std::byte *block = next_;
        next_ += size;
        return block;
    }

    void release(std::byte *block, std::size_t size) noexcept {
        const std::lock_guard lock(mutex_);
        try {
            free_blocks_[size].push_back(block);
        }
        catch(...) {
            // The block stays unused; nothing is lost but its bytes.
        }
    }

private:
    static std::byte *map_region(std::size_t size) {
        void *region = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
        if(region == nullptr) {
            throw std::runtime_error("Could not allocate executable memory for a code cave");
        }
        return static_cast<std::byte *>(region); // committed pages read as zero
    }

    std::mutex mutex_;
    std::byte *next_ = nullptr;
    std::byte *region_end_ = nullptr;
    std::map<std::size_t, std::vector<std::byte *>> free_blocks_;
};

CaveArena &arena() {
    // Never destroyed: caves stay valid until the process is gone.
    static CaveArena *const instance = new CaveArena;
    return *instance;
}

} // namespace

std::byte *allocate_cave_memory(std::size_t size) {
    if(size == 0) {
        return nullptr;
    }
    return arena().allocate(rounded_size(size));
}

void release_cave_memory(std::byte *block, std::size_t size) noexcept {
    if(block != nullptr && size != 0) {
        arena().release(block, rounded_size(size));
    }
}

} // namespace Vornelt::Memory
