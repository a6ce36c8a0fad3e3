// Seating a unit in a vehicle and taking it out, through the game's unit scripting functions; the
// vehicle and the seat are checked here first.
#include <vornelt/engine/unit_scripting.hpp>

#include <cstring>
#include <stdexcept>
#include <string_view>

#include <vornelt/engine/game_state.hpp>
#include <vornelt/engine/tag.hpp>

#include "engine/game_state_calls.hpp"
#include "engine/tag_data_view.hpp"

namespace Vornelt::Engine {

namespace {

// Where a vehicle tag's root structure keeps its seats: a block at 0x2E4 (count) and 0x2E8 (address of
// the first seat), 284-byte seats with a 32-character label, padded with zeros, at 4.
// TODO(tag definitions): read these through the generated Vehicle and seat tag structures once the tag
// definitions give them.
constexpr std::uint32_t seat_block_count = 0x2E4;
constexpr std::uint32_t seat_block_address = 0x2E8;
constexpr std::uint32_t seat_size = 284;
constexpr std::uint32_t seat_label = 4;
constexpr std::uint32_t seat_label_size = 32;

/// The seats of a vehicle's tag, checked against the tag data: a block whose seats do not all lie inside
/// it counts as no seats, so nothing is read outside the tag data.
struct VehicleSeats {
    const char *first = nullptr;
    std::uint32_t count = 0;

    const char *label(std::uint32_t seat) const noexcept { return first + seat * seat_size + seat_label; }
};

VehicleSeats vehicle_seats(ResourceHandle vehicle) {
    const BaseObject *object = get_object_table().get_object(vehicle);
    if(object == nullptr) {
        throw std::runtime_error("vehicle object not found");
    }
    if(object->type != OBJECT_TYPE_VEHICLE) {
        throw std::runtime_error("object is not a vehicle");
    }
    const Tag *tag = get_tag(object->tag_handle);
    if(tag == nullptr) {
        throw std::runtime_error("vehicle tag not found");
    }
    TagDataView tag_data(reinterpret_cast<const std::byte *>(get_tag_data_address()),
                         static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(get_tag_data_address())),
                         tag_data_region_size);
    auto root = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(tag->data));
    auto count = tag_data.read<std::uint32_t>(root + seat_block_count);
    auto first = tag_data.read<std::uint32_t>(root + seat_block_address);
    VehicleSeats seats;
    if(count && first && *count != 0 && tag_data.contains(*first, std::uint64_t{*count} * seat_size)) {
        seats.first = reinterpret_cast<const char *>(static_cast<std::uintptr_t>(*first));
        seats.count = *count;
    }
    return seats;
}

} // namespace

void unit_scripting_enter_vehicle(ResourceHandle unit, ResourceHandle vehicle, std::string seat_label) {
    VehicleSeats seats = vehicle_seats(vehicle);
    for(std::uint32_t seat = 0; seat < seats.count; seat++) {
        std::string_view label(seats.label(seat), strnlen(seats.label(seat), seat_label_size));
        if(label == seat_label) {
            unit_scripting_enter_vehicle_asm(unit.handle, vehicle.handle, seat_label.c_str());
            return;
        }
    }
    throw std::runtime_error("seat not found");
}

void unit_scripting_enter_vehicle(ResourceHandle unit, ResourceHandle vehicle, std::uint32_t seat_index) {
    VehicleSeats seats = vehicle_seats(vehicle);
    if(seat_index >= seats.count) {
        throw std::runtime_error("seat index out of bounds");
    }
    unit_scripting_enter_vehicle_asm(unit.handle, vehicle.handle, seats.label(seat_index));
}

void unit_scripting_exit_vehicle(ResourceHandle unit) {
    unit_scripting_exit_vehicle_asm(unit.handle);
}

} // namespace Vornelt::Engine
