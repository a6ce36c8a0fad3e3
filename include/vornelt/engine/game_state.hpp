// The game's state records: what the event records refer to so far.
#pragma once

#include <cstdint>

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

} // namespace Vornelt::Engine
