// The Direct3D 9 events' hook stubs. Each stands at the game's call of a device method through its
// method table, whose stack arguments lie on top of the game's stack: the device first and, for
// Reset, the presentation parameters' address in the next word. The caves save nothing, so each stub
// saves the flags and all general registers: the game's stack then begins 0x28 bytes above the stub's
// stack pointer (the flags, eight registers and the return into the cave lie in between). The "after"
// stubs keep EAX, the method's result, and the flags, which for Reset the displaced test of that
// result has just set for the game's branch after it.
.intel_syntax noprefix
#include "engine/game_call.inc"

.set game_stack, 0x28

.text
// D3D9_SCENE_STUBS event: the stubs of a method whose only argument is the device.
.macro D3D9_SCENE_STUBS event
EXPORT_STUB d3d9_\event\()_before_event
.globl _d3d9_\event\()_before_event
_d3d9_\event\()_before_event:
    pushfd
    pushad
    push dword ptr [esp + game_stack]           // the device
    call _d3d9_\event\()_call_before
    add esp, 4
    popad
    popfd
    ret

EXPORT_STUB d3d9_\event\()_after_event
.globl _d3d9_\event\()_after_event
_d3d9_\event\()_after_event:
    pushfd
    pushad
    call _d3d9_\event\()_call_after
    popad
    popfd
    ret
.endm

D3D9_SCENE_STUBS begin_scene
D3D9_SCENE_STUBS end_scene

EXPORT_STUB d3d9_device_reset_before_event
.globl _d3d9_device_reset_before_event
_d3d9_device_reset_before_event:
    pushfd
    pushad
    push dword ptr [esp + game_stack]           // the device
    push dword ptr [esp + game_stack + 8]       // the presentation parameters (one word pushed since)
    call _d3d9_device_reset_call_before
    add esp, 8
    popad
    popfd
    ret

EXPORT_STUB d3d9_device_reset_after_event
.globl _d3d9_device_reset_after_event
_d3d9_device_reset_after_event:
    pushfd
    pushad
    call _d3d9_device_reset_call_after
    popad
    popfd
    ret
