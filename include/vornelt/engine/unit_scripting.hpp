// The game's scripting actions that seat a unit (a biped or another unit) in a vehicle and take it out
// again. The vehicle and its seat are checked against the object table and the vehicle's tag; the rest
// is the game's own unit scripting.
#pragma once

#include <cstdint>
#include <string>

#include "../api.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

/// Seats `unit` in the first seat of the vehicle's tag whose label is exactly `seat_label`. Throws
/// std::runtime_error "vehicle object not found", "object is not a vehicle", "vehicle tag not found" or
/// "seat not found"; nothing is called then. The unit is not looked up.
VORNELT_API void unit_scripting_enter_vehicle(ResourceHandle unit, ResourceHandle vehicle, std::string seat_label);

/// Seats `unit` in the seat of that number; as above, with "seat index out of bounds" for a number not
/// below the vehicle's seat count.
VORNELT_API void unit_scripting_enter_vehicle(ResourceHandle unit, ResourceHandle vehicle, std::uint32_t seat_index);

/// Takes `unit` out of its vehicle through the game; nothing is checked.
VORNELT_API void unit_scripting_exit_vehicle(ResourceHandle unit);

} // namespace Vornelt::Engine
