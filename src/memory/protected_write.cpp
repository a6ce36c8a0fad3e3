/*
 * Overwrites bytes that may lie in protected pages. write_protected walks the target range region
 * by region, makes each part writable and records its earlier protection in a list of
 * ProtectionChange. Only when the whole range is writable does it copy, flush the instruction
 * cache and hand the list to put_back, which also undoes a partly finished walk.
 */
#include "protected_write.hpp"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include <vornelt/logger.hpp>

namespace Vornelt::Memory {

namespace {

struct ProtectionChange {
    std::byte *start;
    std::size_t size;
    DWORD previous;
};

void put_back(const std::vector<ProtectionChange> &changes) noexcept {
    for(const ProtectionChange &change : changes) {
        // VirtualProtect was asked for this same protection, so there is nothing to put back.
        if(change.previous == PAGE_EXECUTE_READWRITE) {
            continue;
        }
        // VirtualProtect fails when it gets no place for the old protection, so the unused value
        // still needs a variable.
        DWORD ignored = 0;
        if(!VirtualProtect(change.start, change.size, change.previous, &ignored)) {
            try {
                logger.warning.logger_stream_print_formatted(
                    "Could not restore the protection 0x{:X} of {} bytes at 0x{:08X}", change.previous, change.size,
                    reinterpret_cast<std::uintptr_t>(change.start));
            }
            catch(...) {
                // The bytes stay writable; nothing else is lost.
            }
        }
    }
}

} // namespace

void write_protected(void *address, const void *bytes, std::size_t count) {
    if(count == 0) {
        return;
    }
    auto *const begin = static_cast<std::byte *>(address);
    std::byte *const end = begin + count;
    // VirtualProtect reports the previous protection of the first page only, so the range is
    // changed region by region: pages of one region share their protection.
    std::vector<ProtectionChange> changes;
    for(std::byte *start = begin; start < end;) {
        MEMORY_BASIC_INFORMATION region{};
        std::size_t size = static_cast<std::size_t>(end - start);
        if(VirtualQuery(start, &region, sizeof(region)) == sizeof(region)) {
            auto *region_end = static_cast<std::byte *>(region.BaseAddress) + region.RegionSize;
            // Cuts the step at the region's end. For 0x20 bytes at 0x401FF0 in a region ending at
            // 0x402000, the first step covers 0x10 bytes and the next starts at 0x402000. If the
            // query fails, the step is all that remains.
            if(region_end > start && region_end < end) {
                size = static_cast<std::size_t>(region_end - start);
            }
        }
        DWORD previous = 0;
        if(!VirtualProtect(start, size, PAGE_EXECUTE_READWRITE, &previous)) {
            // Read before put_back, whose own VirtualProtect calls could overwrite the error code.
            const DWORD error = GetLastError();
            put_back(changes);
            throw std::runtime_error(fmt::format("Could not make {} bytes at 0x{:08X} writable (error {})", count,
                                                 reinterpret_cast<std::uintptr_t>(address), error));
        }
        changes.push_back({start, size, previous});
        start += size;
    }
    std::memcpy(begin, bytes, count);
    FlushInstructionCache(GetCurrentProcess(), begin, count);
    put_back(changes);
}

} // namespace Vornelt::Memory
