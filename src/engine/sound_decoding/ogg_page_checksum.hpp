// The checksum of an Ogg page: CRC-32 with the polynomial 0x04C11DB7, most significant bit first, from 0
// and without a final inversion, over the page with its own checksum field taken as zeros. Where the
// processor multiplies without carries (PCLMULQDQ, with SSSE3's byte shuffle), 64 bytes at a time;
// elsewhere by tables, 8 bytes at a time. Both give the same checksum; the carry-less path is one of the
// sound decoders' vector paths (decoding_paths.hpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Gantrel::OggChecksum {

/// The checksum of a page whose header and body lie one after the other at `page` (`size` bytes, at
/// least a header's fixed fields).
std::uint32_t of_page(const unsigned char *page, std::size_t size) noexcept;

/// The checksum that the page's header records.
std::uint32_t recorded(const unsigned char *page) noexcept;

} // namespace Gantrel::OggChecksum
