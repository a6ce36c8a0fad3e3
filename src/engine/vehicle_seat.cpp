/*
 * Finds a seat's label in stages, from the vehicle's root structure to the seat element to the
 * text, and stops at the first stage that fails, so the label is written only on success.
 */
#include "engine/vehicle_seat.hpp"

#include <cstring>

#include "engine/tag_data/tag_data_access.hpp"
#include "engine/tag_definitions/tag_definitions.hpp"

namespace Vornelt::Engine {

SeatLookup find_vehicle_seat_label(const Tag &vehicle, std::int64_t index, const TagDataSpaces &tag_data,
                                   SeatLabel &label) noexcept {
    const auto root = tag_root_of<const TagDefinitions::Vehicle>(tag_data, &vehicle, TAG_CLASS_VEHICLE);
    if(!root) {
        return SeatLookup::bad_tag_data;
    }
    if(index < 0) {
        return SeatLookup::bad_index;
    }
    const auto seat = block_element(tag_data, root->seats, static_cast<std::uint64_t>(index));
    if(!seat) {
        return seat.refusal() == MapDataRefusal::past_count ? SeatLookup::bad_index : SeatLookup::bad_tag_data;
    }
    const char *text = seat->label.string;
    // A text that fills all 32 characters has no zero, so the length is capped and the zero lands
    // in label[32].
    const std::size_t length = strnlen(text, sizeof(seat->label.string));
    std::memcpy(label, text, length);
    label[length] = '\0';
    return SeatLookup::found;
}

} // namespace Vornelt::Engine
