// The seats of a vehicle tag, read from tag data that a map file brought (untrusted: every read is
// bounded by the tag data).
#pragma once

#include <cstdint>

#include "engine/tag_data/tag_data_spaces.hpp"

namespace Vornelt::Engine {

enum class SeatLookup {
    found,
    bad_index,   ///< the index is negative or not below the seat count
    bad_tag_data ///< the root structure or the seat does not lie inside the tag data
};

/// Room for a seat's label: 32 characters and a terminating zero.
using SeatLabel = char[33];

/// Looks up seat `index` of the vehicle tag whose root structure lies at `root`: the seats block of its
/// unit part (count at 0x2E4, address at 0x2E8, elements of 284 bytes) and the seat's label (32
/// characters at +4, up to the first zero), which is copied into `label` when found.
// TODO(tag definitions): read the seats through the generated Vehicle tag structures once the tag
// definitions give them.
SeatLookup find_vehicle_seat_label(std::uint32_t root, std::int64_t index, const TagDataSpaces &tag_data,
                                   SeatLabel &label) noexcept;

} // namespace Vornelt::Engine
