// The game's input: its bindings of keys, mouse buttons and gamepad buttons to actions, and the input
// of a button as the game reads it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Standin {

/// The game's action value of an input without a binding.
inline constexpr std::uint16_t unbound_action = 0x7FFF;

/// The game's input devices: 1 keyboard, 2 mouse, 3 gamepad.
enum class InputDevice : std::uint32_t { keyboard = 1, mouse = 2, gamepad = 3 };

/// The device of a name ("keyboard", "mouse", "gamepad").
std::optional<InputDevice> input_device_named(std::string_view name);

/// Binds a button of a device to an action (unbound_action: none). False for a button beyond the
/// device's bindings.
bool game_bind_input(InputDevice device, std::uint32_t button, std::uint16_t action);

/// The game reads an input of a button of a device and acts on its binding, which the transcript
/// records. False for a button beyond the device's bindings.
bool game_press_input(InputDevice device, std::uint32_t button);

/// Whether an action was triggered since the controls were last cleared.
bool game_control_set(std::uint16_t action);

} // namespace Standin

extern "C" {
// Written in assembly (input_ui_code.S).
void game_input_press(std::uint32_t device, std::uint32_t button);
extern std::uint16_t game_keyboard_bindings[0x80];
extern std::uint16_t game_mouse_bindings[8];
extern std::uint16_t game_gamepad_bindings[16];
extern std::uint8_t game_controls[0x100];

// Called from the game's assembly: the game has read an input and acted on `action`.
void standin_record_input(std::uint32_t device, std::uint32_t button, std::uint32_t action,
                          const std::uint16_t *bindings);
}
