// The game client's HUD message "Hold <button> to ...", printed in three pieces.
#pragma once

#include <cstdint>

namespace Standin {

/// The button record of a hold-for-action message, 12 bytes as the game keeps it.
struct HoldMessageButton {
    std::uint16_t device; ///< 1 keyboard, 2 mouse, 3 gamepad
    std::uint16_t unused_2;
    std::uint16_t kind;  ///< 0 a button, 1 an axis
    std::uint16_t index; ///< the button's or the axis's number
    std::uint16_t direction;
    std::uint16_t unused_a;
};
static_assert(sizeof(HoldMessageButton) == 12);

/// The position at which the message begins: x 100, y 400.
inline constexpr std::int16_t hold_message_x = 100;
inline constexpr std::int16_t hold_message_y = 400;

/// How far printing a character moves the position on.
inline constexpr std::int16_t hud_character_width = 6;

/// The game shows the message to hold a button of a device (1 keyboard, 2 mouse, 3 gamepad) to pick
/// something up: "Hold ", the game's name of the button, " to pick up". The transcript records each
/// piece the game prints. Client only; the dedicated server records that it has no HUD.
void show_hold_for_action_message(std::uint16_t device, std::uint16_t button);

/// The same for a gamepad axis pushed in a direction: "Hold Gamepad axis N+ to pick up" (or N-).
void show_hold_for_action_message_axis(std::uint16_t axis, bool positive);

} // namespace Standin

extern "C" {
// Called from the game's assembly (client_code.S). The position's first half is y, the second x.
void standin_hud_print_text(const wchar_t *text, std::uint32_t color, std::int16_t *position);
void standin_hud_draw_button_name(const wchar_t *text, std::uint32_t color, std::int16_t *position,
                                  const Standin::HoldMessageButton *button);
}
