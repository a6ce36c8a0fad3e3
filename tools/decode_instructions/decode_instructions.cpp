// The framework's hook decoder for tools/check_signatures.py, which proves the stand-in's hook places
// with it. Each line of standard input holds the bytes of one place in hexadecimal (at least 11, so that
// every instruction opening in the first five is whole); the answer line lists the instructions that a
// hook's 5-byte jump displaces there, each as its length followed by "f" when it reads the flags, and
// ends with "refused" when the decoder does not accept the next instruction first.
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "memory/instruction_decoder.hpp"

namespace {

constexpr std::size_t jump_size = 5;

std::vector<std::byte> bytes_of(const std::string &line) {
    std::vector<std::byte> bytes;
    for(std::size_t at = 0; at + 1 < line.size();) {
        if(line[at] == ' ') {
            ++at;
            continue;
        }
        bytes.push_back(static_cast<std::byte>(std::stoul(line.substr(at, 2), nullptr, 16)));
        at += 2;
    }
    return bytes;
}

std::string displaced(const std::vector<std::byte> &bytes) {
    std::string answer;
    for(std::size_t taken = 0; taken < jump_size;) {
        if(bytes.size() < taken + 7) {
            return answer + "short";
        }
        try {
            const auto instruction = Vornelt::Memory::decode_instruction(bytes.data() + taken);
            answer += std::to_string(instruction.length) + (instruction.reads_flags ? "f " : " ");
            taken += instruction.length;
        }
        catch(const std::runtime_error &) {
            return answer + "refused";
        }
    }
    return answer.substr(0, answer.size() - 1);
}

} // namespace

int main() {
    for(std::string line; std::getline(std::cin, line);) {
        if(!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::printf("%s\n", displaced(bytes_of(line)).c_str());
    }
    return 0;
}
