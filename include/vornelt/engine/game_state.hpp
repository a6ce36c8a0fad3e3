// The game's state records: what the event records refer to so far.
#pragma once

#include <cstdint>
#include <string>

#include "../api.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

/// The camera mode, as the game keeps it in 16 bits.
enum CameraType : std::uint16_t {
    CAMERA_FIRST_PERSON = 0,
    CAMERA_VEHICLE = 1,
    CAMERA_CINEMATIC = 2,
    CAMERA_DEBUG = 3,
};

/// The game's live camera record; reached only through a pointer.
struct CameraData;

/// An object of the game (the record that every object kind begins with): the handle of its tag at 0x00
/// and its 16-bit object type at 0xB4; reached only through a pointer.
struct BaseObject;

/// The object type of a vehicle, at 0xB4 of its record.
inline constexpr std::uint16_t OBJECT_TYPE_VEHICLE = 1;

/// The game's table of live objects.
class VORNELT_API ObjectTable {
public:
    /// The object of `handle`: null when its index is not below the table's bound or its id is not the
    /// handle's.
    BaseObject *get_object(const ResourceHandle &handle) const noexcept;
};

/// The game's object table.
VORNELT_API ObjectTable &get_object_table();

/// Puts the unit into the first seat of the vehicle's tag labelled `seat_label`, through the game's
/// scripting. Throws std::runtime_error "vehicle object not found", "object is not a vehicle", "vehicle
/// tag not found" or "seat not found"; nothing is called then.
VORNELT_API void unit_scripting_enter_vehicle(ResourceHandle unit, ResourceHandle vehicle,
                                              const std::string &seat_label);

/// Makes the unit leave its vehicle, through the game's scripting.
VORNELT_API void unit_scripting_exit_vehicle(ResourceHandle unit);

} // namespace Vornelt::Engine
