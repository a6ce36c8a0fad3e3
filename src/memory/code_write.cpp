/*
 * Overwrites code in place with given bytes or NOPs, and does the arithmetic of relative 32-bit
 * operands. Both writers build the whole run of bytes in a buffer first and hand it to
 * write_protected in one call. The offset helpers only compute or read.
 */
#include <vornelt/memory/code_write.hpp>

#include <cstring>
#include <vector>

#include "protected_write.hpp"

namespace Vornelt::Memory {

namespace {
constexpr std::uint8_t jmp_rel32 = 0xE9;
constexpr std::byte nop{0x90};
} // namespace

void write_code(void *address, const std::uint16_t *values, std::uint32_t count) {
    std::vector<std::byte> bytes(count);
    for(std::uint32_t index = 0; index < count; ++index) {
        // Only the low byte of a value is kept: 0x1E8 writes E8.
        bytes[index] = static_cast<std::byte>(values[index] & 0xFF);
    }
    write_protected(address, bytes.data(), bytes.size());
}

void fill_with_nops(void *address, std::uint32_t count) {
    const std::vector<std::byte> nops(count, nop);
    write_protected(address, nops.data(), nops.size());
}

std::int32_t calculate_32bit_offset(const void *from, const void *to) {
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from));
}

void *follow_32bit_offset(const std::uint32_t *operand) {
    std::uint32_t value = 0;
    std::memcpy(&value, operand, sizeof(value)); // operands of instructions are rarely aligned
    const auto after = reinterpret_cast<std::uintptr_t>(operand) + sizeof(value);
    // The operand is signed, so it can lead backward: one at 0x1001 holding 0xFFFFFFFB (-5) counts
    // from 0x1005 and gives 0x1000.
    return reinterpret_cast<void *>(after + static_cast<std::uintptr_t>(static_cast<std::int32_t>(value)));
}

bool already_hooked(const std::byte *address) {
    return *address == std::byte{jmp_rel32};
}

} // namespace Vornelt::Memory
