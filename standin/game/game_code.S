// The stand-in game's code: the shapes that the framework finds by signature and patches.
// The game's assembly files are linked first, so that they open the executable's first code section.
// This file holds the game's core: its console print, the main loop's tick and frame, its build text,
// its folder and the screen resolution.
.intel_syntax noprefix
#include "game_asm.inc"

// premod_around_routine SITE, ROUTINE, RESUME, "what": another mod's patch premod_SITE_patch of the game's
// call of ROUTINE at SITE: its note before the routine, the routine called as the site called it, and
// 0x17 bytes in its note after it; then back to RESUME, behind the site.
.macro premod_around_routine site, routine, resume, what
mod_note premod_\site\()_before, "premod \site: before \what"
mod_note premod_\site\()_after, "premod \site: after \what"
mod_code
.globl premod_\site\()_patch
premod_\site\()_patch:
    call premod_\site\()_before
    call \routine
    mod_padding premod_\site\()_patch, 0x17
    call premod_\site\()_after       // 0x17 bytes in
    jmp \resume
.text
.endm

// ---------------------------------------------------------------------------------------------
// Data of the game
// ---------------------------------------------------------------------------------------------
.data
.balign 4
.globl _game_console_enabled
_game_console_enabled:          .byte 1
.balign 4
.globl _game_time_globals
_game_time_globals:             .space 0x40     // +0xC tick count, +0x10 ticks of this update (16 bits),
                                                // +0x14 game time in milliseconds
.globl _game_time_globals_pointer
_game_time_globals_pointer:     .long _game_time_globals
game_time_running:              .short 1        // 1 while the game time runs
.balign 4
game_frame_count:               .long 0
game_frame_time:                .long 0
.globl _game_build_text
_game_build_text:               .asciz "halom"  // the edition's build text; the stand-in may replace it
                                .space 26       // 32 bytes in all
game_network_version:           .space 32
.globl _game_halo_path
_game_halo_path:                .space 260      // the game's folder
.balign 4
.globl _game_resolution
_game_resolution:               .short 480, 640 // height, width

.text
// ---------------------------------------------------------------------------------------------
// console_out: the game's console print.
// EAX = address of a ColorARGB; stack: format, arguments (caller removes them).
// ---------------------------------------------------------------------------------------------
.globl _game_console_out
_game_console_out:
    signature_location console_out
    sub esp, 0x10                       // 83 EC 10
    push edi                            // 57
    {load} mov edi, eax                 // 8B F8
    mov al, byte ptr [_game_console_enabled]   // A0 xx xx xx xx
    test al, al                         // 84 C0
    mov dword ptr [esp + 4], 0x3F800000 // C7 44 24 04 00 00 80 3F
    jz 1f
    lea eax, [esp + 0x1C]               // the arguments after the format
    push eax
    push dword ptr [esp + 0x1C]         // the format
    push edi                            // the colour
    call _standin_console_vprint
    add esp, 12
1:
    pop edi
    add esp, 0x10
    ret

// ---------------------------------------------------------------------------------------------
// The main loop's tick: calls the tick routine through a 5-byte call, then reads the time globals.
// ---------------------------------------------------------------------------------------------
game_entry game_main_loop_tick, 0
game_main_loop_tick:
    push ebx
    push esi
    signature_location on_tick
    call game_tick                      // E8 xxxxxxxx: the call that the tick event hooks
game_main_loop_tick_resume:             // where another mod's patch of the call returns
    mov eax, dword ptr [_game_time_globals_pointer]     // A1
    mov edx, dword ptr [eax + 0x14]     // 8B 50 14: the game time
    mov ecx, dword ptr [eax + 0xC]      // 8B 48 0C: the tick count
    add edx, 33                         // a tick is 1/30 s
    mov dword ptr [eax + 0x14], edx
    pop esi
    pop ebx
    ret

// The tick routine: advances the tick count while the game time runs.
game_tick:
    push ebx
    mov ebx, 1                          // ticks of this update
    signature_location tick_counter, 1
    mov eax, dword ptr [_game_time_globals_pointer]     // A1: the address of the tick data
    mov word ptr [eax + 0x10], bx       // 66 89 58 10
    mov cx, word ptr [game_time_running]                // 66 8B 0D
    cmp cx, 1                           // 66 83 F9 01
    jne 1f
    mov ecx, dword ptr [eax + 0xC]
    inc ecx
    mov dword ptr [eax + 0xC], ecx
    push ecx
    call _standin_record_tick
    add esp, 4
1:
    pop ebx
    ret

// Another mod's patch of the tick call (--premod on_tick), entered by its jump at the site: the mod's
// work around the game's tick routine. 0x17 bytes in lies its work after the tick.
premod_around_routine on_tick, game_tick, game_main_loop_tick_resume, "the game's tick"

// ---------------------------------------------------------------------------------------------
// The main loop's frame: calls the frame routine with two stack arguments (the frame time in
// milliseconds and the frame kind) through a 5-byte call.
// ---------------------------------------------------------------------------------------------
game_entry game_main_loop_frame, 1
game_main_loop_frame:                  // cdecl (frame time)
    push esi
    mov esi, dword ptr [esp + 8]
    push 0                              // an ordinary frame
    push esi
    signature_location on_frame
    call game_frame                     // E8: the call that the frame event hooks
game_main_loop_frame_resume:            // where another mod's patch of the call returns
    add esp, 8                          // 83 C4 08
    add dword ptr [game_frame_time], esi    // 01 35
    pop esi
    ret

// The frame routine: counts the frame, then the client draws it. The frame event's "after" hook lies
// 0x17 bytes in.
game_frame:                             // cdecl (frame time, frame kind)
    push ebx                            // 53
    push esi                            // 56
    push edi                            // 57
    mov esi, dword ptr [esp + 0x10]     // 8B 74 24 10: the frame time
    mov ebx, dword ptr [esp + 0x14]     // 8B 5C 24 14: the frame kind
    mov edi, dword ptr [game_frame_count]   // 8B 3D
    lea edi, [edi + 1]                  // 8D 7F 01
    {load} mov eax, esi                 // 8B C6
    cdq                                 // 99
    hook_location on_frame_routine      // 0x17 bytes in
    mov dword ptr [game_frame_count], edi   // 89 3D
    push esi
    push edi
    call _standin_record_frame
    add esp, 8
#ifdef STANDIN_CLIENT
    call _game_camera_update
    call _game_rasterizer_frame
#endif
    pop edi
    pop esi
    pop ebx
    ret

// Another mod's patch of the frame call (--premod on_frame), entered by its jump at the site with the
// frame's arguments on the stack: the mod's work around the game's frame routine. 0x17 bytes in lies
// its work after the frame.
premod_around_routine on_frame, game_frame, game_main_loop_frame_resume, "the game's frame"

// ---------------------------------------------------------------------------------------------
// The game's set-up, before it loads its libraries: its folder and the version it announces.
// ---------------------------------------------------------------------------------------------
.globl _game_set_up
_game_set_up:
    call game_set_up_halo_path
    call game_set_up_version
    ret

// The game's folder is the folder it was started in.
game_set_up_halo_path:
    signature_location halo_path, 1
    push offset _game_halo_path         // 68: the address of the game's folder text
    push 260                            // 68 04 01 00 00
    call dword ptr ["__imp__GetCurrentDirectoryA@8"]    // FF 15
    test eax, eax                       // 85 C0
    jnz 1f
    mov byte ptr [_game_halo_path], 0
1:
    ret

// The network version is the build text.
game_set_up_version:
    push ebp
    {load} mov ebp, esp
    sub esp, 0x30
    push esi
    push 0x20                           // the buffer's size
    signature_location engine_type, 4
    lea esi, [ebp - 0x30]               // 8D 75 D0
    mov eax, offset _game_build_text    // B8: the address of the game's build text
    call _game_copy_text                 // E8
    add esp, 4                          // 83
    push 0x20
    lea eax, [ebp - 0x30]
    mov esi, offset game_network_version
    call _game_copy_text
    add esp, 4
    pop esi
    {load} mov esp, ebp
    pop ebp
    ret

// Copies a text: EAX = source, ESI = destination; stack: the destination's size, at least 1 (caller
// removes it). The copy is cut to fit and always ends with a zero.
.globl _game_copy_text
_game_copy_text:
    push ebx
    push ecx
    mov ecx, dword ptr [esp + 0xC]
    dec ecx                             // room for the terminator
    xor edx, edx
1:
    cmp edx, ecx
    jae 2f
    mov bl, byte ptr [eax + edx]
    mov byte ptr [esi + edx], bl
    inc edx
    test bl, bl
    jnz 1b
    jmp 3f
2:
    mov byte ptr [esi + edx], 0
3:
    pop ecx
    pop ebx
    ret

// ---------------------------------------------------------------------------------------------
// The rasterizer's screen size, kept in the game's resolution record (height, then width).
// ---------------------------------------------------------------------------------------------
.globl _game_set_resolution
_game_set_resolution:                   // cdecl (width, height)
    movzx ecx, word ptr [esp + 8]       // the height
    mov eax, dword ptr [esp + 4]        // the width
    shl eax, 16
    signature_location resolution, 4
    lea eax, [eax + ecx]                // 8D 04 08
    mov dword ptr [_game_resolution], eax   // A3: the address of the resolution
    mov al, 1                           // B0 01
    ret
