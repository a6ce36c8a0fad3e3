// The game's console: the line typed into it, its interpreter with the game's own commands, the
// game's command list with its help command and entry lookup, and tab completion.
.intel_syntax noprefix
#include "game_asm.inc"

// One entry of the game's command list (28 bytes): return type, name, the game's evaluation function
// (cdecl, the arguments' text), help text, parameter text, a game field.
.macro command_entry name, function, help, parameters
    .short 0, 0
    .long \name
    .long \function
    .long 0
    .long \help
    .long \parameters
    .short 0, 0
.endm

.data
.globl _game_console_input
_game_console_input:            .space 256      // the line being typed
.balign 2
game_console_cursor:            .short 0
game_console_history_index:     .short -1
game_console_completions:       .short 0        // candidates offered by the last Tab

string_format:                  .asciz "%s"
unknown_command_format:         .asciz "Requested function \"%s\" does not exist."
usage_format:                   .asciz "(%s %s)"
usage_without_parameters_format: .asciz "(%s)"

name_echo:                      .asciz "echo"
name_help:                      .asciz "help"
name_quit:                      .asciz "quit"
help_echo:                      .asciz "Prints a line in the console."
help_help:                      .asciz "Prints the help of a console command."
help_quit:                      .asciz "Quits the game."
parameters_echo:                .asciz "<text>"
parameters_help:                .asciz "[command]"

.balign 4
white:                          .float 1.0, 1.0, 1.0, 1.0       // alpha, red, green, blue
unknown_command_color:          .float 1.0, 1.0, 0.25, 0.25
completion_color:               .float 1.0, 0.7, 0.7, 0.7

entry_echo:     command_entry name_echo, game_console_command_echo, help_echo, parameters_echo
entry_help:     command_entry name_help, game_console_command_help, help_help, parameters_help
entry_quit:     command_entry name_quit, game_console_command_quit, help_quit, 0

// The game's command list: pointers to its entries. The help command, the entry lookup and tab
// completion read its address and count from operands of their instructions.
.balign 4
.globl _game_console_commands
_game_console_commands:         .long entry_echo, entry_help, entry_quit
.set command_count, 3

.text
// ---------------------------------------------------------------------------------------------
// The Enter key: runs the line in the console's input buffer, then empties the input.
// ---------------------------------------------------------------------------------------------
game_entry game_console_execute_input, 0
game_console_execute_input:
    push ebx
    push edi
    xor ebx, ebx
    push -1                             // typed on this machine
    signature_location execute_console_command_function_call, 5
    mov edi, offset _game_console_input // BF: the line's address, in EDI for the interpreter
    call _game_execute_console_command  // E8: where the console command event hooks
game_console_execute_input_resume:      // where another mod's patch of the call returns
    add esp, 4                          // 83 C4 04
    mov byte ptr [_game_console_input], bl          // 88 1D
    mov word ptr [game_console_cursor], bx          // 66 89 1D
    mov word ptr [game_console_history_index], -1   // 66 C7 05 .. FF FF
    pop edi
    pop ebx
    ret

// ---------------------------------------------------------------------------------------------
// The console interpreter: EDI = the line; stack: the machine it came from, -1 for this one (the
// caller removes it). Runs one of the game's commands; a name the game does not know gets the
// game's message. AL = 1 when a command ran.
// ---------------------------------------------------------------------------------------------
.globl _game_execute_console_command
_game_execute_console_command:
    signature_location execute_console_command_function
    sub esp, 0x48                       // 83 EC 48: the command's name at esp+4 (64 bytes)
    push esi                            // 56
    signature_location execute_console_command_zelk_loader_hook
    lea ecx, [esp + 8]                  // 8D 4C 24 08: the address of the name's buffer
    push ecx                            // 51
game_execute_console_command_zelk_resume:   // where the Zelk loader returns
    push edi                            // 57
    call game_console_read_name         // E8: EAX = the arguments after the name
    add esp, 8                          // 83 C4 08
    {load} mov esi, eax                 // 8B F0
    lea ecx, [esp + 8]                  // 8D 4C 24 08
    push ecx
    call game_console_find_function     // EAX = the entry, or 0
    add esp, 4
    test eax, eax
    jz 1f
    mov eax, dword ptr [eax + 8]        // its evaluation function
    test eax, eax
    jz 1f
    push esi
    call eax
    add esp, 4
    mov al, 1
    jmp 2f
1:
    push edi
    push offset unknown_command_format
    mov eax, offset unknown_command_color
    signature_location console_unknown_command_message_print_call
    call _game_console_out              // E8: the game's message for a command it does not know
    add esp, 8                          // 83 C4 08
    {load} xor al, al                   // 32 C0
2:
    pop esi                             // 5E
    add esp, 0x48                       // 83 C4 48
    ret                                 // C3

// Copies the first word of a line (up to 63 characters) and returns the arguments after it.
// cdecl (line, name buffer of 64 bytes) -> EAX = the text after the name and its blanks.
game_console_read_name:
    push esi
    push edi
    mov esi, dword ptr [esp + 0xC]
    mov edi, dword ptr [esp + 0x10]
    xor ecx, ecx
1:
    mov al, byte ptr [esi]
    test al, al
    jz 3f
    cmp al, ' '
    je 3f
    cmp ecx, 63
    jae 2f
    mov byte ptr [edi + ecx], al
    inc ecx
2:
    inc esi
    jmp 1b
3:
    mov byte ptr [edi + ecx], 0
4:
    cmp byte ptr [esi], ' '
    jne 5f
    inc esi
    jmp 4b
5:
    {load} mov eax, esi
    pop edi
    pop esi
    ret

// The interpreter's own lookup over the game's functions: cdecl (name) -> EAX = the entry, or 0.
game_console_find_function:
    push ebx
    xor ebx, ebx
1:
    cmp ebx, command_count
    jae 2f
    mov edx, dword ptr [ebx * 4 + _game_console_commands]   // 8B 14 9D
    push edx
    push dword ptr [edx + 4]
    push dword ptr [esp + 0x10]
    call __stricmp
    add esp, 8
    pop edx
    test eax, eax
    jz 3f
    inc ebx
    jmp 1b
2:
    xor edx, edx
3:
    {load} mov eax, edx
    pop ebx
    ret

// ---------------------------------------------------------------------------------------------
// The game's command entry lookup: cdecl (name) -> EAX = the index of the command in the game's
// command list, or -1. The list's address and count are operands of its instructions.
// ---------------------------------------------------------------------------------------------
game_find_console_command_entry:
    push esi
    push edi
    mov edi, dword ptr [esp + 0xC]
    xor esi, esi
1:
    signature_location find_console_command_entry_function_command_list_count, 3
    .byte 0x66, 0x81, 0xFE              // cmp si, count (16 bits)
    .short command_count
    jae 2f                              // 73
    signature_location find_console_command_entry_function_command_list_address, 3
    mov eax, dword ptr [esi * 4 + _game_console_commands]   // 8B 04 B5
    push dword ptr [eax + 4]            // FF 70 04
    push edi                            // 57
    call __stricmp                      // E8
    add esp, 8
    test eax, eax
    jz 3f
    inc esi
    jmp 1b
2:
    or esi, -1
3:
    {load} mov eax, esi
    pop edi
    pop esi
    ret

// ---------------------------------------------------------------------------------------------
// The game's own commands: cdecl (the arguments' text).
// ---------------------------------------------------------------------------------------------
game_console_command_echo:
    push dword ptr [esp + 4]
    push offset string_format
    mov eax, offset white
    call _game_console_out
    add esp, 8
    ret

game_console_command_quit:
    call _standin_request_quit
    ret

// help [command]: the usage and the help text of a command, found through the entry lookup; with no
// argument, the help of help itself.
game_console_command_help:
    sub esp, 0x40                       // the command's name
    push esi
    push ebx
    {load} mov ebx, esp
    add ebx, 8                          // the name's buffer
    push ebx
    push dword ptr [esp + 0x50]         // the arguments
    call game_console_read_name
    add esp, 8
    cmp byte ptr [ebx], 0
    jne 1f
    mov ebx, offset name_help
1:
    push ebx
    call game_find_console_command_entry
    add esp, 4
    test eax, eax
    js 4f
    {load} mov esi, eax
    signature_location help_command_function_command_list_address_1, 3
    mov ecx, dword ptr [esi * 4 + _game_console_commands]   // 8B 0C B5: first use of the list
    mov edx, dword ptr [ecx + 20]       // the parameter text
    test edx, edx
    jz 2f
    push edx
    push dword ptr [ecx + 4]
    push offset usage_format
    mov eax, offset white
    call _game_console_out
    add esp, 12
    jmp 3f
2:
    push dword ptr [ecx + 4]
    push offset usage_without_parameters_format
    mov eax, offset white
    call _game_console_out
    add esp, 8
3:
    signature_location help_command_function_command_list_address_2, 3
    mov edx, dword ptr [esi * 4 + _game_console_commands]   // 8B 14 B5: second use of the list
    push dword ptr [edx + 16]           // FF 72 10: the help text
    push offset string_format
    mov eax, offset white
    call _game_console_out
    add esp, 8
    jmp 5f
4:
    push ebx
    push offset unknown_command_format
    mov eax, offset unknown_command_color
    call _game_console_out
    add esp, 8
5:
    pop ebx
    pop esi
    add esp, 0x40
    ret

// ---------------------------------------------------------------------------------------------
// The Tab key: offers the commands whose names begin with the typed text.
// ---------------------------------------------------------------------------------------------
game_entry game_console_complete_input, 0
game_console_complete_input:
    signature_location console_tab_completion_function_call
    call game_console_tab_completion    // E8: the call that tab completion hooks
game_console_complete_input_resume:     // where another mod's patch of the call returns
    mov word ptr [game_console_completions], ax     // 66 A3
    test ax, ax                         // 66 85 C0
    setne al                            // 0F 95 C0: whether any command was offered
    ret                                 // C3

// Prints the name of every command that begins with the typed text; EAX = how many there were.
// The list's address and count are the operands of its first two instructions.
game_console_tab_completion:
    push ebx
    push esi
    push edi
    push ebp
    signature_location command_list_address_custom_edition, 1
    mov esi, offset _game_console_commands  // BE: the list's address
    mov ebx, command_count                  // BB: its count (32 bits, 5 bytes after the address)
    {load} xor ebp, ebp                     // 33 ED
    mov edi, offset _game_console_input     // BF
    push edi
    call _strlen
    add esp, 4
    push eax                            // the typed length, at [esp]
1:
    test ebx, ebx
    jz 3f
    mov eax, dword ptr [esi]
    push dword ptr [esp]
    push edi
    push dword ptr [eax + 4]
    call __strnicmp
    add esp, 12
    test eax, eax
    jnz 2f
    inc ebp
    mov eax, dword ptr [esi]
    push dword ptr [eax + 4]
    push offset string_format
    mov eax, offset completion_color
    call _game_console_out
    add esp, 8
2:
    add esi, 4
    dec ebx
    jmp 1b
3:
    add esp, 4
    {load} mov eax, ebp
    pop ebp
    pop edi
    pop esi
    pop ebx
    ret

// ---------------------------------------------------------------------------------------------
// Patches of other mods and of the server extension Zelk
// ---------------------------------------------------------------------------------------------
// Another mod's patch of the interpreter's call (--premod execute_console_command_function_call),
// entered by its jump at the site with EDI = the line; 9 bytes in lies its call of the interpreter.
mod_note premod_console_command_before, "premod execute_console_command_function_call: a line"
mod_code
.globl premod_console_command_patch
premod_console_command_patch:
    call premod_console_command_before
    mod_padding premod_console_command_patch, 9
    call _game_execute_console_command  // the interpreter, as the site called it
    jmp game_console_execute_input_resume
.text

// Another mod's patch of the tab completion's call (--premod console_tab_completion_function_call);
// 9 bytes in lies its call of the tab completion.
mod_note premod_tab_completion_before, "premod console_tab_completion_function_call: a completion"
mod_code
.globl premod_tab_completion_patch
premod_tab_completion_patch:
    call premod_tab_completion_before
    mod_padding premod_tab_completion_patch, 9
    call game_console_tab_completion    // the tab completion, as the site called it
    jmp game_console_complete_input_resume
.text

// The server extension Zelk's console loader (--zelk-loader), entered by its jump at the loader hook
// site with EDI = the line: records the line, then runs the game's two instructions that the jump
// replaced and goes back to the game behind them.
mod_code
.globl zelk_console_loader
zelk_console_loader:
    pushfd
    pushad
    push edi
    call _standin_record_zelk_loader
    add esp, 4
    popad
    popfd
    lea ecx, [esp + 8]
    push ecx
    jmp game_execute_console_command_zelk_resume
.text
