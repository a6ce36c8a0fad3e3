/*
 * Appends instructions to a fixed-size block of executable memory, taken from the cave arena on
 * construction and given back on destruction. Bytes go through one path that checks the room,
 * copies, flushes the instruction cache and then advances size_. Once locked_ is set, that path
 * silently ignores what it is given.
 */
#include <vornelt/memory/codecave.hpp>

#include <windows.h>

#include <cstring>
#include <stdexcept>

#include <fmt/format.h>

#include "cave_arena.hpp"

namespace Vornelt::Memory {

namespace {
constexpr std::uint32_t default_cave_size = 64;
constexpr std::size_t relative_instruction_size = 5; // opcode and 32-bit operand
} // namespace

Codecave::Codecave() : Codecave(default_cave_size) {}

Codecave::Codecave(std::uint32_t capacity) : data_(allocate_cave_memory(capacity)), capacity_(capacity) {}

Codecave::~Codecave() {
    // The arena files free blocks by rounded size, so this must be the capacity that was
    // allocated, not the bytes used.
    release_cave_memory(data_, capacity_);
}

std::byte *Codecave::top() const {
    if(size_ == 0) {
        throw std::runtime_error("Codecave is empty");
    }
    return data_ + size_ - 1;
}

void Codecave::enable_execute_access(bool enable) {
    if(!enable || size_ == 0) {
        return;
    }
    DWORD previous = 0;
    if(!VirtualProtect(data_, size_, PAGE_EXECUTE_READWRITE, &previous)) {
        throw std::runtime_error(fmt::format("Could not make the code cave at 0x{:08X} executable",
                                             reinterpret_cast<std::uintptr_t>(data_)));
    }
    old_protection_ = previous;
    FlushInstructionCache(GetCurrentProcess(), data_, size_);
}

void Codecave::check_room(std::size_t count) const {
    // Subtracting avoids overflow, because size_ never exceeds capacity_: with 60 of 64 bytes
    // used, 4 more fit and 5 throw.
    if(count > capacity_ - size_) {
        throw std::runtime_error("Codecave is full");
    }
}

void Codecave::write(std::span<const std::byte> bytes) {
    if(locked_ || bytes.empty()) {
        return;
    }
    check_room(bytes.size());
    std::memcpy(data_ + size_, bytes.data(), bytes.size());
    FlushInstructionCache(GetCurrentProcess(), data_ + size_, bytes.size());
    size_ += static_cast<std::uint32_t>(bytes.size());
}

void Codecave::write_relative(std::uint8_t opcode, const void *target) {
    if(!locked_) {
        check_room(relative_instruction_size); // never half an instruction
    }
    const std::byte opcode_byte{opcode};
    write({&opcode_byte, 1});
    // The operand counts from the end of the instruction, which begins at the byte just written.
    const auto end = reinterpret_cast<std::uintptr_t>(top()) + relative_instruction_size;
    // In an empty cave at 0x1000 the end is 0x1005, so a target of 0x2000 gives 0xFFB; a target
    // below the end wraps to a negative offset.
    const auto operand = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(target) - end);
    std::byte operand_bytes[sizeof(operand)];
    std::memcpy(operand_bytes, &operand, sizeof(operand));
    write(operand_bytes);
}

} // namespace Vornelt::Memory
