// The sound playback event's replacement of the game's queueing function, entered by the game's own
// calls with the permutation in EDI and three stack arguments, which the caller removes.
.intel_syntax noprefix
#include "engine/game_call.inc"

.set saved, 36                          // the flags and the general registers
.set saved_edi, 0                       // the entry's EDI among them
.set first_argument, saved + 4          // above the return into the caller
.set last_argument, saved + 12

.text
EXPORT_STUB sound_playback_event
.globl _sound_playback_event
_sound_playback_event:
    pushfd
    pushad
    push edi
    call _dispatch_sound_playback_event_before
    add esp, 4
    test al, al
    jnz 2f                              // cancelled: nothing is queued, no "after"
    popad                               // the game's function gets the registers of the entry
    popfd
    pushfd
    pushad
    mov eax, dword ptr [esp + first_argument]
    .rept 3
    push dword ptr [esp + last_argument]    // the three arguments again, in their order
    .endr
    call dword ptr [_sound_playback_function]
    add esp, 12
    push dword ptr [esp + saved_edi]
    call _dispatch_sound_playback_event_after
    add esp, 4
2:
    popad                               // the caller gets every register and the flags of its call
    popfd
    ret
