// The code section of a loaded module, read from its headers by their fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Vornelt::Memory {

struct CodeSection {
    const std::byte *header;          ///< the section's 40-byte entry in the section table
    std::span<const std::byte> bytes; ///< what is searched
};

/// The first section of the module whose characteristics carry the execute flag, or a null header
/// when the module does not begin with "MZ" or has no executable section. The bytes searched start
/// at the module base plus the section's virtual address and run for its raw data size, but never
/// past what the loader maps (the virtual size rounded up to the section alignment).
CodeSection find_code_section(const std::byte *module) noexcept;

} // namespace Vornelt::Memory
