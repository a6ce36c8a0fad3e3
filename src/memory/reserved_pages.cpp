/*
 * Implements ReservedPages on VirtualAlloc. reserve_pages claims the address range without memory
 * behind it and gives it to a SystemPages, which commits a growing prefix on request and releases
 * the whole range when destroyed.
 */
#include "memory/reserved_pages.hpp"

#include <windows.h>

#include <new>

namespace Vornelt::Memory {

namespace {

class SystemPages final : public ReservedPages {
public:
    SystemPages(std::byte *room, std::size_t size) noexcept : room_(room), size_(size) {}
    SystemPages(const SystemPages &) = delete;
    SystemPages &operator=(const SystemPages &) = delete;
    // MEM_RELEASE requires a size of 0 and frees the entire reservation, committed or not.
    ~SystemPages() override { VirtualFree(room_, 0, MEM_RELEASE); }

    std::byte *data() const noexcept override { return room_; }

    bool commit(std::size_t size) noexcept override {
        if(size > size_) {
            return false;
        }
        // The committed part never shrinks, so a smaller request succeeds without a system call.
        if(size <= committed_) {
            return true;
        }
        // The system commits whole pages: those from the first byte not yet committed on.
        if(VirtualAlloc(room_ + committed_, size - committed_, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
            return false;
        }
        // Counts requested bytes, not whole pages. Going from 5000 to 6000 commits the page at
        // 4096 again, which leaves its contents as they are.
        committed_ = size;
        return true;
    }

private:
    std::byte *room_;
    std::size_t size_;
    std::size_t committed_ = 0;
};

} // namespace

std::unique_ptr<ReservedPages> reserve_pages(std::size_t size) {
    void *room = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
    if(room == nullptr) {
        throw std::bad_alloc();
    }
    try {
        return std::make_unique<SystemPages>(static_cast<std::byte *>(room), size);
    }
    catch(...) {
        // No SystemPages owns the room yet if creating one failed, so it must be released here.
        VirtualFree(room, 0, MEM_RELEASE);
        throw;
    }
}

} // namespace Vornelt::Memory
