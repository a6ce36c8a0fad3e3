// The render events' hook stubs, entered from caves that saved the flags and all general registers:
// the game's stack at the hook begins 0x28 bytes above the stub's stack pointer, and ECX is still the
// game's. Each "before" stub returns its dispatcher's result in AL.
.intel_syntax noprefix
#include "engine/game_call.inc"

.set game_stack, 0x28

.text
EXPORT_STUB ui_render_event_before_dispatcher_asm
.globl _ui_render_event_before_dispatcher_asm
_ui_render_event_before_dispatcher_asm:
    call _ui_render_event_before_dispatcher
    ret

// (vertices = the game's top stack word, bitmap data = ECX)
EXPORT_STUB hud_element_bitmap_render_event_before_dispatcher_asm
.globl _hud_element_bitmap_render_event_before_dispatcher_asm
_hud_element_bitmap_render_event_before_dispatcher_asm:
    push ecx
    push dword ptr [esp + game_stack + 4]
    call _hud_element_bitmap_render_event_before_dispatcher
    add esp, 8
    ret

// (vertices = the game's top stack word)
EXPORT_STUB hud_element_bitmap_render_event_after_dispatcher_asm
.globl _hud_element_bitmap_render_event_after_dispatcher_asm
_hud_element_bitmap_render_event_after_dispatcher_asm:
    push dword ptr [esp + game_stack]
    call _hud_element_bitmap_render_event_after_dispatcher
    add esp, 4
    ret

// WIDGET_BACKGROUND_STUB time: (vertices = the game's stack word at +0, widget = the word at +8).
.macro WIDGET_BACKGROUND_STUB time
EXPORT_STUB widget_background_render_event_\time\()_dispatcher_asm
.globl _widget_background_render_event_\time\()_dispatcher_asm
_widget_background_render_event_\time\()_dispatcher_asm:
    push dword ptr [esp + game_stack + 8]
    push dword ptr [esp + game_stack + 4]
    call _widget_background_render_event_\time\()_dispatcher
    add esp, 8
    ret
.endm

WIDGET_BACKGROUND_STUB before
WIDGET_BACKGROUND_STUB after
