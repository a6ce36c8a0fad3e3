// The console command event's hook stubs, called from the hook's cave with the flags and all
// general registers saved: EDI is still the game's EDI, the address of the line that the game hands
// to its command interpreter.
.intel_syntax noprefix
#include "engine/game_call.inc"

.text
// bool console_command_event_before(): AL = whether the line was cancelled.
EXPORT_STUB console_command_event_before
.globl _console_command_event_before
_console_command_event_before:
    push edi
    call _dispatch_console_command_event_before
    add esp, 4
    movzx eax, al
    ret

// void console_command_event_after()
EXPORT_STUB console_command_event_after
.globl _console_command_event_after
_console_command_event_after:
    push edi
    call _dispatch_console_command_event_after
    add esp, 4
    ret
