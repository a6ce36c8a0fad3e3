// Where an Ogg page's header holds what the decoder reads of it: fixed fields, then the segment table
// (one lacing value a segment, the sizes of the body's segments), then the body. Numbers are
// little-endian.
#pragma once

#include <cstddef>

namespace Gantrel::Ogg::PageHeader {

/// The bytes of the fixed fields, before the segment table.
inline constexpr std::size_t fixed_size = 27;
/// The granule position: 8 bytes.
inline constexpr std::size_t granule_position_at = 6;
/// The page's checksum: 4 bytes.
inline constexpr std::size_t checksum_at = 22;
/// The count of the segment table's lacing values: 1 byte, the last of the fixed fields.
inline constexpr std::size_t segment_count_at = 26;

static_assert(segment_count_at + 1 == fixed_size);

} // namespace Gantrel::Ogg::PageHeader
