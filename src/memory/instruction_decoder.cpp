#include "instruction_decoder.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Vornelt::Memory {

namespace {

/// One byte of an instruction form: the byte matches when (byte & mask) == value.
struct ByteMatch {
    std::uint8_t value;
    std::uint8_t mask = 0xFF;
};

/// A ModRM byte with a register operand (mod = 11): C0 to FF.
constexpr ByteMatch register_operand{0xC0, 0xC0};
/// 50 to 5F: push and pop of a register.
constexpr ByteMatch push_pop_register{0x50, 0xF0};

/// An accepted form: the bytes that must open the instruction, then operands up to `length`.
struct InstructionForm {
    std::array<ByteMatch, 3> opening;
    std::uint8_t opening_size;
    std::uint8_t length;
    bool relative = false;
    bool reads_flags = false;
};

enum FormKind { plain, relative, reads_flags };

constexpr InstructionForm form(std::initializer_list<ByteMatch> opening, std::uint8_t length, FormKind kind = plain) {
    InstructionForm result{
        {}, static_cast<std::uint8_t>(opening.size()), length, kind == relative, kind == reads_flags};
    std::size_t index = 0;
    for(ByteMatch match : opening) {
        result.opening[index++] = match;
    }
    return result;
}

// Every instruction form that a hook may displace, with its length.
constexpr InstructionForm accepted_forms[] = {
    form({{0x0F}, {0x94}, {0xC1}}, 3, reads_flags), // sete cl
    form({{0x0F}, {0xB6}, {0x47}}, 4),              // movzx eax, byte [edi+disp8]
    form({{0x0F}, {0xBF}, {0xC0}}, 3),              // movsx eax, ax
    form({{0x0F}, {0xBF}, {0xC1}}, 3),              // movsx eax, cx
    form({{0x25}}, 5),                              // and eax, imm32
    form({{0x32}, register_operand}, 2),            // xor r8, r8
    form({{0x3C}}, 2),                              // cmp al, imm8
    form({{0x40}}, 1),                              // inc eax
    form({{0x48}}, 1),                              // dec eax
    form({push_pop_register}, 1),                   // push r32 / pop r32
    form({{0x66}, {0x39}, {0x46}}, 4),              // cmp [esi+disp8], ax
    form({{0x66}, {0x8B}, {0x0D}}, 7),              // mov cx, [abs32]
    form({{0x66}, {0xC7}, {0x00}}, 5),              // mov word [eax], imm16
    form({{0x66}, {0xFF}, {0x05}}, 7),              // inc word [abs32]
    form({{0x81}, {0xEC}}, 6),                      // sub esp, imm32
    form({{0x81}, {0xFD}}, 6),                      // cmp ebp, imm32
    form({{0x81}, {0xFE}}, 6),                      // cmp esi, imm32
    form({{0x83}, {0xC4}}, 3),                      // add esp, imm8
    form({{0x83}, {0xEC}}, 3),                      // sub esp, imm8
    form({{0x83}, {0xF8}}, 3),                      // cmp eax, imm8
    form({{0x84}, register_operand}, 2),            // test r8, r8
    form({{0x85}, {0xC0}}, 2),                      // test eax, eax
    form({{0x89}, {0x3D}}, 6),                      // mov [abs32], edi
    form({{0x89}, {0x72}}, 3),                      // mov [edx+disp8], esi
    form({{0x8A}, {0x07}}, 2),                      // mov al, [edi]
    form({{0x8A}, {0x47}}, 3),                      // mov al, [edi+disp8]
    form({{0x8B}, {0x04}, {0x40}}, 3),              // mov eax, [eax+eax*2]
    form({{0x8D}, {0x04}, {0x40}}, 3),              // lea eax, [eax+eax*2]
    form({{0x8B}, {0x0D}}, 6),                      // mov ecx, [abs32]
    form({{0x8D}, {0x0D}}, 6),                      // lea ecx, [abs32]
    form({{0x8B}, {0x34}, {0x40}}, 3),              // mov esi, [eax+eax*2]
    form({{0x8D}, {0x34}, {0x40}}, 3),              // lea esi, [eax+eax*2]
    form({{0x8B}, {0x4C}, {0x24}}, 4),              // mov ecx, [esp+disp8]
    form({{0x8D}, {0x4C}, {0x24}}, 4),              // lea ecx, [esp+disp8]
    form({{0x8B}, {0x56}}, 3),                      // mov edx, [esi+disp8]
    form({{0x8D}, {0x56}}, 3),                      // lea edx, [esi+disp8]
    form({{0x8B}, {0x84}, {0x24}}, 7),              // mov eax, [esp+disp32]
    form({{0x8D}, {0x84}, {0x24}}, 7),              // lea eax, [esp+disp32]
    form({{0x8B}, {0xC9}}, 2),                      // mov ecx, ecx
    form({{0x8D}, {0xC9}}, 2),                      //   (the same ModRM after 8D)
    form({{0x8B}, {0xD8}}, 2),                      // mov ebx, eax
    form({{0x8D}, {0xD8}}, 2),                      //
    form({{0x8B}, {0xF1}}, 2),                      // mov esi, ecx
    form({{0x8D}, {0xF1}}, 2),                      //
    form({{0x90}}, 1),                              // nop
    form({{0xA0}}, 5),                              // mov al, [abs32]
    form({{0xA1}}, 5),                              // mov eax, [abs32]
    form({{0xC6}, {0x44}, {0x24}}, 5),              // mov byte [esp+disp8], imm8
    form({{0xE8}}, 5, relative),                    // call rel32
    form({{0xE9}}, 5, relative),                    // jmp rel32
    form({{0xFF}, {0x15}}, 6),                      // call [abs32]
    form({{0xFF}, {0x24}, {0x85}}, 7),              // jmp [eax*4+abs32]
    form({{0xFF}, {0x51}}, 3),                      // call [ecx+disp8]
    form({{0xFF}, {0x52}}, 3),                      // call [edx+disp8]
    form({{0xFF}, {0x91}}, 6),                      // call [ecx+disp32]
    form({{0xFF}, {0x92}}, 6),                      // call [edx+disp32]
};

constexpr bool forms_are_sound() {
    for(const InstructionForm &entry : accepted_forms) {
        if(entry.opening_size == 0 || entry.opening_size > entry.length || entry.length > longest_instruction) {
            return false;
        }
        if(entry.relative && entry.length != 5) {
            return false;
        }
    }
    return true;
}
static_assert(forms_are_sound(), "every form opens with 1 to 3 bytes inside a length of at most 7");

/// The refusals of an instruction whose first byte opens accepted forms but whose next bytes do not.
struct Refusal {
    std::uint8_t first_byte;
    const char *message;
};

constexpr Refusal refusals[] = {
    {0x0F, "Unsupported movzx instruction."},     {0x66, "Unsupported cmp instruction."},
    {0x81, "Unsupported sub instruction."},       {0x83, "Unsupported cmp/add/sub instruction."},
    {0x85, "Unsupported test instruction."},      {0x89, "Unsupported mov instruction."},
    {0x8A, "Unsupported mov instruction."},       {0xC6, "Unsupported mov instruction."},
    {0x8B, "Unsupported lea / mov instruction."}, {0x8D, "Unsupported lea / mov instruction."},
    {0xFF, "Unsupported call instruction."},
};

/// The form that opens `code`: its opening bytes are read one by one while they match, and a form that
/// `code` does not hold whole does not match.
const InstructionForm *match_form(std::span<const std::byte> code, bool &cut_off) noexcept {
    cut_off = false;
    for(const InstructionForm &entry : accepted_forms) {
        std::uint8_t index = 0;
        while(index < entry.opening_size && index < code.size()) {
            const ByteMatch match = entry.opening[index];
            if((static_cast<std::uint8_t>(code[index]) & match.mask) != match.value) {
                break;
            }
            ++index;
        }
        if(index == entry.opening_size && entry.length <= code.size()) {
            return &entry;
        }
        if(index == entry.opening_size || index == code.size()) {
            cut_off = true; // every byte there matches the form, but it needs more
        }
    }
    return nullptr;
}

/// The game's code: every instruction there is whole, so the longest form may be assumed to fit.
std::span<const std::byte> game_code(const std::byte *code) noexcept {
    return {code, longest_instruction};
}

[[noreturn]] void refuse(const std::byte *code) {
    const auto first_byte = static_cast<std::uint8_t>(code[0]);
    for(const Refusal &refusal : refusals) {
        if(refusal.first_byte == first_byte) {
            throw std::runtime_error(refusal.message);
        }
    }
    char message[256];
    std::snprintf(message, sizeof(message), "Unable to build cave: unsupported instruction. \nOpcode: 0x%.2X at 0x%p",
                  first_byte, static_cast<const void *>(code));
    throw std::runtime_error(message);
}

/// The length of the whole instructions from offset 0 of the code that cover at least `minimum` bytes;
/// `code_at(offset)` gives the code from an offset that the instructions before it reach.
template <typename CodeAt>
std::uint32_t covered_length(CodeAt code_at, std::uint32_t minimum) noexcept {
    std::uint32_t length = 0;
    while(length < minimum) {
        bool cut_off = false;
        const InstructionForm *entry = match_form(code_at(length), cut_off);
        if(entry == nullptr) {
            break;
        }
        length += entry->length;
    }
    return length;
}

} // namespace

DecodedInstruction decode_instruction(std::span<const std::byte> code) {
    bool cut_off = false;
    const InstructionForm *entry = match_form(code, cut_off);
    if(entry == nullptr) {
        if(cut_off) {
            throw std::runtime_error("Unable to build cave: the instruction is cut off");
        }
        refuse(code.data());
    }
    return {entry->length, entry->relative, entry->reads_flags};
}

DecodedInstruction decode_instruction(const std::byte *code) {
    return decode_instruction(game_code(code));
}

const std::byte *relative_target(const std::byte *code) noexcept {
    std::uint32_t operand = 0;
    std::memcpy(&operand, code + 1, sizeof(operand));
    const auto end = reinterpret_cast<std::uintptr_t>(code) + 5;
    return reinterpret_cast<const std::byte *>(end + static_cast<std::uintptr_t>(static_cast<std::int32_t>(operand)));
}

void relocate_instruction(const std::byte *code, DecodedInstruction instruction, std::uintptr_t from, std::uintptr_t to,
                          std::byte *out) noexcept {
    std::memcpy(out, code, instruction.length);
    if(!instruction.relative) {
        return;
    }
    // The operand counts from the end of the instruction, at either place.
    std::uint32_t operand = 0;
    std::memcpy(&operand, code + 1, sizeof(operand));
    const auto target = static_cast<std::uint32_t>(from) + 5 + operand;
    operand = target - (static_cast<std::uint32_t>(to) + 5);
    std::memcpy(out + 1, &operand, sizeof(operand));
}

std::uint32_t decodable_length(std::span<const std::byte> code, std::uint32_t minimum) noexcept {
    return covered_length([code](std::uint32_t offset) { return code.subspan(offset); }, minimum);
}

std::uint32_t decodable_length(const std::byte *code, std::uint32_t minimum) noexcept {
    return covered_length([code](std::uint32_t offset) { return game_code(code + offset); }, minimum);
}

} // namespace Vornelt::Memory
