// void display_text(const void *text, uint32_t left_top, uint32_t right_bottom, const void *routine),
// cdecl. Calls one of the game's text routines with ECX = the address of the rectangle (top, left,
// bottom, right: 16 bits each, which the two words give in that order in memory), EAX = 0 and the
// stack arguments 0, 0, text, which the caller removes. Every general register is kept.
.intel_syntax noprefix
#include "engine/game_call.inc"

.text
EXPORT_STUB display_text
.globl _display_text
_display_text:
    pushad                              // 32 bytes: the arguments start at [esp + 36]
    sub esp, 8                          // the rectangle
    mov eax, dword ptr [esp + 48]       // left_top: top, then left
    mov dword ptr [esp], eax
    mov eax, dword ptr [esp + 52]       // right_bottom: bottom, then right
    mov dword ptr [esp + 4], eax
    mov edx, dword ptr [esp + 44]       // the text
    mov ebx, dword ptr [esp + 56]       // the routine
    mov ecx, esp
    push edx
    push 0
    push 0
    xor eax, eax
    call ebx
    add esp, 20
    popad
    ret
