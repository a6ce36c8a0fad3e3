// Writing into the game's code: bytes under a temporary change of memory protection, no-operation
// fills, and the 32-bit relative operands of jumps and calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../api.hpp"

namespace Vornelt::Memory {

/// Writes the low byte of each of the `count` values to consecutive bytes from `address` (a cell of
/// -1 is written as FF). The bytes are made read-write-execute for the write and get their previous
/// protection back; the instruction cache is flushed. Throws std::runtime_error, before writing
/// anything, when the protection cannot be changed.
VORNELT_API void write_code(void *address, const std::uint16_t *values, std::uint32_t count);

/// Writes `count` no-operation bytes (90) from `address`, under the same rule as write_code.
VORNELT_API void fill_with_nops(void *address, std::uint32_t count);

/// The 32-bit relative operand that leads from `from` (the address right after the operand) to `to`.
VORNELT_API std::int32_t calculate_32bit_offset(const void *from, const void *to);

/// The address that the 32-bit relative operand at `operand` leads to.
VORNELT_API void *follow_32bit_offset(const std::uint32_t *operand);

/// True when the code at `address` starts with a 5-byte relative jump (E9) that some mod placed there.
VORNELT_API bool already_hooked(const std::byte *address);

} // namespace Vornelt::Memory
