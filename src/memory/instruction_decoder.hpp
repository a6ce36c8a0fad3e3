// The decoder of the instructions that a hook's jump displaces: a fixed set of x86 instruction
// forms found at the game's hook sites, each with its length, and the relocation of the relative
// call and jump among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Vornelt::Memory {

struct DecodedInstruction {
    std::uint8_t length;
    bool relative;    ///< E8 or E9 with a 32-bit operand, which must be re-targeted when moved
    bool reads_flags; ///< a hook's cave changes the flags first, so such a place must not consume them
};

/// The longest instruction that the decoder accepts.
inline constexpr std::size_t longest_instruction = 7;

/// Decodes the instruction that opens `code`, reading no byte past the ones that decide its form and
/// none past the end of `code`. Throws std::runtime_error with the decoder's message for an instruction
/// it does not accept, and "Unable to build cave: the instruction is cut off" for one that `code` does
/// not hold whole.
DecodedInstruction decode_instruction(std::span<const std::byte> code);

/// Decodes the instruction at `code` in the game's code, where every instruction is whole.
DecodedInstruction decode_instruction(const std::byte *code);

/// The target of the relative call or jump (E8 or E9 and a 32-bit operand) at `code`.
const std::byte *relative_target(const std::byte *code) noexcept;

/// Writes the `instruction.length` bytes of the instruction at `code`, which lies at address `from`, into
/// `out` as they must read at address `to` to do the same: a relative call or jump gets the operand
/// that reaches its target from there (32-bit wrap-around), anything else is copied as it is.
void relocate_instruction(const std::byte *code, DecodedInstruction instruction, std::uintptr_t from, std::uintptr_t to,
                          std::byte *out) noexcept;

/// The length of the whole instructions that open `code` and cover at least `minimum` bytes, or of the
/// ones before the first instruction that the decoder does not accept or that `code` does not hold
/// whole. Never throws.
std::uint32_t decodable_length(std::span<const std::byte> code, std::uint32_t minimum) noexcept;

/// The same over the game's code at `code`.
std::uint32_t decodable_length(const std::byte *code, std::uint32_t minimum) noexcept;

} // namespace Vornelt::Memory
