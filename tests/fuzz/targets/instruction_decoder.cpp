// The decoder of displaced instructions and their relocation. The code to decode lies in a buffer of
// its own exact size, so a read past it is a finding; the decoder either refuses or gives a length that
// the code holds; the decoding of the game's code (no end given) agrees with it wherever the code is
// whole; and relocated to any address, a relative call or jump reaches the same target while every
// other instruction keeps its bytes.
//
// The input: the code, then the address it is moved to in the last four bytes.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "memory/instruction_decoder.hpp"

namespace {

using namespace Vornelt::Memory;

std::uint32_t operand_of(const std::byte *instruction) {
    std::uint32_t operand;
    std::memcpy(&operand, instruction + 1, sizeof operand);
    return operand;
}

struct Decoding {
    bool accepted = false;
    DecodedInstruction instruction{};
    std::string refusal;
};

/// A refusal without the address of the code that it names.
std::string without_address(const std::string &refusal) {
    return refusal.substr(0, refusal.find(" at 0x"));
}

template <typename Code>
Decoding decode(Code code) {
    Decoding decoding;
    try {
        decoding.instruction = decode_instruction(code);
        decoding.accepted = true;
    }
    catch(const std::runtime_error &error) {
        decoding.refusal = error.what();
    }
    return decoding;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::uint32_t destination = 0x7FFE1000;
    if(size >= 4) {
        std::memcpy(&destination, data + size - 4, sizeof destination);
        size -= 4;
    }
    const std::vector<std::byte> code(reinterpret_cast<const std::byte *>(data),
                                      reinterpret_cast<const std::byte *>(data) + size);
    // The same bytes followed by room for the longest instruction, as the game's code always has.
    std::vector<std::byte> padded = code;
    padded.resize(code.size() + longest_instruction, std::byte{0xCC});

    std::vector<std::uint32_t> boundaries{0}; // where the instructions decoded one by one end
    std::uint32_t offset = 0;
    while(offset < code.size()) {
        const std::span<const std::byte> rest = std::span(code).subspan(offset);
        const Decoding bounded = decode(rest);
        const Decoding whole = decode(padded.data() + offset);
        if(!bounded.accepted) {
            const bool cut_off = bounded.refusal == "Unable to build cave: the instruction is cut off";
            if(whole.accepted) {
                FUZZ_CHECK(cut_off && whole.instruction.length > rest.size(), "refused at %u only when cut off: '%s'",
                           offset, bounded.refusal.c_str());
            }
            else {
                FUZZ_CHECK(cut_off || without_address(bounded.refusal) == without_address(whole.refusal),
                           "refused at %u alike: '%s' / '%s'", offset, bounded.refusal.c_str(), whole.refusal.c_str());
            }
            break;
        }
        const DecodedInstruction instruction = bounded.instruction;
        FUZZ_CHECK(instruction.length >= 1 && instruction.length <= rest.size(), "the length lies inside the code");
        FUZZ_CHECK(whole.accepted && whole.instruction.length == instruction.length &&
                       whole.instruction.relative == instruction.relative,
                   "both decodings agree at %u", offset);
        FUZZ_CHECK(!instruction.relative || (instruction.length == 5 && (static_cast<std::uint8_t>(rest[0]) == 0xE8 ||
                                                                         static_cast<std::uint8_t>(rest[0]) == 0xE9)),
                   "only E8 and E9 with a 32-bit operand are relative");

        const auto from = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(rest.data()));
        const std::uint32_t to = destination + offset;
        std::vector<std::byte> moved(instruction.length);
        relocate_instruction(rest.data(), instruction, from, to, moved.data());
        if(instruction.relative) {
            FUZZ_CHECK(moved[0] == rest[0], "the opcode stays");
            const auto target = reinterpret_cast<std::uintptr_t>(relative_target(rest.data()));
            FUZZ_CHECK(to + 5 + operand_of(moved.data()) == target, "the relocated %s reaches the same target",
                       moved[0] == std::byte{0xE8} ? "call" : "jump");
        }
        else {
            FUZZ_CHECK(std::memcmp(moved.data(), rest.data(), instruction.length) == 0, "the bytes stay");
        }
        offset += instruction.length;
        boundaries.push_back(offset);
    }

    // The displaced length over a hook's jump: the first end of an instruction that covers the minimum,
    // or the last one before a refusal or the end of the code.
    for(std::uint32_t minimum : {1U, 5U, 16U}) {
        std::uint32_t expected = boundaries.back();
        for(std::uint32_t end : boundaries) {
            if(end >= minimum) {
                expected = end;
                break;
            }
        }
        const std::uint32_t length = decodable_length(std::span(code), minimum);
        FUZZ_CHECK(length == expected, "the displaced length for %u is %u, the instructions end at %u", minimum, length,
                   expected);
        FUZZ_CHECK(expected < minimum || decodable_length(padded.data(), minimum) == length,
                   "both displaced lengths agree where the code covers the minimum");
    }
    return 0;
}
