// A small game routine and three copies of the game's call of it, cdecl (int) -> int: one called bare,
// one whose call is hooked, as the game's calls of its tick and frame routines are, and one hooked with
// functions that do nothing.
.intel_syntax noprefix

.text
game_routine:
    mov eax, dword ptr [esp + 8]        // the caller's argument
    lea eax, [eax + eax * 2 + 1]
    ret

.macro GAME_CALL name
.globl _\name
_\name:
    call game_routine                   // E8: the call that the hook displaces
    ret
.endm

GAME_CALL game_function_bare
GAME_CALL game_function_hooked
GAME_CALL game_function_hooked_empty
