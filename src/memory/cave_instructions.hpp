// The instructions that the framework writes into code caves, laid out byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <vornelt/memory/codecave.hpp>

namespace Vornelt::Memory::CaveInstructions {

inline constexpr std::uint8_t call_rel32 = 0xE8; // E8 xxxxxxxx: CALL +5+xxxxxxxx
inline constexpr std::uint8_t jmp_rel32 = 0xE9;  // E9 xxxxxxxx: JMP +5+xxxxxxxx
inline constexpr std::byte nop{0x90};

// 9C 60: PUSHFD, PUSHAD
inline constexpr std::byte save_registers[] = {std::byte{0x9C}, std::byte{0x60}};
// 61 9D: POPAD, POPFD
inline constexpr std::byte restore_registers[] = {std::byte{0x61}, std::byte{0x9D}};

#pragma pack(push, 1)
struct StoreAl { // A2 xxxxxxxx: MOV BYTE [xxxxxxxx], AL
    std::uint8_t opcode = 0xA2;
    std::uint32_t address;
};

struct CompareByte { // 80 3D xxxxxxxx yy: CMP BYTE [xxxxxxxx], yy
    std::uint8_t opcode = 0x80;
    std::uint8_t modrm = 0x3D;
    std::uint32_t address;
    std::uint8_t value;
};

struct JumpIfEqualShort { // 74 xx: JE +2+xx
    std::uint8_t opcode = 0x74;
    std::uint8_t offset;
};
#pragma pack(pop)

static_assert(sizeof(StoreAl) == 5 && sizeof(CompareByte) == 7 && sizeof(JumpIfEqualShort) == 2);

inline std::uint32_t address_operand(const void *address) noexcept {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
}

template <typename Instruction>
void emit(Codecave &cave, const Instruction &instruction) {
    cave.write(std::as_bytes(std::span{&instruction, 1}));
}

} // namespace Vornelt::Memory::CaveInstructions
