// The decoder of displaced instructions: every form it accepts with its length, and every refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "memory/instruction_decoder.hpp"

using namespace Vornelt::Memory;

namespace {

// The two flags default to false, so a row names them only when it sets one: a plain form is just
// its opening and its length.
struct Form {
    std::vector<std::uint8_t> opening; ///< the bytes that decide the form; operands follow as zeros
    std::uint8_t length;
    bool relative = false;
    bool reads_flags = false;
};

// An opening is never longer than its length, because the cut-off test resizes the code to that
// length and would otherwise lose deciding bytes. For 8B 4C 24 with length 4, three bytes decide
// the form and one zero stands for the operand. A row added here is checked both by the length
// test and by the cut-off test.
const Form accepted_forms[] = {
    {{0x0F, 0x94, 0xC1}, 3, false, true},
    {{0x0F, 0xB6, 0x47}, 4},
    {{0x0F, 0xBF, 0xC0}, 3},
    {{0x0F, 0xBF, 0xC1}, 3},
    {{0x25}, 5},
    {{0x32, 0xC0}, 2},
    {{0x32, 0xFF}, 2},
    {{0x3C}, 2},
    {{0x40}, 1},
    {{0x48}, 1},
    {{0x50}, 1},
    {{0x57}, 1},
    {{0x5F}, 1},
    {{0x66, 0x39, 0x46}, 4},
    {{0x66, 0x8B, 0x0D}, 7},
    {{0x66, 0xC7, 0x00}, 5},
    {{0x66, 0xFF, 0x05}, 7},
    {{0x81, 0xEC}, 6},
    {{0x81, 0xFD}, 6},
    {{0x81, 0xFE}, 6},
    {{0x83, 0xC4}, 3},
    {{0x83, 0xEC}, 3},
    {{0x83, 0xF8}, 3},
    {{0x84, 0xC0}, 2},
    {{0x84, 0xDB}, 2},
    {{0x85, 0xC0}, 2},
    {{0x89, 0x3D}, 6},
    {{0x89, 0x72}, 3},
    {{0x8A, 0x07}, 2},
    {{0x8A, 0x47}, 3},
    {{0x8B, 0x04, 0x40}, 3},
    {{0x8D, 0x04, 0x40}, 3},
    {{0x8B, 0x0D}, 6},
    {{0x8D, 0x0D}, 6},
    {{0x8B, 0x34, 0x40}, 3},
    {{0x8D, 0x34, 0x40}, 3},
    {{0x8B, 0x4C, 0x24}, 4},
    {{0x8D, 0x4C, 0x24}, 4},
    {{0x8B, 0x56}, 3},
    {{0x8D, 0x56}, 3},
    {{0x8B, 0x84, 0x24}, 7},
    {{0x8D, 0x84, 0x24}, 7},
    {{0x8B, 0xC9}, 2},
    {{0x8D, 0xC9}, 2},
    {{0x8B, 0xD8}, 2},
    {{0x8D, 0xD8}, 2},
    {{0x8B, 0xF1}, 2},
    {{0x8D, 0xF1}, 2},
    {{0x90}, 1},
    {{0xA0}, 5},
    {{0xA1}, 5},
    {{0xC6, 0x44, 0x24}, 5},
    {{0xE8}, 5, true},
    {{0xE9}, 5, true},
    {{0xFF, 0x15}, 6},
    {{0xFF, 0x24, 0x85}, 7},
    {{0xFF, 0x51}, 3},
    {{0xFF, 0x52}, 3},
    {{0xFF, 0x91}, 6},
    {{0xFF, 0x92}, 6},
};

// The buffer is a fixed 16 bytes, so the pointer overload of the decoder, which gets no size, has
// room for the longest listed form of 7 bytes. An opening must not exceed 16 bytes, as the copy
// below does not check it. The zeros matter to the refusals too: 0F 84 is decoded as 0F 84 00.
std::vector<std::byte> code_of(const std::vector<std::uint8_t> &opening) {
    std::vector<std::byte> code(16, std::byte{0});
    for(std::size_t index = 0; index < opening.size(); ++index) {
        code[index] = std::byte{opening[index]};
    }
    return code;
}

// Turns the outcome into text, so that one comparison covers both a wrong message and an
// unexpected acceptance: "(accepted)" equals none of the expected messages. Only
// std::runtime_error is caught; an exception of another kind leaves the helper and fails the test.
std::string refusal_of(const std::vector<std::byte> &code) {
    try {
        decode_instruction(code.data());
    }
    catch(const std::runtime_error &error) {
        return error.what();
    }
    return "(accepted)";
}

// Labels a failed row in the table loops, since the expectation alone would not tell which bytes
// were decoded; 8B 0D becomes "8B 0D " with a trailing space.
std::string hex(const std::vector<std::uint8_t> &bytes) {
    std::string text;
    for(std::uint8_t byte : bytes) {
        text += fmt::format("{:02X} ", byte);
    }
    return text;
}

} // namespace

TEST(InstructionDecoder, EveryAcceptedFormHasItsLength) {
    for(const Form &form : accepted_forms) {
        const std::vector<std::byte> code = code_of(form.opening);
        const DecodedInstruction instruction = decode_instruction(code.data());
        EXPECT_EQ(instruction.length, form.length) << hex(form.opening);
        // Only the E8 and E9 rows expect true here, and only the 0F 94 C1 row expects reads_flags,
        // so every other row also checks that neither flag is set by mistake.
        EXPECT_EQ(instruction.relative, form.relative) << hex(form.opening);
        EXPECT_EQ(instruction.reads_flags, form.reads_flags) << hex(form.opening);
    }
}

// Many of these openings differ from an accepted form in a single byte: 0F B6 46 against 0F B6 47,
// or 83 C0 against 83 C4. They pin how narrow the accepted set is, and that the message follows
// the group of the first byte.
TEST(InstructionDecoder, EveryRefusalHasItsMessage) {
    const struct {
        std::vector<std::uint8_t> opening;
        const char *message;
    } refusals[] = {
        {{0x0F, 0x84}, "Unsupported movzx instruction."},
        {{0x0F, 0xB6, 0x46}, "Unsupported movzx instruction."},
        {{0x66, 0x90}, "Unsupported cmp instruction."},
        {{0x66, 0x8B, 0x0E}, "Unsupported cmp instruction."},
        {{0x81, 0xC4}, "Unsupported sub instruction."},
        {{0x83, 0xC0}, "Unsupported cmp/add/sub instruction."},
        {{0x85, 0xC9}, "Unsupported test instruction."},
        {{0x89, 0xE5}, "Unsupported mov instruction."},
        {{0x8A, 0x46}, "Unsupported mov instruction."},
        {{0xC6, 0x05}, "Unsupported mov instruction."},
        {{0x8B, 0xFF}, "Unsupported lea / mov instruction."},
        {{0x8D, 0x4C, 0x25}, "Unsupported lea / mov instruction."},
        {{0xFF, 0x25}, "Unsupported call instruction."},
        {{0xFF, 0x24, 0x86}, "Unsupported call instruction."},
    };
    for(const auto &refusal : refusals) {
        EXPECT_EQ(refusal_of(code_of(refusal.opening)), refusal.message) << hex(refusal.opening);
    }
}

TEST(InstructionDecoder, AnythingElseIsRefusedWithItsOpcodeAndAddress) {
    // Short jumps, returns, instructions never listed, and the 8-bit xor and test with a memory
    // operand, which are longer than two bytes.
    const std::vector<std::vector<std::uint8_t>> unsupported = {
        {0xEB, 0x10}, {0x74, 0x05}, {0x7F, 0x05},       {0xC3},       {0xCC},
        {0x31, 0xC0}, {0x32, 0x05}, {0x84, 0x44, 0x24}, {0x32, 0xBF}, {0x84, 0x00}};
    for(const auto &opening : unsupported) {
        // The buffer needs a name because the expected message contains its address: the bytes
        // decoded and the address formatted below must belong to the same vector.
        const std::vector<std::byte> code = code_of(opening);
        // The message shows the first byte only, even when a later byte causes the refusal: 32 05
        // is reported as opcode 0x32, although 32 C0 is an accepted form.
        EXPECT_EQ(refusal_of(code),
                  fmt::format("Unable to build cave: unsupported instruction. \nOpcode: 0x{:02X} at 0x{:08x}",
                              opening[0], reinterpret_cast<std::uintptr_t>(code.data())))
            << hex(opening);
    }
}

TEST(InstructionDecoder, TheDecodableLengthStopsAtTheFirstRefusal) {
    const std::vector<std::byte> whole = code_of({0x8B, 0xC9, 0x83, 0xC4, 0x10, 0xC3});
    // The second argument is the length wanted. Here 8B C9 gives 2 and 83 C4 10 gives 3 more,
    // which reaches 5, so the C3 behind them does not lower the result.
    EXPECT_EQ(decodable_length(whole.data(), 5), 5U);
    const std::vector<std::byte> cut = code_of({0x8B, 0xC9, 0xEB, 0x00});
    // EB is refused after the first two bytes, and the result is the 2 decoded so far, not an
    // exception; a refusal at the very first byte gives 0 in the same way.
    EXPECT_EQ(decodable_length(cut.data(), 5), 2U);
    const std::vector<std::byte> refused = code_of({0xC3});
    EXPECT_EQ(decodable_length(refused.data(), 5), 0U);
}

TEST(InstructionDecoder, ARelativeTargetCountsFromTheEndOfTheInstruction) {
    std::vector<std::byte> code = code_of({0xE8, 0xFB, 0xFF, 0xFF, 0xFF}); // call -5: itself
    EXPECT_EQ(relative_target(code.data()), code.data());
    code = code_of({0xE9, 0x10, 0x00, 0x00, 0x00});
    // The displacement 0x10 is added to the end of the five-byte jump: 5 + 0x10 = 0x15 from its
    // first byte.
    EXPECT_EQ(relative_target(code.data()), code.data() + 0x15);
}

TEST(InstructionDecoder, CodeOfAGivenLengthHoldsWholeInstructionsOnly) {
    // Each form cut one byte short is refused as cut off, reading nothing past the code; whole, it decodes.
    for(const Form &form : accepted_forms) {
        std::vector<std::byte> code = code_of(form.opening);
        code.resize(form.length);
        EXPECT_EQ(decode_instruction(std::span<const std::byte>(code)).length, form.length) << hex(form.opening);
        // For a one-byte form such as 90 this leaves an empty span, which must be refused with the
        // same cut-off message as a longer form that lost its last byte.
        code.pop_back();
        try {
            decode_instruction(std::span<const std::byte>(code));
            // This failure is not fatal and does not throw, so the loop goes on and reports every
            // form that is wrongly accepted.
            ADD_FAILURE() << hex(form.opening) << " cut off is accepted";
        }
        catch(const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "Unable to build cave: the instruction is cut off") << hex(form.opening);
        }
    }
    const std::vector<std::byte> refused = code_of({0xC3});
    EXPECT_THROW(decode_instruction(std::span<const std::byte>(refused).first(1)), std::runtime_error);
    // The first 46 characters are the fixed part of the message; the opcode and the address of the
    // buffer follow them.
    EXPECT_EQ(refusal_of(refused).substr(0, 46), "Unable to build cave: unsupported instruction.");

    // The displaced length stops before an instruction that the code does not hold whole.
    const std::vector<std::byte> code = code_of({0x8B, 0xC9, 0x83, 0xC4, 0x10, 0xE8, 0x01});
    // Seven bytes hold 8B C9, 83 C4 10 and only two of the five bytes of the E8 call, so the count
    // stays at 2 + 3 = 5, short of the 8 wanted.
    EXPECT_EQ(decodable_length(std::span<const std::byte>(code).first(7), 8), 5U);
    // With ten bytes the call is whole, its last bytes being zeros from code_of. The result may
    // exceed the wanted length because instructions are never split: 5 is below 8, so the call is
    // added and gives 10.
    EXPECT_EQ(decodable_length(std::span<const std::byte>(code).first(10), 8), 10U);
    EXPECT_EQ(decodable_length(std::span<const std::byte>(code).first(0), 5), 0U);
}

// The addresses from and to are plain 32-bit numbers, separate from the buffers that hold the
// bytes, so the cases can use any address. In the wrapping case the target is 0x90000000 + 5 +
// 0x80000000, which is 0x10000005 in 32 bits; less the new end 0x1005 that leaves 0x0FFFF000.
TEST(InstructionDecoder, ARelocatedCallOrJumpReachesTheSameTarget) {
    const struct {
        std::vector<std::uint8_t> code;
        std::uint32_t from;
        std::uint32_t to;
        std::vector<std::uint8_t> moved;
    } cases[] = {
        // call +0x10 at 0x401000 reaches 0x401015; from 0x10000000 that is 0x401015 - 0x10000005.
        {{0xE8, 0x10, 0x00, 0x00, 0x00}, 0x401000, 0x10000000, {0xE8, 0x10, 0x10, 0x40, 0xF0}},
        // jmp -5 at 0x401000 reaches itself; moved 0x20 bytes back it jumps forward by 0x1B.
        {{0xE9, 0xFB, 0xFF, 0xFF, 0xFF}, 0x401000, 0x400FE0, {0xE9, 0x1B, 0x00, 0x00, 0x00}},
        // The target wraps around the top of the address space.
        {{0xE8, 0x00, 0x00, 0x00, 0x80}, 0x90000000, 0x00001000, {0xE8, 0x00, 0xF0, 0xFF, 0x0F}},
        // Anything else keeps its bytes.
        {{0x8B, 0x0D, 0x44, 0x33, 0x22, 0x11}, 0x401000, 0x10000000, {0x8B, 0x0D, 0x44, 0x33, 0x22, 0x11}},
    };
    for(const auto &c : cases) {
        std::vector<std::byte> code(c.code.size());
        std::memcpy(code.data(), c.code.data(), code.size());
        const DecodedInstruction instruction = decode_instruction(std::span<const std::byte>(code));
        // The output is sized by the decoded length, so a wrong length also fails the comparison
        // of the two vectors below.
        std::vector<std::byte> moved(instruction.length);
        relocate_instruction(code.data(), instruction, c.from, c.to, moved.data());
        std::vector<std::uint8_t> bytes(moved.size());
        std::memcpy(bytes.data(), moved.data(), moved.size());
        EXPECT_EQ(bytes, c.moved) << hex(c.code);
    }
}
