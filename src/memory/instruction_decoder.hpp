// The decoder of the instructions that a hook's jump displaces: a fixed set of x86 instruction
// forms found at the game's hook sites, each with its length, and the relocation of the relative
// call and jump among them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vornelt::Memory {

struct DecodedInstruction {
    std::uint8_t length;
    bool relative;    ///< E8 or E9 with a 32-bit operand, which must be re-targeted when moved
    bool reads_flags; ///< a hook's cave changes the flags first, so such a place must not consume them
};

/// Decodes the instruction at `code`, reading no byte past the ones that decide its form. Throws
/// std::runtime_error with the decoder's message for an instruction it does not accept.
DecodedInstruction decode_instruction(const std::byte *code);

/// The target of the relative call or jump (E8 or E9 and a 32-bit operand) at `code`.
const std::byte *relative_target(const std::byte *code) noexcept;

/// The length of the whole instructions from `code` that cover at least `minimum` bytes, or of the
/// ones before the first instruction that the decoder does not accept. Never throws.
std::uint32_t decodable_length(const std::byte *code, std::uint32_t minimum) noexcept;

} // namespace Vornelt::Memory
