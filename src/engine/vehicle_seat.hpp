// The seats of a vehicle tag, read from tag data that a map file brought (untrusted: every read goes
// through the tag data's bounds).
#pragma once

#include <cstdint>

#include <vornelt/engine/tag.hpp>

#include "engine/tag_data/tag_data_spaces.hpp"

namespace Vornelt::Engine {

enum class SeatLookup {
    found,
    bad_index,   ///< the index is negative or not below the seat count
    bad_tag_data ///< the tag is no vehicle tag, or its root structure or seats do not lie inside the tag data
};

/// Room for a seat's label: 32 characters and a terminating zero.
using SeatLabel = char[33];

/// Looks up seat `index` of a vehicle tag: the seats of its unit part and the seat's label (32 characters,
/// up to the first zero), which is copied into `label` when found.
SeatLookup find_vehicle_seat_label(const Tag &vehicle, std::int64_t index, const TagDataSpaces &tag_data,
                                   SeatLabel &label) noexcept;

} // namespace Vornelt::Engine
