// The game's user interface and input: the names of inputs. The widget record (`Widget`) is one of the
// engine records.
#pragma once

#include <cstdint>
#include <string>

#include "../api.hpp"
#include "types.hpp"

namespace Vornelt::Engine {

/// The device of an input, as the game keeps it in 16 bits.
enum InputDevice : std::uint16_t {
    INPUT_DEVICE_KEYBOARD = 1,
    INPUT_DEVICE_MOUSE = 2,
    INPUT_DEVICE_GAMEPAD = 3,
};

/// A gamepad button number, as the game keeps it in 8 signed bits.
enum GamepadButton : std::int8_t {
    GAMEPAD_BUTTON_A = 0,
    GAMEPAD_BUTTON_B = 1,
    GAMEPAD_BUTTON_X = 2,
    GAMEPAD_BUTTON_Y = 3,
    GAMEPAD_BUTTON_BLACK = 4,
    GAMEPAD_BUTTON_WHITE = 5,
    GAMEPAD_BUTTON_LEFT_TRIGGER = 6,
    GAMEPAD_BUTTON_RIGHT_TRIGGER = 7,
    GAMEPAD_BUTTON_DPAD_UP = 8,
    GAMEPAD_BUTTON_DPAD_DOWN = 9,
    GAMEPAD_BUTTON_DPAD_LEFT = 10,
    GAMEPAD_BUTTON_DPAD_RIGHT = 11,
    GAMEPAD_BUTTON_START = 12,
    GAMEPAD_BUTTON_BACK = 13,
    GAMEPAD_BUTTON_LEFT_THUMB = 14,
    GAMEPAD_BUTTON_RIGHT_THUMB = 15,
};

/// A mouse button number, as the game keeps it in 8 signed bits.
enum MouseButton : std::int8_t {
    MOUSE_BUTTON_LEFT = 0,
    MOUSE_BUTTON_MIDDLE = 1,
    MOUSE_BUTTON_RIGHT = 2,
    MOUSE_BUTTON_DOUBLE_LEFT = 3,
};

/// "keyboard", "mouse" or "gamepad"; "unknown" for any other value.
VORNELT_API std::string get_input_device_name(InputDevice device);

/// "a", "b", ..., "right thumb"; "unknown button " and the number for any other value.
VORNELT_API std::string get_gamepad_button_name(GamepadButton button);

/// "left", "middle", "right" or "double left"; "unknown mouse button " and the number for any other value.
VORNELT_API std::string get_mouse_button_name(MouseButton button);

} // namespace Vornelt::Engine
