// The HUD hold-for-action message event's raising functions and hook stubs.
#pragma once

#include <cstdint>

#include <vornelt/api.hpp>
#include <vornelt/event/hud_hold_for_action_message.hpp>

/// Hook stubs (hand-written), the "before" and "after" calls of the hooks at the game's calls that
/// print the three pieces, entered from caves that saved the flags and all registers. At each call the
/// game's stack top is the slot of the piece's text; "before" takes the position's address from EAX,
/// "after" finds the position 0x24 bytes above the stack top. Each "before" stub returns the cancelled
/// flag in AL.
VORNELT_C_API bool hold_for_action_hud_message_before_event_button_name();
VORNELT_C_API void hold_for_action_hud_message_after_event_button_name();
VORNELT_C_API bool hold_for_action_hud_message_before_event_button_name_left_quote();
VORNELT_C_API void hold_for_action_hud_message_after_event_button_name_left_quote();
VORNELT_C_API bool hold_for_action_hud_message_before_event_button_name_right_quote();
VORNELT_C_API void hold_for_action_hud_message_after_event_button_name_right_quote();

/// Raise the event for a piece: `text_slot` is the game's slot holding the address of the piece's
/// text, `position` the game's position (two 16-bit halves, y first), `color` the piece's colour, and
/// the fourth argument the slice (1 the text before the button's name, 2 the text after it) or the
/// game's 12-byte record of the button whose name is the piece. At the time "before" the position and
/// the text that listeners leave flow back into the game, and the result is the cancelled flag.
VORNELT_C_API bool dispatch_hold_for_action_hud_message_before_event(wchar_t **text_slot, std::uint16_t *position,
                                                                     std::uint32_t color, std::uint32_t slice) noexcept;
VORNELT_C_API void dispatch_hold_for_action_hud_message_after_event(wchar_t **text_slot, std::uint16_t *position,
                                                                    std::uint32_t color, std::uint32_t slice) noexcept;
VORNELT_C_API bool dispatch_hold_for_action_hud_message_before_event_button_slice(
    wchar_t **text_slot, std::uint16_t *position, std::uint32_t color,
    const Vornelt::Event::HudHoldToActionMessageButton *button) noexcept;
VORNELT_C_API void dispatch_hold_for_action_hud_message_after_event_button_slice(
    wchar_t **text_slot, std::uint16_t *position, std::uint32_t color,
    const Vornelt::Event::HudHoldToActionMessageButton *button) noexcept;
