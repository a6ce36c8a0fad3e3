// The map events' hook stubs, entered from caves that saved the flags and all general registers: the
// game's stack at the hooked instruction begins 0x28 bytes above the stub's stack pointer at entry,
// the cave's saved registers lie between (EDI at +4 up to EAX at +0x20), and every register still
// holds the game's value. The stubs change only what the caves restore.
.intel_syntax noprefix
#include "engine/game_call.inc"

.set game_stack, 0x28
.set saved_ebx, 0x14

.text
// The map load event, at the game's calls of its map loading routine: (the map's name = EAX).
EXPORT_STUB map_load_before_event
.globl _map_load_before_event
_map_load_before_event:
    push eax
    call _dispatch_map_load_event_before
    add esp, 4
    ret

EXPORT_STUB map_load_after_event
.globl _map_load_after_event
_map_load_after_event:
    call _dispatch_map_load_event_after
    ret

// The map file load event, shortly before the game opens a map file. The two builds keep the path
// and the name in different slots of the game's stack: the client the path at +0 and the name at
// +0x10, the dedicated server the name at +0 and the path at +4.
EXPORT_STUB map_file_load_client_hook_asm
.globl _map_file_load_client_hook_asm
_map_file_load_client_hook_asm:
    push dword ptr [esp + game_stack + 0x10]        // the name
    push dword ptr [esp + game_stack + 4]           // the path (one word pushed since)
    call _dispatch_map_file_load_event_before
    add esp, 8
    ret

EXPORT_STUB map_file_load_server_hook_asm
.globl _map_file_load_server_hook_asm
_map_file_load_server_hook_asm:
    push dword ptr [esp + game_stack]               // the name
    push dword ptr [esp + game_stack + 4 + 4]       // the path
    call _dispatch_map_file_load_event_before
    add esp, 8
    ret

// The map file data read event, at the game's two calls of its map data read: (the file = the stack
// word at +4, the buffer = the word at +8, the byte count = EBX, the overlapped record = ESI). The
// "before" dispatcher writes the byte count that its listeners leave into the cave's saved EBX,
// which the cave's restore puts into EBX for the game's read.
EXPORT_STUB map_file_data_read_event_before
.globl _map_file_data_read_event_before
_map_file_data_read_event_before:
    push esi
    lea eax, [esp + 4 + saved_ebx]
    push eax
    push dword ptr [esp + game_stack + 8 + 8]       // the buffer (two words pushed since)
    push dword ptr [esp + game_stack + 4 + 12]      // the file (three words pushed since)
    call _dispatch_map_file_data_read_event_before
    add esp, 16
    ret

EXPORT_STUB map_file_data_read_event_after
.globl _map_file_data_read_event_after
_map_file_data_read_event_after:
    push esi
    push ebx
    push dword ptr [esp + game_stack + 8 + 8]
    push dword ptr [esp + game_stack + 4 + 12]
    call _dispatch_map_file_data_read_event_after
    add esp, 16
    ret
