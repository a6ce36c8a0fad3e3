/*
 * Checks a button against its device's binding table before a binding is written or a press is
 * handed to the game. The tables and the controls are arrays shared with the game's assembly, so a
 * binding written here is the one that a later press finds. The game reports the input it has read
 * through standin_record_input, which turns it into a transcript line.
 */
#include "input.hpp"

#include <iterator>
#include <span>

#include "../transcript.hpp"

namespace Standin {

namespace {

// The span takes its length from the array's declaration, so the callers' range checks follow the
// table: mouse button 7 passes, 8 does not.
std::span<std::uint16_t> bindings_of(InputDevice device) {
    switch(device) {
    case InputDevice::keyboard:
        return game_keyboard_bindings;
    case InputDevice::mouse:
        return game_mouse_bindings;
    case InputDevice::gamepad:
        return game_gamepad_bindings;
    }
    // A value outside the enum gets an empty span, which makes every button out of range.
    return {};
}

const char *device_name(std::uint32_t device) {
    switch(static_cast<InputDevice>(device)) {
    case InputDevice::keyboard:
        return "keyboard";
    case InputDevice::mouse:
        return "mouse";
    case InputDevice::gamepad:
        return "gamepad";
    }
    return "unknown device";
}

} // namespace

std::optional<InputDevice> input_device_named(std::string_view name) {
    // Compares with device_name's own texts, so both directions agree; the match is exact,
    // including case.
    for(InputDevice device : {InputDevice::keyboard, InputDevice::mouse, InputDevice::gamepad}) {
        if(name == device_name(static_cast<std::uint32_t>(device))) {
            return device;
        }
    }
    return std::nullopt;
}

bool game_bind_input(InputDevice device, std::uint32_t button, std::uint16_t action) {
    const std::span<std::uint16_t> bindings = bindings_of(device);
    if(button >= bindings.size()) {
        return false;
    }
    bindings[button] = action;
    return true;
}

bool game_press_input(InputDevice device, std::uint32_t button) {
    if(button >= bindings_of(device).size()) {
        return false;
    }
    // The binding is not looked at here: a press of an unbound button is passed on too and returns
    // true.
    game_input_press(static_cast<std::uint32_t>(device), button);
    return true;
}

bool game_control_set(std::uint16_t action) {
    // The range test must come first, as it keeps an action such as 0x7FFF from indexing past the
    // 256 controls.
    return action < std::size(game_controls) && game_controls[action] != 0;
}

} // namespace Standin

void standin_record_input(std::uint32_t device, std::uint32_t button, std::uint32_t action,
                          const std::uint16_t *bindings) {
    // The bindings are read through the game's own register, which its input path keeps.
    const std::uint16_t binding = bindings[button];
    if(action != Standin::unbound_action) {
        Standin::transcript_printf("game input: %s %u: action %u", Standin::device_name(device), button, action);
    }
    else if(binding != Standin::unbound_action) {
        Standin::transcript_printf("game input: %s %u: no action (0x7FFF), bound to %u", Standin::device_name(device),
                                   button, binding);
    }
    else {
        Standin::transcript_printf("game input: %s %u: unbound", Standin::device_name(device), button);
    }
}
