// The seats of a vehicle tag, read from the tag data of a map file (untrusted: every address is checked).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vornelt::Plugins {

/// A range of memory that holds tag data.
struct TagDataRange {
    std::uintptr_t start;
    std::size_t size;

    /// Whether the `length` bytes at `address` lie inside the range (computed without overflow).
    bool holds(std::uint64_t address, std::uint64_t length) const noexcept {
        return address >= start && length <= size && address - start <= size - length;
    }
};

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
SeatLookup find_vehicle_seat_label(std::uintptr_t root, std::int64_t index, const TagDataRange &tag_data,
                                   SeatLabel &label) noexcept;

} // namespace Vornelt::Plugins
