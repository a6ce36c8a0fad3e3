/*
 * Finds where a call or jump in the game's code leads, rejecting other instructions before their
 * bytes are taken for an offset.
 */
#include "event/installer.hpp"

#include <cstdint>
#include <stdexcept>

#include <fmt/format.h>

#include <vornelt/memory/code_write.hpp>

namespace Vornelt::Event {

std::byte *follow_call_or_jump(std::byte *site) {
    const auto opcode = static_cast<std::uint8_t>(site[0]);
    if(opcode != 0xE8 && opcode != 0xE9) {
        throw std::runtime_error(fmt::format("no call or jump at 0x{:08X} (its first byte is 0x{:02X})",
                                             reinterpret_cast<std::uintptr_t>(site), opcode));
    }
    // The offset counts from the instruction's end: 0x10 at site 0x401000 leads to 0x401015.
    return static_cast<std::byte *>(Memory::follow_32bit_offset(reinterpret_cast<const std::uint32_t *>(site + 1)));
}

} // namespace Vornelt::Event
