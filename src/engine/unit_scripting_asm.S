// The game's unit scripting functions that seat a unit in a vehicle and take it out. Both stubs are
// cdecl and keep the caller's EBX, ESI, EDI and EBP; a stub whose signature is absent returns without
// calling.
.intel_syntax noprefix
#include "game_call.inc"

GAME_TARGET_CACHE unit_enter_vehicle_target, "unit_enter_vehicle_function"
GAME_TARGET_CACHE unit_exit_vehicle_target, "unit_exit_vehicle_function"

.text
// void unit_scripting_enter_vehicle_asm(std::uint32_t unit, std::uint32_t vehicle, const char *label):
// the stack holds the unit's handle, the vehicle's handle and the seat's zero-terminated label.
EXPORT_STUB unit_scripting_enter_vehicle_asm
.globl _unit_scripting_enter_vehicle_asm
_unit_scripting_enter_vehicle_asm:
    SAVE_CALLER_REGISTERS               // the arguments start at [esp + 20]
    LOAD_GAME_TARGET unit_enter_vehicle_target
    test eax, eax
    jz 1f
    mov ecx, eax
    push dword ptr [esp + 28]           // the label
    push dword ptr [esp + 28]           // the vehicle
    push dword ptr [esp + 28]           // the unit
    call ecx
    add esp, 12
1:
    RESTORE_CALLER_REGISTERS
    ret

// void unit_scripting_exit_vehicle_asm(std::uint32_t unit): EAX = the unit's handle.
EXPORT_STUB unit_scripting_exit_vehicle_asm
.globl _unit_scripting_exit_vehicle_asm
_unit_scripting_exit_vehicle_asm:
    SAVE_CALLER_REGISTERS
    LOAD_GAME_TARGET unit_exit_vehicle_target
    test eax, eax
    jz 1f
    mov ecx, eax
    mov eax, dword ptr [esp + 20]
    call ecx
1:
    RESTORE_CALLER_REGISTERS
    ret
