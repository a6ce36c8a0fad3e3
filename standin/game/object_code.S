// The game's state: its object and player tables and the other state tables, object creation,
// deletion and damage, units entering and leaving vehicles, and the camera.
.intel_syntax noprefix
#include "game_asm.inc"

.data
.balign 4
.globl _game_object_table
    game_table _game_object_table, "object", _game_object_elements
.globl _game_player_table
    game_table _game_player_table, "players", _game_player_elements
    game_table antenna_table, "antenna", 0
    game_table flag_table, "flag", 0
    game_table light_table, "light", 0
.globl _game_object_table_pointer
_game_object_table_pointer:     .long _game_object_table
.globl _game_player_table_pointer
_game_player_table_pointer:     .long _game_player_table
antenna_table_pointer:          .long antenna_table
flag_table_pointer:             .long flag_table
light_table_pointer:            .long light_table
// The local player: its handle at +4.
.globl _game_local_player
_game_local_player:             .long 0, 0xFFFFFFFF
.globl _game_local_player_pointer
_game_local_player_pointer:     .long _game_local_player
// The handle that the last object lookup was given.
.globl _game_object_lookup_handle
_game_object_lookup_handle:     .long 0xFFFFFFFF
// The camera: its data (position at 0, orientation at 32 and 44, field of view at 56) and the
// camera directors (0x60 bytes each, the camera type at 0x56).
.globl _game_camera_data
_game_camera_data:              .space 0x60
.globl _game_camera_directors
_game_camera_directors:         .space 0x60 * 4
// The tables' elements and the objects' memory are the C++ side's (objects.cpp).

.text
// ---------------------------------------------------------------------------------------------
// Game tables.
// ---------------------------------------------------------------------------------------------
// The object of a handle: cdecl (handle) -> EAX = the object's address, or 0.
.globl _game_object_get
_game_object_get:
    mov eax, dword ptr [esp + 4]
    mov dword ptr [_game_object_lookup_handle], eax
    signature_location object_table_address, 2
    mov edx, dword ptr [_game_object_table_pointer]  // 8B 15: the address of the table's pointer
    movzx ecx, ax                       // 0F B7 C8
    cmp cx, word ptr [edx + 0x2E]       // 66 3B 4A 2E
    jae 1f
    shr eax, 16
    lea ecx, [ecx + ecx * 2]
    mov edx, dword ptr [edx + 0x34]
    lea edx, [edx + ecx * 4]
    cmp ax, word ptr [edx]              // the element's id
    jne 1f
    mov eax, dword ptr [edx + 8]
    ret
1:
    xor eax, eax
    ret

// The player of a handle: cdecl (handle) -> EAX = the player, or 0.
.globl _game_player_get
_game_player_get:
    signature_location player_table_address, 1
    mov eax, dword ptr [_game_player_table_pointer]  // A1
    mov ecx, dword ptr [esp + 4]        // 8B 4C 24 04
    movzx edx, cx                       // 0F B7 D1
    cmp dx, word ptr [eax + 0x2E]       // 66 3B 50 2E
    jae 1f
    shl edx, 9                          // 512 bytes a player
    add edx, dword ptr [eax + 0x34]
    shr ecx, 16
    cmp cx, word ptr [edx]
    jne 1f
    {load} mov eax, edx
    ret
1:
    xor eax, eax
    ret

// The local player's handle.
.globl _game_local_player_handle
_game_local_player_handle:
    signature_location player_handle_address, 2
    mov ecx, dword ptr [_game_local_player_pointer]  // 8B 0D
    mov eax, dword ptr [ecx + 4]        // 8B 41 04
    ret

// The bounds of the antenna, flag and light tables: EAX = the sum of their element bounds.
.globl _game_state_table_bounds
_game_state_table_bounds:
    push esi
    push edi
    signature_location antenna_table_address, 2
    mov esi, dword ptr [antenna_table_pointer]       // 8B 35
    movzx eax, word ptr [esi + 0x2E]    // 0F B7 46 2E
    signature_location flag_table_address, 2
    mov edi, dword ptr [flag_table_pointer]          // 8B 3D
    movzx ecx, word ptr [edi + 0x2E]    // 0F B7 4F 2E
    add eax, ecx
    signature_location light_table_address, 2
    mov esi, dword ptr [light_table_pointer]         // 8B 35
    movzx ecx, word ptr [esi + 0x2E]    // 0F B7 4E 2E
    add eax, ecx
    pop edi
    pop esi
    ret

// ---------------------------------------------------------------------------------------------
// Objects: creation, deletion and damage. Their work is done by the C++ side (objects.cpp).
// ---------------------------------------------------------------------------------------------
// The creation query: EAX = the creation record (1024 bytes); stack: the tag handle, the parent
// object's handle (the caller removes them). Fills the record for an object of that tag.
.globl _game_create_object_query
_game_create_object_query:
    push ebx                            // 53
    push esi                            // 56
    mov ebx, dword ptr [esp + 0xC]      // 8B 5C 24 0C: the tag
    signature_location create_object_query_function     // 6 bytes in
    {load} mov esi, eax                 // 8B F0
    mov dword ptr [esi], ebx            // 89 1E
    mov ecx, dword ptr [esp + 0x10]     // 8B 4C 24 10
    mov dword ptr [esi + 0xC], ecx      // 89 4E 0C: the parent
    mov dword ptr [esi + 0x8], -1       // C7 46 08 FF FF FF FF
    push ecx
    push ebx
    push esi
    call _standin_create_object_query
    add esp, 12
    pop esi
    pop ebx
    ret

// The creation: stack: the creation record, the network flag (the caller removes them). EAX = the
// new object's handle, or 0xFFFFFFFF when none was made.
.globl _game_create_object
_game_create_object:
    push ebp                            // 55
    {load} mov ebp, esp                 // 8B EC
    sub esp, 0x10                       // 83 EC 10
    push ebx                            // 53
    push esi                            // 56
    push edi                            // 57
    mov esi, dword ptr [ebp + 8]        // 8B 75 08: the record
    mov edi, dword ptr [ebp + 0xC]      // 8B 7D 0C: the network flag
    {load} xor eax, eax                 // 33 C0
    mov dword ptr [ebp - 4], -1         // C7 45 FC FF FF FF FF
    signature_location create_object_function           // 24 bytes in
    mov ebx, dword ptr [esi]            // 8B 1E: the tag
    cmp ebx, -1                         // 83 FB FF
    je 1f
    mov eax, dword ptr [_game_object_table_pointer]
    movzx ecx, word ptr [eax + 0x2E]
    mov dword ptr [ebp - 8], ecx        // the bound before the creation
1:
    push edi
    push esi
    call _standin_create_object
    add esp, 8
    mov dword ptr [ebp - 4], eax
    pop edi
    pop esi
    pop ebx
    {load} mov esp, ebp
    pop ebp
    ret

// The deletion: stack: the object's handle or index (the caller removes it).
.globl _game_delete_object
_game_delete_object:
    push esi                            // 56
    mov esi, dword ptr [esp + 8]        // 8B 74 24 08
    mov eax, dword ptr [_game_object_table_pointer]  // A1
    signature_location delete_object_function           // 10 bytes in
    movzx ecx, si                       // 0F B7 CE
    cmp cx, word ptr [eax + 0x2E]       // 66 3B 48 2E
    jae 1f
    lea ecx, [ecx + ecx * 2]
    mov edx, dword ptr [eax + 0x34]
1:
    push esi
    call _standin_delete_object
    add esp, 4
    pop esi
    ret

// The game's code that deals damage: cdecl (the damage record, the damaged object's handle and four
// more words). It has the record in EAX, the object in ECX and the record's damage effect in EDX when
// it calls the damage routine, and goes on with them after the call, which keeps them.
game_entry game_deal_damage, 6
game_deal_damage:
    mov eax, dword ptr [esp + 4]        // the record
    mov ecx, dword ptr [esp + 8]        // the object
    mov edx, dword ptr [eax]            // the damage effect
    carry_registers
    .rept 4
    push dword ptr [esp + 0x24]         // the four words after the object, the last first
    .endr
    push ecx
    push eax
    call _game_apply_damage
    add esp, 24
    check_carried_registers apply_damage_function
    ret

// The damage routine: stack: the damage record, the damaged object's handle and four more words
// (the caller removes all six). Reserves 0x94 bytes with its first instruction. Gives its callers
// EAX as the record, which they have there, and ECX and EDX as they were.
.globl _game_apply_damage
_game_apply_damage:
    signature_location apply_damage_function
    sub esp, 0x94                       // 81 EC 94 00 00 00
    push ebx                            // 53
    push ebp                            // 55
    push esi                            // 56
    push edi                            // 57
    mov eax, dword ptr [esp + 0xA8]     // 8B 84 24 A8 00 00 00: the damage record
    mov ebp, dword ptr [esp + 0xAC]     // 8B AC 24 AC 00 00 00: the object
    push eax
    push ecx
    push edx
    .rept 4
    push dword ptr [esp + 0xC8]         // the four words after the object, the last first
    .endr
    push ebp
    push eax
    call _standin_apply_damage
    add esp, 24
    pop edx
    pop ecx
    pop eax
    pop edi
    pop esi
    pop ebp
    pop ebx
    add esp, 0x94
    ret

// ---------------------------------------------------------------------------------------------
// Units and vehicles.
// ---------------------------------------------------------------------------------------------
// A unit enters a vehicle: stack: the unit's handle, the vehicle's handle, the seat's label (the
// caller removes them).
.globl _game_unit_enter_vehicle
_game_unit_enter_vehicle:
    signature_location unit_enter_vehicle_function
    push ebx                            // 53
    push esi                            // 56
    mov ebx, dword ptr [esp + 0xC]      // 8B 5C 24 0C: the unit
    mov esi, dword ptr [esp + 0x10]     // 8B 74 24 10: the vehicle
    push esi
    call _game_object_get
    add esp, 4
    push dword ptr [esp + 0x14]         // the label
    push esi
    push ebx
    call _standin_unit_enter_vehicle
    add esp, 12
    pop esi
    pop ebx
    ret

// A unit leaves its vehicle: EAX = the unit's handle.
.globl _game_unit_exit_vehicle
_game_unit_exit_vehicle:
    signature_location unit_exit_vehicle_function
    push esi                            // 56
    push eax                            // 50
    call _game_object_get               // E8
    add esp, 4                          // 83 C4 04
    test eax, eax                       // 85 C0
    jz 1f
    mov dword ptr [eax + 0x11C], -1     // C7 80 1C 01 00 00: no longer in a vehicle
1:
    push dword ptr [_game_object_lookup_handle]
    call _standin_unit_exit_vehicle
    add esp, 4
    pop esi
    ret

// ---------------------------------------------------------------------------------------------
// The camera.
// ---------------------------------------------------------------------------------------------
// Raises the camera: cdecl (height, a float).
.globl _game_camera_raise
_game_camera_raise:
    signature_location camera_coord, 2
    fld dword ptr [_game_camera_data + 8]   // D9 05: the position's z, 8 bytes into the camera data
    fadd dword ptr [esp + 4]                // D8 44 24 04
    fstp dword ptr [_game_camera_data + 8]  // D9 1D
    ret

// The camera type of a camera director: cdecl (director index) -> AX.
.globl _game_camera_type
_game_camera_type:
    mov ecx, dword ptr [esp + 4]
    imul ecx, ecx, 0x60
    signature_location camera_type, 2
    add ecx, offset _game_camera_directors  // 81 C1: the address of the first director
    mov ax, word ptr [ecx + 0x56]           // 66 8B 41 56
    ret
