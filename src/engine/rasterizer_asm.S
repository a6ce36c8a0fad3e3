// The game-call stubs of the renderer: the game's bitmap loader and user interface renderer, called
// through the exported addresses that their accessors fill, and a preserving call of a game routine
// that takes nothing. Each is cdecl, the caller removing its arguments.
.intel_syntax noprefix
#include "game_call.inc"

.text
// void load_bitmap_asm(const void *bitmap_data, uint32_t flag_1, uint32_t flag_2)
// EAX = the bitmap data; stack: the two flags. EAX is restored.
EXPORT_STUB load_bitmap_asm
.globl _load_bitmap_asm
_load_bitmap_asm:
    push eax
    mov ecx, dword ptr [_load_bitmap_function_address]
    test ecx, ecx
    jz 1f
    push dword ptr [esp + 16]           // the second flag
    push dword ptr [esp + 16]           // the first flag
    mov eax, dword ptr [esp + 16]       // the bitmap data
    call ecx
    add esp, 8
1:
    pop eax
    ret

// uint32_t render_ui_asm(uint32_t value): EAX = the value; returns the game's EAX.
EXPORT_STUB render_ui_asm
.globl _render_ui_asm
_render_ui_asm:
    mov ecx, dword ptr [_render_ui_function_address]
    xor eax, eax
    test ecx, ecx
    jz 1f
    mov eax, dword ptr [esp + 4]
    call ecx
1:
    ret

// void call_game_routine_preserving(const void *routine): the flags and every general register are
// kept across a game routine that takes nothing.
.globl _call_game_routine_preserving
_call_game_routine_preserving:
    pushfd
    pushad
    mov eax, dword ptr [esp + 40]
    call eax
    popad
    popfd
    ret
