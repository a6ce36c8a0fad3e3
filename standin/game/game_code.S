// The stand-in game's code: the shapes that the framework finds by signature and patches.
// Linked first, so that it opens the executable's first code section.
.intel_syntax noprefix

// ---------------------------------------------------------------------------------------------
// Data of the game
// ---------------------------------------------------------------------------------------------
.data
.balign 4
.globl _game_console_enabled
_game_console_enabled:          .byte 1
.balign 4
.globl _game_time_globals
_game_time_globals:             .space 0x40         // tick count at +0xC
.globl _game_time_globals_pointer
_game_time_globals_pointer:     .long _game_time_globals
unknown_command_format:         .asciz "Requested function \"%s\" does not exist."
.balign 4
unknown_command_color:          .float 1.0, 1.0, 0.25, 0.25     // alpha, red, green, blue

.text
// ---------------------------------------------------------------------------------------------
// console_out: the game's console print.
// EAX = address of a ColorARGB; stack: format, arguments (caller removes them).
// ---------------------------------------------------------------------------------------------
.globl _game_console_out
_game_console_out:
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
// The tick: the main loop calls the tick routine through a 5-byte call.
// ---------------------------------------------------------------------------------------------
.globl _game_main_loop_tick
_game_main_loop_tick:
    push ebx
    push esi
    call game_tick                      // E8 xxxxxxxx: the call that the tick event hooks
    pop esi
    pop ebx
    ret

game_tick:
    mov eax, dword ptr [_game_time_globals_pointer]
    mov ecx, dword ptr [eax + 0xC]
    inc ecx
    mov dword ptr [eax + 0xC], ecx
    push ecx
    call _standin_record_tick
    add esp, 4
    ret

// ---------------------------------------------------------------------------------------------
// The console interpreter: bool game_execute_console_command(const char *line), cdecl.
// Runs the game's own commands; names it does not know get the game's message.
// ---------------------------------------------------------------------------------------------
.globl _game_execute_console_command
_game_execute_console_command:
    push esi
    mov esi, dword ptr [esp + 8]
    push esi
    call _standin_run_builtin_command   // 1 when the line named a command of the game
    add esp, 4
    test eax, eax
    jnz 1f
    push esi
    push offset unknown_command_format
    mov eax, offset unknown_command_color
    call _game_console_out              // E8 xxxxxxxx: the unknown-command message print
    add esp, 8
    xor eax, eax
1:
    pop esi
    ret
