#include "engine/vehicle_seat.hpp"

#include <cstring>

namespace Vornelt::Engine {

namespace {

constexpr std::uint32_t seat_count_offset = 0x2E4;
constexpr std::uint32_t seats_address_offset = 0x2E8;
constexpr std::uint64_t seat_size = 284;
constexpr std::uint64_t seat_label_offset = 4;
constexpr std::size_t seat_label_size = 32;

} // namespace

SeatLookup find_vehicle_seat_label(std::uint32_t root, std::int64_t index, const TagDataSpaces &tag_data,
                                   SeatLabel &label) noexcept {
    const auto count = tag_data.read<std::uint32_t>(std::uint64_t{root} + seat_count_offset);
    const auto seats = tag_data.read<std::uint32_t>(std::uint64_t{root} + seats_address_offset);
    if(!count || !seats) {
        return SeatLookup::bad_tag_data;
    }
    if(index < 0 || index >= static_cast<std::int64_t>(*count)) {
        return SeatLookup::bad_index;
    }
    const std::byte *text = tag_data.bytes(*seats + static_cast<std::uint64_t>(index) * seat_size + seat_label_offset,
                                           seat_label_size);
    if(text == nullptr) {
        return SeatLookup::bad_tag_data;
    }
    const auto *end = static_cast<const std::byte *>(std::memchr(text, 0, seat_label_size));
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - text) : seat_label_size;
    std::memcpy(label, text, length);
    label[length] = '\0';
    return SeatLookup::found;
}

} // namespace Vornelt::Engine
