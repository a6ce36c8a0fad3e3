/*
 * Walks the address range one region at a time with VirtualQuery and gives up at the first region
 * that is not committed, is a guard region or denies access.
 */
#include "memory/readable_memory.hpp"

#include <windows.h>

namespace Vornelt::Memory {

bool memory_is_readable(const void *address, std::uint64_t size) noexcept {
    auto at = reinterpret_cast<std::uintptr_t>(address);
    // Comparing with the room left above the address avoids an overflowing sum, and also proves
    // that the 64-bit size fits the cast below.
    if(at == 0 || size > UINTPTR_MAX - at) {
        return false;
    }
    const std::uintptr_t end = at + static_cast<std::uintptr_t>(size);
    while(at < end) {
        MEMORY_BASIC_INFORMATION page;
        if(VirtualQuery(reinterpret_cast<const void *>(at), &page, sizeof(page)) == 0 || page.State != MEM_COMMIT ||
           (page.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) {
            return false;
        }
        at = reinterpret_cast<std::uintptr_t>(page.BaseAddress) + page.RegionSize;
    }
    return true;
}

} // namespace Vornelt::Memory
