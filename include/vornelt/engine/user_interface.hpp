// The game's user interface and input: what the event records refer to so far.
#pragma once

#include <cstdint>

namespace Vornelt::Engine {

/// The device of an input, as the game keeps it in 16 bits.
enum InputDevice : std::uint16_t {
    INPUT_DEVICE_KEYBOARD = 1,
    INPUT_DEVICE_MOUSE = 2,
    INPUT_DEVICE_GAMEPAD = 3,
};

/// A widget of the game's user interface; reached only through a pointer.
struct Widget;

} // namespace Vornelt::Engine
