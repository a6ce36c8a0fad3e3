// The game input event's hook stubs. Each stands at the game's comparison of an input's action value
// with the unbound value, EDX holding the button code and the action value a register of its own.
// The caves save nothing, so each stub keeps the action register's copy below the flags and all
// general registers that it saves itself: that copy lies 36 bytes above the stack pointer once they
// are pushed, and what the stub puts there is what the game compares next.
.intel_syntax noprefix
#include "engine/game_call.inc"

.set unbound, 0x7FFF
.set saved_action, 36

.text
// INPUT_EVENT_STUB name, device, action register
.macro INPUT_EVENT_STUB name, device, action
EXPORT_STUB \name
.globl _\name
_\name:
    push \action
    pushfd
    pushad
    xor ebx, ebx
    cmp \action, unbound
    setne bl                            // mapped
    mov edi, edx                        // the button
    push ebx
    push edi
    push \device
    call _dispatch_input_event_before
    add esp, 12
    test al, al
    jz 1f
    mov dword ptr [esp + saved_action], unbound // cancelled: the game sees no binding, and no "after"
    jmp 2f
1:
    push ebx
    push edi
    push \device
    call _dispatch_input_event_after
    add esp, 12
2:
    popad
    popfd
    pop \action
    ret
.endm

INPUT_EVENT_STUB keyboard_input_event, 1, esi
INPUT_EVENT_STUB mouse_input_event, 2, ebp
INPUT_EVENT_STUB gamepad_input_event, 3, ebp
