// The override of the server extension Zelk's console loader hook. The game's code at the site is
// "lea ecx, [esp + 8]; push ecx" (8D 4C 24 08 51), which the extension's 5-byte jump replaced; the
// override's trampoline holds that jump, relocated, and then the jump back to the game after the
// five bytes. Every general register, the flags and the stack are kept as the game left them.
.intel_syntax noprefix
#include "engine/game_call.inc"

.text
EXPORT_STUB unknown_command_zelk_hook_override
.globl _unknown_command_zelk_hook_override
_unknown_command_zelk_hook_override:
    pushfd
    cmp byte ptr [_restore_unknown_command_message_print], 0
    jne 1f
    popfd
    jmp dword ptr [_unknown_command_zelk_hook_override_return]     // into the extension's loader
1:
    // The line ran a command of the framework's registry: the game's own two instructions, then
    // back to the game behind them, past the extension's loader.
    popfd
    lea ecx, [esp + 8]
    push ecx
    push eax
    mov eax, dword ptr [_unknown_command_zelk_hook_override_return]
    lea eax, [eax + 5]                  // the trampoline's jump back, after the relocated jump
    xchg eax, dword ptr [esp]
    ret
