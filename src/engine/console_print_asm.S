// void console_print_asm(const ColorARGB *color, const char *text), cdecl.
// Calls the game's console print with EAX = color and the stack holding "%s" and text; the stub
// removes those 8 bytes. Flags and all general registers are preserved. When the "console_out"
// signature is absent the stub returns without calling.
.intel_syntax noprefix
#include "game_call.inc"

GAME_TARGET_CACHE console_out_target, "console_out"

.data
percent_s: .asciz "%s"

.text
EXPORT_STUB console_print_asm
.globl _console_print_asm
_console_print_asm:
    pushfd
    pushad                              // 36 bytes saved: the arguments start at [esp + 40]
    LOAD_GAME_TARGET console_out_target
    test eax, eax
    jz 1f
    mov ecx, eax
    push dword ptr [esp + 44]           // text
    push offset percent_s
    mov eax, dword ptr [esp + 48]       // color
    call ecx
    add esp, 8
1:
    popad
    popfd
    ret
