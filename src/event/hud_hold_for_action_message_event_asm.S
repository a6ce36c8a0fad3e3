// The HUD hold-for-action message event's hook stubs, entered from caves that saved the flags and all
// general registers: the game's stack at the hooked call begins 0x28 bytes above the stub's stack
// pointer, and EAX is still the game's. The word at the game's stack top is the print call's first
// argument, the address of the piece's text, so the stack top is the text's slot.
.intel_syntax noprefix
#include "engine/game_call.inc"

.set game_stack, 0x28
.set after_position, 0x24               // where the game keeps the position, above its stack top
.set button_record, 0x84                // where it keeps the button record

.text
// HOLD_MESSAGE_STUB name, dispatcher, time, colour, piece: `piece` is a slice number, or `button`
// for the button's name.
.macro HOLD_MESSAGE_STUB name, dispatcher, time, colour, piece
EXPORT_STUB \name
.globl _\name
_\name:
.ifc \piece, button
    lea ecx, [esp + game_stack + button_record]
    push ecx
.else
    push \piece
.endif
    push dword ptr [esp + game_stack + 4 + \colour]
.ifc \time, before
    push eax                            // the position, as the game hands it to its print
.else
    lea ecx, [esp + game_stack + 8 + after_position]
    push ecx
.endif
    lea ecx, [esp + game_stack + 12]    // the text's slot
    push ecx
    call _\dispatcher
    add esp, 16
.ifc \time, before
    movzx eax, al
.endif
    ret
.endm

HOLD_MESSAGE_STUB hold_for_action_hud_message_before_event_button_name, \
    dispatch_hold_for_action_hud_message_before_event_button_slice, before, 0x44, button
HOLD_MESSAGE_STUB hold_for_action_hud_message_after_event_button_name, \
    dispatch_hold_for_action_hud_message_after_event_button_slice, after, 0x44, button
HOLD_MESSAGE_STUB hold_for_action_hud_message_before_event_button_name_left_quote, \
    dispatch_hold_for_action_hud_message_before_event, before, 0x3C, 1
HOLD_MESSAGE_STUB hold_for_action_hud_message_after_event_button_name_left_quote, \
    dispatch_hold_for_action_hud_message_after_event, after, 0x3C, 1
HOLD_MESSAGE_STUB hold_for_action_hud_message_before_event_button_name_right_quote, \
    dispatch_hold_for_action_hud_message_before_event, before, 0x4C, 2
HOLD_MESSAGE_STUB hold_for_action_hud_message_after_event_button_name_right_quote, \
    dispatch_hold_for_action_hud_message_after_event, after, 0x4C, 2
