// The game's maps: its list of known maps, the loaded map's header, the map loading routine and its
// reads of map file data. The checks of a map file and the list's filling are its C++ side (maps.cpp).
.intel_syntax noprefix
#include "game_asm.inc"

.set tag_data, 0x40440000
.set tag_data_model_data_file_offset, tag_data + 0x14
.set tag_data_model_data_size, tag_data + 0x20

.data
map_path_format:                .asciz "maps\\%s.map"
.balign 4
// The map list: the address of its first entry and the entry count; an entry begins with the address
// of the map's name. Filled from the maps folder at start.
.globl _game_map_list
_game_map_list:                 .long 0, 0
.globl _game_map_list_entry_size
_game_map_list_entry_size:      .long 16        // by edition: 16 custom, 12 retail, 8 demo
.globl _game_map_file
_game_map_file:                 .long -1        // the loaded map's file, kept open for its later reads
.globl _game_map_file_opening
_game_map_file_opening:         .long -1        // the file of the map being loaded
.globl _game_map_overlapped
_game_map_overlapped:           .space 20       // Internal, InternalHigh, Offset, OffsetHigh, hEvent
.globl _game_map_read_size
_game_map_read_size:            .long 0         // the byte count of the map data read under way
.globl _game_map_tag_data_offset
_game_map_tag_data_offset:      .long 0         // where the map being loaded keeps its tag data
.globl _game_map_tag_data_size
_game_map_tag_data_size:        .long 0
.globl _game_map_loading_name
_game_map_loading_name:         .long 0         // the name of the map being loaded
.globl _game_map_loaded
_game_map_loaded:               .byte 0
.globl _game_map_name
_game_map_name:                 .space 32

.bss
.balign 4
.globl _game_map_header
_game_map_header:               .space 2048     // the loaded map's header
game_map_path:                  .space 260
.balign 4
.globl _game_model_data
_game_model_data:               .space 4

.text
// ---------------------------------------------------------------------------------------------
// The map list's lookup: cdecl (name) -> EAX = the map's index in the list, or -1.
// ---------------------------------------------------------------------------------------------
.globl _game_map_list_find
_game_map_list_find:
    push ebx                            // 53
    push esi                            // 56
    push edi                            // 57
    mov edi, dword ptr [esp + 0x10]     // 8B 7C 24 10
    {load} xor ebx, ebx                 // 33 DB
    signature_location map_index, 1
    mov eax, dword ptr [_game_map_list] // A1: the address of the map list
    cmp dword ptr [_game_map_list + 4], ebx     // 39 1D
    jbe 3f
    {load} mov esi, eax
1:
    push dword ptr [esi]
    push edi
    call __stricmp
    add esp, 8
    test eax, eax
    jz 2f
    add esi, dword ptr [_game_map_list_entry_size]
    inc ebx
    cmp ebx, dword ptr [_game_map_list + 4]
    jb 1b
3:
    or eax, -1
    jmp 4f
2:
    {load} mov eax, ebx
4:
    pop edi
    pop esi
    pop ebx
    ret

// ---------------------------------------------------------------------------------------------
// The map loading routine: EAX = the map's name; no stack arguments; AL = 1 when the map loaded.
// The name may be a path such as "levels\ui\ui" (the user interface's map), whose file is named after
// its last part. Opens maps\<file name>.map, reads its header and checks it, reads its tag data to the
// tag data address and, on the client, allocates the model data buffer and reads the model data into
// it. A map that the checks refuse leaves the loaded map as it was.
// ---------------------------------------------------------------------------------------------
.globl _game_load_map
_game_load_map:
    signature_location load_map_function
    sub esp, 0x10                       // 83 EC 10
    push ebx                            // 53
    push esi                            // 56
    push edi                            // 57
    mov dword ptr [esp + 0xC], eax      // the name, kept
    push eax
    push offset map_path_format
    push 259
    push offset game_map_path
    call _standin_format_map_path       // EAX = the map's file name: its name after the last '\'
    add esp, 16
    mov byte ptr [game_map_path + 259], 0
    mov dword ptr [esp + 0xC], eax      // the map is known by its file name from here on
    {load} mov esi, eax
    mov dword ptr [_game_map_loading_name], esi
    // The two builds keep the map's path and name in different stack slots here.
#ifdef STANDIN_CLIENT
    push esi                            // slot 4: the name
    push 3                              // OPEN_EXISTING
    push 1                              // FILE_SHARE_READ
    push 0x80000000                     // GENERIC_READ
    push offset game_map_path           // slot 0: the path
#else
    push 3
    push 1
    push 0x80000000
    push offset game_map_path           // slot 1: the path
    push esi                            // slot 0: the name
#endif
    signature_location map_load_path
    call _standin_map_load_begin        // E8: the map file load event hooks this 5-byte instruction
game_load_map_open:
    call game_map_file_open
    add esp, 20                         // 83 C4 14
    mov dword ptr [_game_map_file_opening], eax     // A3
    cmp eax, -1                         // 83 F8 FF
    je .Lload_map_no_file
    {load} mov edi, eax                 // the map file
    // The header.
    mov esi, offset _game_map_overlapped    // ESI = the read's overlapped record
    mov dword ptr [esi + 8], 0          // at the start of the file
    mov ebx, 0x800                      // EBX = the byte count
    push offset _game_map_header        // slot 2: the buffer
    push edi                            // slot 1: the file
    push 0                              // slot 0: the kind of data (the header)
    signature_location read_map_file_data_call_1
    call _game_read_map_file_data       // E8
    add esp, 12                         // 83 C4 0C
    test al, al                         // 84 C0
    jz .Lload_map_check_header          // 74: EAX = 0, the header is not whole
    signature_location map_header, 2
    cmp dword ptr [_game_map_header], 0x68656164            // 81 3D .. "head": the map header
    jne .Lload_map_marks_checked
    cmp dword ptr [_game_map_header + 0x7FC], 0x666F6F74    // 81 3D .. "foot"
.Lload_map_marks_checked:
    setz al
    movzx eax, al
    inc eax                             // 1: the marks are wrong for the common layout, 2: right
.Lload_map_check_header:
    push eax
    call _standin_map_accept_header     // refuses a bad map, or makes it the loaded map's file
    add esp, 4
    test al, al
    jz .Lload_map_refused
    // The tag data, to its fixed address.
    push dword ptr [_game_map_tag_data_size]
    push dword ptr [_game_map_tag_data_offset]
    push tag_data
    call game_read_map_data
    add esp, 12
    test al, al
    jz .Lload_map_failed
#ifdef STANDIN_CLIENT
    signature_location tag_data_read_done
    jmp32 .Lload_map_model_data         // E9: the tag data is in place
#else
    jmp .Lload_map_done_reading
#endif
.Lload_map_failed:
    {load} xor al, al                   // 32 C0
    mov byte ptr [_game_map_loaded], 0  // C6 05 .. 00
    call _standin_map_load_failed       // the half-loaded map is forgotten
    jmp .Lload_map_refused
.Lload_map_no_file:
    call _standin_map_file_missing
.Lload_map_refused:
    xor al, al
    jmp .Lload_map_return
#ifdef STANDIN_CLIENT
.Lload_map_model_data:
    call _standin_map_free_model_data
    push 4                              // PAGE_READWRITE
    push 0x1000                         // MEM_COMMIT
    push dword ptr ds:[tag_data_model_data_size]    // FF 35 20 00 44 40: [esp+4] at the call
    push 0
    signature_location model_data_buffer_alloc
    call dword ptr ["__imp__VirtualAlloc@16"]       // FF 15: through the import table
    operand_location model_data_buffer, 1
    mov dword ptr [_game_model_data], eax           // A3
    test eax, eax                       // 85 C0
    jz .Lload_map_failed                // 74
    // One read of exactly the model data size, at its offset in the file.
    push dword ptr ds:[tag_data_model_data_size]
    push dword ptr ds:[tag_data_model_data_file_offset]
    push eax
    call game_read_map_data
    add esp, 12
    test al, al
    jz .Lload_map_failed
#endif
.Lload_map_done_reading:
    signature_location on_map_load
    mov byte ptr [_game_map_loaded], 1  // C6 05 .. 01
    mov eax, dword ptr [esp + 0xC]      // 8B 44 24 0C: the name
    push 32                             // 6A 20
    mov esi, offset _game_map_name
    call _game_copy_text
    add esp, 4
    call _standin_map_load_done
    mov al, 1
.Lload_map_return:
    pop edi
    pop esi
    pop ebx
    add esp, 0x10
    ret

// Another mod's patch of the map file opening (--premod map_load_path): 14 bytes in lies the
// instruction that its jump replaced, with the game's stack as it was at the site.
mod_note premod_map_load_path_before, "premod map_load_path: a map file"
mod_code
.globl premod_map_load_path_patch
premod_map_load_path_patch:
    call premod_map_load_path_before
    mod_padding premod_map_load_path_patch, 14
    call _standin_map_load_begin        // 14 bytes in
    jmp game_load_map_open
.text

// Opens a map file for reading; EAX = the file handle, or -1 (INVALID_HANDLE_VALUE).
#ifdef STANDIN_CLIENT
// cdecl (path, access, share, creation, name)
game_map_file_open:
    push 0                              // no template
    push 0x80                           // FILE_ATTRIBUTE_NORMAL
    push dword ptr [esp + 0x18]         // creation
    push 0                              // no security attributes
    push dword ptr [esp + 0x1C]         // share
    push dword ptr [esp + 0x1C]         // access
    push dword ptr [esp + 0x1C]         // path
    call dword ptr ["__imp__CreateFileA@28"]
    ret
#else
// cdecl (name, path, access, share, creation)
game_map_file_open:
    push 0
    push 0x80
    push dword ptr [esp + 0x1C]         // creation
    push 0
    push dword ptr [esp + 0x20]         // share
    push dword ptr [esp + 0x20]         // access
    push dword ptr [esp + 0x20]         // path
    call dword ptr ["__imp__CreateFileA@28"]
    ret
#endif

// ---------------------------------------------------------------------------------------------
// A read of the loaded map's data: cdecl (buffer, file offset, byte count) -> AL = 1 when all the
// bytes were read. The tag data, the model data and, later, sounds and bitmaps come this way.
// ---------------------------------------------------------------------------------------------
game_entry game_read_map_data, 3
game_read_map_data:
    push ebx
    push esi
    push edi
    mov edi, dword ptr [_game_map_file]
    mov esi, offset _game_map_overlapped    // ESI = the read's overlapped record
    mov eax, dword ptr [esp + 0x14]
    mov dword ptr [esi + 8], eax        // its file position
    mov eax, dword ptr [esp + 0x18]
    mov dword ptr [_game_map_read_size], eax
    push dword ptr [esp + 0x10]         // slot 2: the buffer
    signature_location read_map_file_data_call_2, 9
    mov ebx, dword ptr [_game_map_read_size]    // 8B 1D: EBX = the byte count
    push edi                            // 57: slot 1
    push 1                              // 6A 01: slot 0 (map data)
    call _game_read_map_file_data       // E8
    add esp, 12                         // 83 C4 0C
    test al, al                         // 84 C0
    pop edi
    pop esi
    pop ebx
    ret

// ---------------------------------------------------------------------------------------------
// The map data read: stack: the kind of data, the file, the buffer (the caller removes them);
// EBX = the byte count, ESI = the read's overlapped record (its Offset is the file position).
// AL = 1 when all the bytes were read (EAX = 0 otherwise).
// ---------------------------------------------------------------------------------------------
.globl _game_read_map_file_data
_game_read_map_file_data:
    signature_location read_map_file_data
    push ebp                            // 55
    {load} mov ebp, esp                 // 8B EC
    push ecx                            // 51: the bytes read
    lea eax, [ebp - 4]                  // 8D 45 FC
    push esi                            // 56
    push eax                            // 50
    push ebx                            // 53
    push dword ptr [ebp + 0x10]         // FF 75 10: the buffer
    push dword ptr [ebp + 0xC]          // FF 75 0C: the file
    call dword ptr ["__imp__ReadFile@20"]   // FF 15
    push eax
    call _standin_map_read_wait         // as long as the game's setting makes a read take
    pop eax
    test eax, eax
    jz 1f
    cmp dword ptr [ebp - 4], ebx
    jne 1f
    mov eax, 1
    jmp 2f
1:
    xor eax, eax
2:
    {load} mov esp, ebp
    pop ebp
    ret

#ifndef STANDIN_CLIENT
// ---------------------------------------------------------------------------------------------
// The dedicated server's game on a map: cdecl (map name) -> AL = 1 when the map loaded.
// ---------------------------------------------------------------------------------------------
game_entry game_start_server_game, 1
game_start_server_game:
    mov eax, dword ptr [esp + 4]
    call _game_load_map
    movzx eax, al
    ret
#endif
