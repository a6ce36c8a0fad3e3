/*
 * Copies the label of one vehicle seat out of raw tag memory. The root's extent is checked before
 * its count and address are read, and the index is checked before the seat's address is derived
 * from it. The label's own bytes are checked last, before any of them is read.
 */
#include "plugins/lua/vehicle_seat.hpp"

#include <cstring>

namespace Vornelt::Plugins {

namespace {

constexpr std::size_t seat_count_offset = 0x2E4;
constexpr std::size_t seats_address_offset = 0x2E8;
constexpr std::size_t seat_size = 284;
constexpr std::size_t seat_label_offset = 4;
constexpr std::size_t seat_label_size = 32;

std::uint32_t read_u32(std::uintptr_t address) noexcept {
    std::uint32_t value;
    std::memcpy(&value, reinterpret_cast<const void *>(address), sizeof(value));
    return value;
}

} // namespace

SeatLookup find_vehicle_seat_label(std::uintptr_t root, std::int64_t index, const TagDataRange &tag_data,
                                   SeatLabel &label) noexcept {
    if(!tag_data.holds(root, seats_address_offset + 4)) {
        return SeatLookup::bad_tag_data;
    }
    const std::uint32_t count = read_u32(root + seat_count_offset);
    if(index < 0 || index >= static_cast<std::int64_t>(count)) {
        return SeatLookup::bad_index;
    }
    // The sum is done in 64 bits, so a large index cannot wrap it back into the range; index 2
    // gives the block's address + 568 + 4.
    const std::uint64_t address =
        read_u32(root + seats_address_offset) + static_cast<std::uint64_t>(index) * seat_size + seat_label_offset;
    if(!tag_data.holds(address, seat_label_size)) {
        return SeatLookup::bad_tag_data;
    }
    const char *text = reinterpret_cast<const char *>(static_cast<std::uintptr_t>(address));
    std::size_t length = 0;
    while(length < seat_label_size && text[length] != '\0') {
        length++;
    }
    std::memcpy(label, text, length);
    label[length] = '\0';
    return SeatLookup::found;
}

} // namespace Vornelt::Plugins
