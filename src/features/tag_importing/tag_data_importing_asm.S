// The hook stub of the game's allocation of its model data buffer, entered from a cave that saved the
// flags and all general registers: the game's stack at the hooked instruction (the call of the
// allocation, its size the second word) begins 0x28 bytes above the stub's stack pointer at entry.
.intel_syntax noprefix
#include "engine/game_call.inc"

.set game_stack, 0x28

.text
EXPORT_STUB on_model_data_buffer_alloc_asm
.globl _on_model_data_buffer_alloc_asm
_on_model_data_buffer_alloc_asm:
    lea eax, [esp + game_stack + 4]     // the size word
    push eax
    call _on_model_data_buffer_alloc
    add esp, 4
    ret
