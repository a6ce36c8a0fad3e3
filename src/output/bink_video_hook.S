// void play_bik_video_hook(): called from a cave that saves nothing, so the game's stack pointer at
// the resolution site lies 4 bytes above this routine's own (its return address in between); the
// game's width and height are the stack slots 4 and 8 bytes above it. Flags are not preserved.
.intel_syntax noprefix
#include "engine/game_call.inc"

.text
EXPORT_STUB play_bik_video_hook
.globl _play_bik_video_hook
_play_bik_video_hook:
    cmp byte ptr [_override_bik_video_res], 0
    je 1f
    push eax                            // the game's stack pointer is now esp + 8
    mov eax, dword ptr [_bik_video_width]
    mov dword ptr [esp + 12], eax
    mov eax, dword ptr [_bik_video_height]
    mov dword ptr [esp + 16], eax
    pop eax
    mov byte ptr [_override_bik_video_res], 0
1:
    ret
