// The game's object functions, called with the registers and stack that each expects. Every stub is
// cdecl and keeps the caller's EBX, ESI, EDI and EBP (the game's functions are free to change them);
// a stub whose signature is absent returns without calling.
.intel_syntax noprefix
#include "game_call.inc"

GAME_TARGET_CACHE create_object_query_target, "create_object_query_function"
GAME_TARGET_CACHE create_object_target, "create_object_function"
GAME_TARGET_CACHE delete_object_target, "delete_object_function"
GAME_TARGET_CACHE apply_damage_target, "apply_damage_function"

.text
// void create_object_query_asm(std::uint32_t tag, std::uint32_t parent, std::byte *record): the game's
// creation query at its location - 6, with EAX = the creation record and the stack holding the tag
// handle and the parent's handle.
EXPORT_STUB create_object_query_asm
.globl _create_object_query_asm
_create_object_query_asm:
    SAVE_CALLER_REGISTERS               // the arguments start at [esp + 20]
    LOAD_GAME_TARGET create_object_query_target
    test eax, eax
    jz 1f
    lea ecx, [eax - 6]
    mov eax, dword ptr [esp + 28]       // the record
    push dword ptr [esp + 24]           // the parent
    push dword ptr [esp + 24]           // the tag
    call ecx
    add esp, 8
1:
    RESTORE_CALLER_REGISTERS
    ret

// std::uint32_t create_object_asm(std::byte *record, std::uint32_t network_flag): the game's creation
// at its location - 24, the stack holding the record and the network flag; EAX = the new object's
// handle (0xFFFFFFFF when the signature is absent).
EXPORT_STUB create_object_asm
.globl _create_object_asm
_create_object_asm:
    SAVE_CALLER_REGISTERS
    LOAD_GAME_TARGET create_object_target
    test eax, eax
    jz 1f
    lea ecx, [eax - 24]
    push dword ptr [esp + 24]           // the network flag
    push dword ptr [esp + 24]           // the record
    call ecx
    add esp, 8
    jmp 2f
1:
    mov eax, -1
2:
    RESTORE_CALLER_REGISTERS
    ret

// void delete_object_asm(std::uint32_t handle_or_index): the game's deletion at its location - 10.
EXPORT_STUB delete_object_asm
.globl _delete_object_asm
_delete_object_asm:
    SAVE_CALLER_REGISTERS
    LOAD_GAME_TARGET delete_object_target
    test eax, eax
    jz 1f
    lea ecx, [eax - 10]
    push dword ptr [esp + 20]
    call ecx
    add esp, 4
1:
    RESTORE_CALLER_REGISTERS
    ret

// void apply_damage_asm(std::byte *damage_record, std::uint32_t object): the game's damage function at
// its location, the stack holding the record, the object's handle, three words of 0xFFFFFFFF and 0.
// The flags and all general registers are kept.
EXPORT_STUB apply_damage_asm
.globl _apply_damage_asm
_apply_damage_asm:
    pushfd
    pushad                              // the arguments start at [esp + 40]
    LOAD_GAME_TARGET apply_damage_target
    test eax, eax
    jz 1f
    mov ecx, eax
    push 0
    push -1
    push -1
    push -1
    push dword ptr [esp + 60]           // the object
    push dword ptr [esp + 60]           // the damage record
    call ecx
    add esp, 24
1:
    popad
    popfd
    ret
