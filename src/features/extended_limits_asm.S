// The stubs that enlarge the frame of the game's region permutation reader by 0x40 bytes of locals.
// The frame set-up and its release are overridden (entered by a jump); the two reads of the function's
// first stack parameter are replaced by calls of their stubs, which read it 0x40 bytes further up and 4
// more for the return address of the cave's call. Every other register and flag is left as the game's
// own instructions would leave it.
.intel_syntax noprefix
#include "engine/game_call.inc"

.set more_locals, 0x40

.text
// In place of the first instruction: the extra locals, then the game's own frame set-up.
EXPORT_STUB reserve_read_region_permutations_local_vars_size_asm
.globl _reserve_read_region_permutations_local_vars_size_asm
_reserve_read_region_permutations_local_vars_size_asm:
    sub esp, more_locals
    jmp dword ptr [_reserve_read_region_permutations_local_vars_size_return]

// In place of pop edi; pop ebx; add esp, 0x4C; ret: the whole frame released, returning to the caller.
EXPORT_STUB free_read_region_permutations_local_vars_size_asm
.globl _free_read_region_permutations_local_vars_size_asm
_free_read_region_permutations_local_vars_size_asm:
    pop edi
    pop ebx
    add esp, 0x4C + more_locals
    ret

// mov ecx, [esp + 0x58]; lea eax, [eax + eax * 2]
EXPORT_STUB read_region_permutations_param_1_read_1_asm
.globl _read_region_permutations_param_1_read_1_asm
_read_region_permutations_param_1_read_1_asm:
    mov ecx, dword ptr [esp + 0x58 + more_locals + 4]
    lea eax, [eax + eax * 2]
    ret

// mov ecx, [esp + 0x60]; inc eax
EXPORT_STUB read_region_permutations_param_1_read_2_asm
.globl _read_region_permutations_param_1_read_2_asm
_read_region_permutations_param_1_read_2_asm:
    mov ecx, dword ptr [esp + 0x60 + more_locals + 4]
    inc eax
    ret
