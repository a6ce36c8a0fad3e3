// The game's network game: its state (server type, game type, the network game objects and the
// server information), the encoding, decoding and sending of messages, and the handling of received
// messages: chat messages on the client and on the dedicated server, rcon messages.
.intel_syntax noprefix
#include "game_asm.inc"

.set encode_buffer_size, 0x7FF8
.set message_type_chat, 15
.set message_type_rcon, 0x38

.data
.balign 4
// The server type: 0 none, 1 dedicated, 2 local.
.globl _game_network_server_type
#ifdef STANDIN_SERVER
_game_network_server_type:      .short 1
#else
_game_network_server_type:      .short 0
#endif
.balign 4
// The game type (16 bits) and, 4 bytes further, whether it is a team game.
.globl _game_network_game_type
_game_network_game_type:        .short 2, 0
                                .byte 0
.balign 4
// The network game data: the server object (while this process hosts), the client object (while
// it is connected to a server).
.globl _game_network_game_data
_game_network_game_data:        .long 0, 0
// The server information: sixteen player slots of 32 bytes at 0x1EC, each with the index of its
// player at 0x1F (0xFF: empty).
.macro server_info label
.globl \label
\label:
    .space 0x1EC
    .rept 16
    .space 0x1F
    .byte 0xFF
    .endr
.endm
    server_info _game_server_info_host
    server_info _game_server_info_client
rcon_format:                    .asciz "%s"
.balign 4
rcon_color:                     .float 1.0, 0.9, 0.9, 0.9

.text
// ---------------------------------------------------------------------------------------------
// State.
// ---------------------------------------------------------------------------------------------
// Whether this process is a dedicated server: AL.
.globl _game_network_is_dedicated
_game_network_is_dedicated:
    signature_location server_type
    cmp word ptr [_game_network_server_type], 1     // 66 83 3D .. 01: the server type's address 3 bytes in
    jne 1f                              // 75
    mov al, 1                           // B0 01
    ret
1:
    {load} xor al, al
    ret

// Whether the current game is a team game of the given type: cdecl (type) -> AL.
.globl _game_network_game_is_team_type
_game_network_game_is_team_type:
    signature_location current_gametype
    mov ax, word ptr [_game_network_game_type]      // 66 A1: the game type's address 2 bytes in
    mov cl, byte ptr [_game_network_game_type + 4]  // 8A 0D: the team flag
    cmp ax, word ptr [esp + 4]          // 66 3B 44 24 04
    jne 1f
    {load} mov al, cl                   // 8A C1
    ret
1:
    {load} xor al, al
    ret

// The server information of this process (hosting or joined): EAX, or null.
.globl _game_network_server_info
_game_network_server_info:
    movzx eax, word ptr [_game_network_server_type]
    cmp eax, 2
    je 1f
    cmp eax, 1
    je 2f
    xor eax, eax
    ret
1:
    signature_location server_info_host, 1
    mov eax, offset _game_server_info_host + 8      // B8: 8 bytes into the host's information
    sub eax, 8                          // 83 E8 08
    ret
2:
    signature_location server_info_client, 1
    mov ecx, offset _game_server_info_client + 8    // B9: 8 bytes into the joined server's information
    lea eax, [ecx - 8]                  // 8D 41 F8
    ret

// The player slot of a server information: cdecl (information, slot) -> EAX = its address.
.globl _game_network_server_player
_game_network_server_player:
    mov eax, dword ptr [esp + 8]
    mov ecx, dword ptr [esp + 4]
    shl eax, 5                          // C1 E0 05: 32 bytes a slot
    signature_location server_info_player_list_offset, 1
    add eax, 0x1EC                      // 05 EC 01 00 00: the offset of the player slots
    {load} add eax, ecx                 // 03 C1
    ret

// ---------------------------------------------------------------------------------------------
// Messages.
// ---------------------------------------------------------------------------------------------
// The encoder: EAX = the output buffer, EDX = its size (0x7FF8); stack: a, the message type, b,
// the address of a word holding the message's address, c, d, e (the caller removes them).
// EAX = the encoded size, 0 when nothing was encoded.
.globl _game_network_encode_message
_game_network_encode_message:
    signature_location network_game_encode_message_function
    push esi                            // 56
    {load} mov esi, eax                 // 8B F0
    cmp edx, 2                          // 83 FA 02
    jb 1f
    mov ecx, dword ptr [esp + 0xC]      // 8B 4C 24 0C: the type
    mov word ptr [esi], cx              // 66 89 0E: the type comes first
    push dword ptr [esp + 0x14]         // the word that holds the message's address
    push ecx
    push edx
    push esi
    call _standin_network_encode
    add esp, 16
    pop esi
    ret
1:
    xor eax, eax
    pop esi
    ret

// The decoder: ECX = the decoded record, EAX = the header argument (the address of a word that
// holds the message header's address). AL = 1 when the message was decoded.
.globl _game_network_decode_message
_game_network_decode_message:
    signature_location network_game_decode_message_function
    push edi                            // 57
    {load} mov edi, ecx                 // 8B F9
    test eax, eax                       // 85 C0
    jz 1f
    mov dword ptr [edi + 8], 0          // C7 47 08 00 00 00 00: no text yet
    push eax
    push edi
    call _standin_network_decode
    add esp, 8
    pop edi
    ret
1:
    {load} xor al, al
    pop edi
    ret

// Sending to every machine: ECX = the server object, EAX = the size; stack: flag 1, the data,
// flags 2 to 4, a final int (the caller removes them).
.globl _game_network_server_send_to_all
_game_network_server_send_to_all:
    signature_location network_game_server_send_message_to_all_machines_function
    push ebx                            // 53
    {load} mov ebx, ecx                 // 8B D9
    test ebx, ebx                       // 85 DB
    jz 1f
    cmp eax, encode_buffer_size         // 3D F8 7F 00 00
    ja 1f
    push dword ptr [esp + 0x1C]         // the final int
    push dword ptr [esp + 0x1C]         // flag 4
    push dword ptr [esp + 0x1C]         // flag 3
    push dword ptr [esp + 0x1C]         // flag 2
    push dword ptr [esp + 0x18]         // flag 1
    push eax                            // the size
    push dword ptr [esp + 0x24]         // the data
    push -1                             // every machine
    push ebx
    call _standin_network_send
    add esp, 36
1:
    pop ebx
    ret

// Sending to one machine: ESI = the server object, EAX = the machine; stack: flag 1, the data, the
// size, flags 2 to 4, a final int (the caller removes them).
.globl _game_network_server_send_to_machine
_game_network_server_send_to_machine:
    signature_location network_game_server_send_message_to_machine_function
    push edi                            // 57
    test esi, esi                       // 85 F6
    jz 1f
    cmp eax, 16                         // 83 F8 10
    jae 2f
    mov edi, dword ptr [esp + 0x10]     // 8B 7C 24 10: the size
2:
    push dword ptr [esp + 0x20]         // the final int
    push dword ptr [esp + 0x20]         // flag 4
    push dword ptr [esp + 0x20]         // flag 3
    push dword ptr [esp + 0x20]         // flag 2
    push dword ptr [esp + 0x18]         // flag 1
    push dword ptr [esp + 0x24]         // the size
    push dword ptr [esp + 0x24]         // the data
    push eax                            // the machine (the game refuses 16 and more)
    push esi
    call _standin_network_send
    add esp, 36
1:
    pop edi
    ret

// The client's chat: EAX = the chat type, EDX = ESI = the text; stack: the local player's slot, the
// text (the caller removes them).
.globl _game_network_client_send_chat
_game_network_client_send_chat:
    signature_location network_game_client_send_chat_message_function
    push ebx                            // 53
    {load} mov ebx, eax                 // 8B D8
    cmp dword ptr [_game_network_game_data + 4], 0  // 83 3D .. 00: connected?
    je 1f
    movzx eax, byte ptr [esp + 8]       // the slot
1:
    push esi
    push eax
    push ebx
    call _standin_network_client_chat   // not sent unless connected
    add esp, 12
    pop ebx
    ret

// The client's send: stack: the connection, 1 (the caller removes them). EAX = the room left in the
// connection's stream (0: none).
.globl _game_network_client_send
_game_network_client_send:
    signature_location network_game_client_send_message_function
    mov eax, dword ptr [esp + 4]        // 8B 44 24 04: the connection
    test eax, eax                       // 85 C0
    jz 1f
    mov eax, dword ptr [eax + 0x10]     // 8B 40 10: its stream's room
1:
    ret

// A write into a stream: EAX = the stream, ECX = the source; stack: a byte count or flag words.
.globl _game_network_stream_write
_game_network_stream_write:
    signature_location network_game_client_unknown_function_1
    push esi                            // 56
    push edi                            // 57
    {load} mov edi, eax                 // 8B F8
    {load} mov esi, ecx                 // 8B F1
    mov ecx, dword ptr [esp + 0xC]      // 8B 4C 24 0C: the byte count
    add dword ptr [edi + 0x18], ecx     // 01 4F 18: the bytes written
    push ecx
    push esi
    push edi
    call _standin_network_stream_write
    add esp, 12
    pop edi
    pop esi
    ret

// Whether this process hosts or joins a network game: EAX = 1 hosting, 2 joined, 0 neither.
.globl _game_network_state
_game_network_state:
    signature_location network_game_data_pointer, 1
    mov eax, dword ptr [_game_network_game_data]    // A1: the address of the network game data
    test eax, eax                       // 85 C0
    jnz 1f
    mov ecx, dword ptr [_game_network_game_data + 4]
    test ecx, ecx
    jz 2f
    mov eax, 2
    ret
1:
    mov eax, 1
2:
    ret

// ---------------------------------------------------------------------------------------------
// Received messages.
// ---------------------------------------------------------------------------------------------
// The client's handling of a received message: EAX = the message header argument, CX = the message
// type; stack: the message's data (the caller removes it), for an rcon message the 80-byte record
// that it is decoded into.
.globl _game_network_client_process_message
_game_network_client_process_message:
    signature_location network_game_client_process_received_message_function
    push esi                            // 56
    mov esi, dword ptr [esp + 8]        // 8B 74 24 08: the data
    cmp cx, message_type_chat           // 66 83 F9 0F
    jne 1f
    call game_network_client_receive_chat
    jmp 2f
1:
    cmp cx, message_type_rcon
    jne 2f
    {load} mov ecx, esi                 // the message's data: its 80-byte record
    call _game_network_decode_message
    test al, al
    jz 2f                               // not an rcon message that the game can read
    push esi
    signature_location rcon_message_function_call
    call game_network_rcon_message      // E8: leads into the game's rcon routine
    add esp, 4                          // 83 C4 04
    mov byte ptr [esi], 0               // C6 06 00
2:
    pop esi
    ret

// A received chat message on the client: EAX = the header argument. The decoded record lies in the
// frame, 12 bytes above the stack top at the decoder's call: chat type, sender's slot at 4, the
// text's address at 8.
game_network_client_receive_chat:
    sub esp, 0x18
    lea ecx, [esp + 0xC]                // the record
    signature_location network_game_client_decode_hud_message_call
    call _game_network_decode_message   // E8: the client's chat message decoder
game_network_client_receive_chat_resume:    // where another mod's patch of the call returns
    test al, al                         // 84 C0
    jz32 1f                             // 0F 84
    mov al, byte ptr [esp + 0x10]       // 8A 44 24 10: the sender's slot
    cmp al, 0xFF                        // 3C FF: the server
    je 1f
    push dword ptr [esp + 0x14]
    call game_network_show_chat
    add esp, 4
1:
    add esp, 0x18
    ret

#ifdef STANDIN_SERVER
// A received chat message on the dedicated server: EAX = the header argument. The decoded record
// lies 28 bytes above the stack top at the decoder's call.
.globl _game_network_server_receive_chat
_game_network_server_receive_chat:
    sub esp, 0x90
    push ebx
    lea ecx, [esp + 0x1C]               // the record
    signature_location network_game_server_decode_hud_message_call
    call _game_network_decode_message   // E8: the server's chat message decoder
    test al, al                         // 84 C0
    jz32 1f                             // 0F 84
    mov eax, dword ptr [esp + 0x90]     // 8B 84 24 90 00 00 00
    push ebx                            // 53
    push dword ptr [esp + 0x28]         // the text
    call game_network_show_chat
    add esp, 8
1:
    pop ebx
    add esp, 0x90
    ret
#endif

// Another mod's patch of the client's chat message decoding (--premod
// network_game_client_decode_hud_message_call), entered by its jump at the site with the game's stack
// as it was at the call: the game's decoding call that its jump replaced, then the mod's own work with
// the decoded message (AL, the decoder's success, kept), and back behind the site.
mod_note premod_client_chat_decoded, "premod network_game_client_decode_hud_message_call: a chat message decoded"
mod_code
.globl premod_client_chat_patch
premod_client_chat_patch:
    call _game_network_decode_message   // the call that the jump replaced
    call premod_client_chat_decoded
    jmp game_network_client_receive_chat_resume
.text

// Shows a chat line: cdecl (the text, wide), recorded in the transcript.
game_network_show_chat:
    jmp _standin_network_show_chat

#ifdef STANDIN_SERVER
// The dedicated server receives a chat message: cdecl (the header argument).
game_entry game_network_server_receive_chat_entry, 1
game_network_server_receive_chat_entry:
    mov eax, dword ptr [esp + 4]
    jmp _game_network_server_receive_chat
#endif

// The client receives a message: cdecl (the header argument, the message type, the message's data).
game_entry game_network_client_receive, 3
game_network_client_receive:
    push esi
    mov eax, dword ptr [esp + 8]
    mov ecx, dword ptr [esp + 0xC]
    push dword ptr [esp + 0x10]
    call _game_network_client_process_message
    add esp, 4
    pop esi
    ret

// The rcon routine: cdecl (the 80-byte text of the message). Prints it in the console; 9 bytes in,
// EDI holds the text's address, and the call there is the whole of the printing.
game_entry game_network_rcon_message, 1
game_network_rcon_message:
    push ebx                            // 53
    push edi                            // 57
    push esi                            // 56
    mov edi, dword ptr [esp + 0x10]     // 8B 7C 24 10
    {load} mov ebx, edi                 // 8B DF
    hook_location rcon_message_routine  // 9 bytes in
    call game_network_print_rcon        // E8
    pop esi
    pop edi
    pop ebx
    ret

// Prints the rcon text at EDI in the console.
game_network_print_rcon:
    push edi
    push offset rcon_format
    mov eax, offset rcon_color
    call _game_console_out
    add esp, 8
    ret
