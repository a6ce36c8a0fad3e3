// The object damage event's override of the game's damage routine, entered by a jump once the
// routine's first instruction has reserved 0x94 bytes of stack. The routine takes six stack arguments
// (the caller removes them): the damage record's address, the damaged object's handle and four more.
.intel_syntax noprefix
#include "engine/game_call.inc"

.set reserved, 0x94                     // what the routine's first instruction reserves
.set saved, 36                          // the flags and the general registers
.set record, saved + 4                  // the routine's arguments, above the return into the caller
.set object, saved + 8
.set last_argument, saved + 24

.text
EXPORT_STUB object_damage_event
.globl _object_damage_event
_object_damage_event:
    add esp, reserved                   // the stack as at the routine's entry
    pushfd
    pushad
    push dword ptr [esp + record]
    lea eax, [esp + object + 4]
    push eax
    call _dispatch_object_damage_event_before
    add esp, 8
    test al, al
    jnz 2f                              // cancelled: the routine does not run, no "after"
    .rept 6
    push dword ptr [esp + last_argument]    // the six arguments again, in their order
    .endr
    call object_damage_routine
    add esp, 24
    push dword ptr [esp + record]
    lea eax, [esp + object + 4]
    push eax
    call _dispatch_object_damage_event_after
    add esp, 8
2:
    popad                               // the caller gets every register as it called the routine
    popfd
    ret

// The game's routine: its first instruction, then the rest of it through the override's way back.
object_damage_routine:
    sub esp, reserved
    jmp dword ptr [_object_damage_function_address]
