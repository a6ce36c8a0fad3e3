// Seating a unit in a vehicle and taking it out, through the game's unit scripting functions; the
// vehicle and the seat are checked here first.
#include <vornelt/engine/unit_scripting.hpp>

#include <cstdint>
#include <stdexcept>

#include <vornelt/engine/game_state.hpp>
#include <vornelt/engine/tag.hpp>

#include "engine/game_state_calls.hpp"
#include "engine/tag_data/tag_data_spaces.hpp"
#include "engine/vehicle_seat.hpp"

namespace Vornelt::Engine {

namespace {

/// The tag of a vehicle, after the vehicle has been checked.
const Tag &vehicle_tag(ResourceHandle vehicle) {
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
    return *tag;
}

/// The seat's label; a seat that does not lie in the tag data makes the tag no vehicle tag.
bool read_seat_label(const Tag &vehicle, std::int64_t seat, SeatLabel &label) {
    switch(find_vehicle_seat_label(vehicle, seat, loaded_tag_data(), label)) {
    case SeatLookup::found:
        return true;
    case SeatLookup::bad_index:
        return false;
    case SeatLookup::bad_tag_data:
        break;
    }
    throw std::runtime_error("vehicle tag not found");
}

} // namespace

void unit_scripting_enter_vehicle(ResourceHandle unit, ResourceHandle vehicle, std::string seat_label) {
    const Tag &tag = vehicle_tag(vehicle);
    SeatLabel label;
    for(std::int64_t index = 0; read_seat_label(tag, index, label); index++) {
        if(seat_label == label) {
            unit_scripting_enter_vehicle_asm(unit.handle, vehicle.handle, seat_label.c_str());
            return;
        }
    }
    throw std::runtime_error("seat not found");
}

void unit_scripting_enter_vehicle(ResourceHandle unit, ResourceHandle vehicle, std::uint32_t seat_index) {
    SeatLabel label;
    if(!read_seat_label(vehicle_tag(vehicle), seat_index, label)) {
        throw std::runtime_error("seat index out of bounds");
    }
    unit_scripting_enter_vehicle_asm(unit.handle, vehicle.handle, label);
}

void unit_scripting_exit_vehicle(ResourceHandle unit) {
    unit_scripting_exit_vehicle_asm(unit.handle);
}

} // namespace Vornelt::Engine
