/*
 * Goes from the DOS header to the PE header and on to the section table, where the first entry
 * with the execute flag ends the walk. Section bytes are found by virtual address, so the module
 * must be laid out as loaded, not as a raw file. The result points into the module and copies
 * nothing, so it is valid only while the module stays mapped.
 */
#include "pe_image.hpp"

#include <algorithm>

#include "core/unaligned_read.hpp"

namespace Vornelt::Memory {

namespace {

// Offsets in the headers of a 32-bit image.
constexpr std::size_t dos_pe_header_offset = 0x3C;
constexpr std::size_t pe_section_count = 6;
constexpr std::size_t pe_section_alignment = 0x38; // 24 bytes of signature and file header, then 0x20
constexpr std::size_t pe_section_table = 248;      // signature, file header, 224-byte optional header
constexpr std::size_t section_entry_size = 40;
constexpr std::size_t section_virtual_size = 8;
constexpr std::size_t section_virtual_address = 12;
constexpr std::size_t section_raw_size = 16;
constexpr std::size_t section_characteristics = 36;
constexpr std::uint32_t section_executable = 0x20000000;

} // namespace

CodeSection find_code_section(const std::byte *module) noexcept {
    if(module == nullptr || module[0] != std::byte{'M'} || module[1] != std::byte{'Z'}) {
        return {};
    }
    const std::byte *pe = module + read_unaligned<std::uint32_t>(module + dos_pe_header_offset);
    const auto count = read_unaligned<std::uint16_t>(pe + pe_section_count);
    const std::byte *table = pe + pe_section_table;
    for(std::uint16_t index = 0; index < count; ++index) {
        const std::byte *section = table + index * section_entry_size;
        if((read_unaligned<std::uint32_t>(section + section_characteristics) & section_executable) == 0) {
            continue;
        }
        const auto raw_size = read_unaligned<std::uint32_t>(section + section_raw_size);
        auto virtual_size = read_unaligned<std::uint32_t>(section + section_virtual_size);
        if(virtual_size == 0) {
            virtual_size = raw_size; // the loader maps the raw data then
        }
        // At least 1, because the rounding below divides by it.
        const auto alignment = std::max<std::uint32_t>(read_unaligned<std::uint32_t>(pe + pe_section_alignment), 1);
        // Rounded up in 64 bits, since a virtual size near 4 GiB would wrap in 32. A virtual size
        // of 0x1234 with alignment 0x1000 gives 0x2000: a raw size of 0x1400 is then kept, while
        // 0x2200 is cut to 0x2000.
        const std::uint64_t mapped = (std::uint64_t{virtual_size} + alignment - 1) / alignment * alignment;
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(raw_size, mapped));
        return {section, {module + read_unaligned<std::uint32_t>(section + section_virtual_address), size}};
    }
    return {};
}

} // namespace Vornelt::Memory
