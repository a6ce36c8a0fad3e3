// The network events' hook stubs.
.intel_syntax noprefix
#include "engine/game_call.inc"

.text
// The server connect event, at the game client's call of its connect function, from a cave that saved
// the flags and every register (so ECX, changed here, is the game's again behind it): (the address
// record = EBX, the password record = ECX).
EXPORT_STUB server_connect_event_before
.globl _server_connect_event_before
_server_connect_event_before:
    lea ecx, [ecx + 2]                  // the password's text
    push ecx
    lea ecx, [ebx + 0x12]               // the port
    push ecx
    push ebx                            // the address
    call _dispatch_server_connect_event_before
    add esp, 12
    ret

EXPORT_STUB server_connect_event_after
.globl _server_connect_event_after
_server_connect_event_after:
    call _dispatch_server_connect_event_after
    ret

// The chat message event, in place of the game's call of its chat message decoder (entered by a jump,
// with the game's registers and stack as they are at that call; EAX = the header argument). The stub
// decodes the message itself into the game's record, raises "before" and "after" when the decoder
// succeeded, and goes on through the override's trampoline with every register and the flags as they
// were, but AL: the decoder's success, or 0 for a message that a listener cancelled, which the game
// then leaves unhandled as one it could not decode.
.set saved_flags_and_registers, 36
.set saved_eax, 32

// CHAT_MESSAGE_OVERRIDE side, record: the stub of a side whose record lies `record` bytes above the
// game's stack top.
.macro CHAT_MESSAGE_OVERRIDE side, record
EXPORT_STUB network_game_\side\()_decode_hud_message_call_override
.globl _network_game_\side\()_decode_hud_message_call_override
_network_game_\side\()_decode_hud_message_call_override:
    pushad
    pushfd
    lea ebx, [esp + saved_flags_and_registers + \record]   // the game's record
    push eax                            // the header argument
    push ebx
    call _network_game_decode_message_asm
    add esp, 8
    mov byte ptr [esp + saved_eax], al  // what the game finds in AL
    test al, al
    jz 1f                               // not decoded: no event
    push ebx
    call _dispatch_network_game_chat_message_event_before
    add esp, 4
    test al, al
    jnz 2f
    push ebx
    call _dispatch_network_game_chat_message_event_after
    add esp, 4
    jmp 1f
2:
    mov byte ptr [esp + saved_eax], 0   // cancelled: a message the game does not handle
1:
    popfd
    popad
    jmp dword ptr [_network_game_decode_hud_message_call_override_return]
.endm

CHAT_MESSAGE_OVERRIDE client, 12
CHAT_MESSAGE_OVERRIDE server, 28
