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
