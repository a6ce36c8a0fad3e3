// Whether the process can read a range of its memory: every page of it committed and readable, a guard
// page (whose first read faults) and a page without access included among those that are not.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "memory/readable_memory.hpp"

namespace {

using Vornelt::Memory::memory_is_readable;

constexpr std::size_t page_size = 0x1000;

/// Four pages: readable, a guard page, readable, and one that is reserved only.
class Pages {
public:
    Pages() : base_(static_cast<std::byte *>(VirtualAlloc(nullptr, 4 * page_size, MEM_RESERVE, PAGE_NOACCESS))) {
        DWORD old = 0;
        if(base_ == nullptr || VirtualAlloc(base_, 3 * page_size, MEM_COMMIT, PAGE_READWRITE) == nullptr ||
           !VirtualProtect(page(1), page_size, PAGE_READWRITE | PAGE_GUARD, &old)) {
            throw std::runtime_error("no pages");
        }
    }
    Pages(const Pages &) = delete;
    Pages &operator=(const Pages &) = delete;
    ~Pages() { VirtualFree(base_, 0, MEM_RELEASE); }

    std::byte *page(std::size_t index) const noexcept { return base_ + index * page_size; }

private:
    std::byte *base_;
};

TEST(ReadableMemory, OnlyCommittedPagesThatCanBeReadAreReadable) {
    Pages pages;
    struct Case {
        const char *what;
        const std::byte *address;
        std::uint64_t size;
        bool readable;
    };
    const Case cases[] = {
        {"a readable page", pages.page(0), page_size, true},
        {"its last byte", pages.page(1) - 1, 1, true},
        {"no bytes", pages.page(0), 0, true},
        {"a guard page", pages.page(1), 1, false},
        {"a readable page into the guard page", pages.page(1) - 1, 2, false},
        {"the guard page's last byte", pages.page(2) - 1, 1, false},
        {"the readable page behind the guard page", pages.page(2), page_size, true},
        {"a reserved page", pages.page(3), 1, false},
        {"into the reserved page", pages.page(3) - 8, 16, false},
        {"null", nullptr, 1, false},
        {"a range that wraps", pages.page(0), UINT64_MAX, false},
    };
    for(const Case &c : cases) {
        EXPECT_EQ(memory_is_readable(c.address, c.size), c.readable) << c.what;
    }
    // Asking touched nothing: the guard page still guards.
    MEMORY_BASIC_INFORMATION guard{};
    ASSERT_NE(VirtualQuery(pages.page(1), &guard, sizeof(guard)), 0U);
    EXPECT_NE(guard.Protect & PAGE_GUARD, 0U);
}

} // namespace
