// The game's tag data: the lookup of a tag by path and class, and the model's region permutation read.
.intel_syntax noprefix
#include "game_asm.inc"

.set tag_data, 0x40440000               // the tag data header, at the same address in every edition
.set tag_data_tag_array, tag_data
.set tag_data_tag_count, tag_data + 0xC

.text
// ---------------------------------------------------------------------------------------------
// The tag lookup: EDI = class code (EBX holds it too); stack: the tag's path (the caller removes
// it). EAX = the tag's handle, or 0xFFFFFFFF.
// ---------------------------------------------------------------------------------------------
.globl _game_get_tag_handle
_game_get_tag_handle:
    signature_location get_tag_handle
    push ebp                                            // 55
    push esi                                            // 56
    mov ebp, dword ptr ds:[tag_data_tag_array]          // 8B 2D 00 00 44 40
    mov esi, dword ptr ds:[tag_data_tag_count]          // 8B 35 0C 00 44 40
1:
    test esi, esi
    jz 3f
    cmp dword ptr [ebp], edi            // the primary class
    jne 2f
    push dword ptr [esp + 0xC]          // the path
    push dword ptr [ebp + 0x10]         // the tag's path
    call __stricmp
    add esp, 8
    test eax, eax
    jz 4f
2:
    add ebp, 0x20
    dec esi
    jmp 1b
3:
    or eax, -1
    jmp 5f
4:
    mov eax, dword ptr [ebp + 0xC]      // the tag's handle
5:
    pop esi
    pop ebp
    ret

// The tag lookup as C++ calls it: cdecl (class code, path) -> EAX = the tag's handle, or 0xFFFFFFFF.
.globl _game_find_tag_handle
_game_find_tag_handle:
    push ebx
    push edi
    mov edi, dword ptr [esp + 0xC]
    {load} mov ebx, edi
    push dword ptr [esp + 0x10]
    call _game_get_tag_handle
    add esp, 4
    pop edi
    pop ebx
    ret

// ---------------------------------------------------------------------------------------------
// The model's region permutation read: EAX = region index (16 bits); stack: the model's region
// block (12-byte regions of flags, permutation count and permutations); the caller removes it.
// AL = 1 when the region has permutations. Keeps 0x4C bytes of locals. It notes the region and the
// count that it read and its stack pointer once its frame is set up (_game_region_permutation_read).
// ---------------------------------------------------------------------------------------------
.data
.balign 4
.globl _game_region_permutation_read
_game_region_permutation_read:
    .long 0                             // the region read
    .long 0                             // its permutation count
    .long 0                             // the stack pointer with the frame set up
.text
.globl _game_read_region_permutation
_game_read_region_permutation:
    signature_location read_region_permutation_function_reserve_local_vars_space
    sub esp, 0x4C                       // 83 EC 4C
    push ebx                            // 53
    and eax, 0xFFFF                     // 25 FF FF 00 00
    push edi                            // 57
    signature_location read_region_permutation_function_param_1_read_1
    mov ecx, dword ptr [esp + 0x58]     // 8B 4C 24 58: the region block
    lea eax, [eax + eax * 2]            // 8D 04 40
    lea edi, [ecx + eax * 4]            // 8D 3C 81: the region
    push ebp
    push esi
    signature_location read_region_permutation_function_param_1_read_2
    mov ecx, dword ptr [esp + 0x60]     // 8B 4C 24 60: the region block again
    inc eax                             // 40
    mov esi, dword ptr [ecx + eax * 4]  // 8B 34 81: its permutation count
    mov dword ptr [_game_region_permutation_read], edi
    mov dword ptr [_game_region_permutation_read + 4], esi
    mov dword ptr [_game_region_permutation_read + 8], esp
    mov dword ptr [esp + 0x14], edi     // the region, kept
    test esi, esi
    setnz byte ptr [esp + 0x13]         // the result
    signature_location read_region_permutation_function_free_local_vars_space, 6
    mov al, byte ptr [esp + 0x13]       // 8A 44 24 13
    pop esi                             // 5E
    pop ebp                             // 5D
    pop edi                             // 5F
    pop ebx                             // 5B
    add esp, 0x4C                       // 83 C4 4C
    ret                                 // C3

// The read as C++ calls it: cdecl (region block, region index) -> EAX = the reader's AL; the size of
// the reader's locals into _game_region_permutation_locals: the distance from the stack pointer at its
// call to its stack pointer with the frame set up, less its return address and four saved registers.
game_entry game_read_region_permutations, 2
game_read_region_permutations:
    mov eax, dword ptr [esp + 8]
    push dword ptr [esp + 4]
    call _game_read_region_permutation
    lea ecx, [esp - 4 - 16]             // the stack pointer at the call, less the return address and the saved registers
    sub ecx, dword ptr [_game_region_permutation_read + 8]
    mov dword ptr [_game_region_permutation_locals], ecx
    add esp, 4
    movzx eax, al
    ret

.data
.balign 4
.globl _game_region_permutation_locals
_game_region_permutation_locals:
    .long 0
.text
