// How the game enters code that may reach the framework. The game's code is built for a stack of 4-byte
// alignment, as the real game's is: the framework's hooks, caves and overrides, its exported functions
// and what it hands out are entered with the stack pointer at any multiple of 4. The game's C++ side
// enters its routines through their entries (game_entry of game_asm.inc), and every other call of the
// framework's code (the framework's library as it is loaded, the sibling mod's calls of its native
// module) goes through standin_enter_rotated as well, so that each of them meets the four alignments in
// turn (entries.hpp).
.intel_syntax noprefix
#include "game_asm.inc"

.section .entries, "xr"
// standin_enter_rotated: cdecl (turn, function, arguments, word count) -> what the function returns in
// EAX, EDX and ST0. Calls the function (cdecl or stdcall) with a copy of the word count words at
// arguments on the stack, the stack pointer at the call 0, 4, 8 or 12 bytes past a multiple of 16: the
// turn's next (a 32-bit count of the turn's calls, 4 a call, kept by the caller), and adds the call to
// the count of the alignment that the stack pointer really has there (standin_entry_alignments, by
// alignment). The registers that cdecl keeps are kept; the stack is back where it was, whatever the
// function removed.
.globl _standin_enter_rotated
_standin_enter_rotated:
    push ebp
    {load} mov ebp, esp
    push esi
    push edi
    mov edx, dword ptr [ebp + 8]        // the turn
    mov eax, 4
    lock xadd dword ptr [edx], eax
    and eax, 12                         // this call's alignment
    mov ecx, dword ptr [ebp + 20]       // the word count
    lea edx, [ecx * 4]
    {load} mov esi, esp
    sub esi, edx
    sub esi, eax
    and esi, -16
    add esi, eax                        // below the room for the words, that far past a multiple of 16
    {load} mov esp, esi
    {load} mov edi, esi
    mov esi, dword ptr [ebp + 16]       // the arguments
    rep movsd
    {load} mov eax, esp
    and eax, 15                         // the alignment it has: the count's offset in the table
    lock inc dword ptr [_standin_entry_alignments + eax]
    call dword ptr [ebp + 12]
    lea esp, [ebp - 8]
    pop edi
    pop esi
    pop ebp
    ret
