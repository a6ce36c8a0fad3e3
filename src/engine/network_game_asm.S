// The game-call stubs of the network game: the game's message encoder and decoder, its sending to all
// machines, to one machine and from the client, and its client chat. Each is cdecl, the caller
// removing its arguments, and does nothing (returning 0 where it returns a value) when the game
// function's signature is absent.
.intel_syntax noprefix
#include "game_call.inc"

GAME_TARGET_CACHE encode_message_target, "network_game_encode_message_function"
GAME_TARGET_CACHE decode_message_target, "network_game_decode_message_function"
GAME_TARGET_CACHE send_to_all_target, "network_game_server_send_message_to_all_machines_function"
GAME_TARGET_CACHE send_to_machine_target, "network_game_server_send_message_to_machine_function"
GAME_TARGET_CACHE client_send_chat_target, "network_game_client_send_chat_message_function"
GAME_TARGET_CACHE client_send_target, "network_game_client_send_message_function"
GAME_TARGET_CACHE client_stream_write_target, "network_game_client_unknown_function_1"
// The three sending stubs share the location of the network game data's address.
GAME_TARGET_CACHE network_game_data_location, "network_game_data_pointer"

.set encode_buffer_size, 0x7FF8
.set client_connection, 0xADC           // in the client object: its connection
.set connection_stream, 0x10            // in the connection: its stream
.set connection_counter, 0xA80
.set stream_flag, 0x1C

.text
// LOAD_NETWORK_GAME_DATA: EAX = the address of the network game data (its server word, then its
// client word), or null.
.macro LOAD_NETWORK_GAME_DATA
    LOAD_GAME_TARGET network_game_data_location
    test eax, eax
    jz 92f
    mov eax, dword ptr [eax]
92:
.endm

// uint32_t network_game_encode_message_asm(void *buffer, int32_t a, uint32_t type, uint32_t b,
//                                          const void *message, uint32_t c, uint32_t d, uint32_t e)
// The game gets EAX = buffer, EDX = 0x7FF8 and, as its fourth stack word, the address of a word that
// holds the message's address: this stub's own argument slot. EAX = the encoded size.
EXPORT_STUB network_game_encode_message_asm
.globl _network_game_encode_message_asm
_network_game_encode_message_asm:
    push ebp
    mov ebp, esp
    LOAD_GAME_TARGET encode_message_target
    test eax, eax
    jz 1f
    mov ecx, eax
    push dword ptr [ebp + 0x24]         // e
    push dword ptr [ebp + 0x20]         // d
    push dword ptr [ebp + 0x1C]         // c
    lea eax, [ebp + 0x18]               // the word that holds the message's address
    push eax
    push dword ptr [ebp + 0x14]         // b
    push dword ptr [ebp + 0x10]         // type
    push dword ptr [ebp + 0x0C]         // a
    mov eax, dword ptr [ebp + 0x08]     // the output buffer
    mov edx, encode_buffer_size
    call ecx
    add esp, 28
1:
    pop ebp
    ret

// uint32_t network_game_decode_message_asm(void *decoded_message, void *header_argument)
// The game gets ECX = the decoded record and EAX = the header argument (the address of a word that
// holds the header's address). EAX = what the game returns (its success in AL).
EXPORT_STUB network_game_decode_message_asm
.globl _network_game_decode_message_asm
_network_game_decode_message_asm:
    LOAD_GAME_TARGET decode_message_target
    test eax, eax
    jz 1f
    mov edx, eax
    mov ecx, dword ptr [esp + 4]        // the decoded record
    mov eax, dword ptr [esp + 8]        // the header argument
    call edx
1:
    ret

// void network_game_server_send_message_to_all_machines_asm(const void *data, uint32_t size,
//     uint32_t flag_1, uint32_t flag_2, uint32_t flag_3, uint32_t flag_4, int32_t final_value)
// The game gets ECX = the server object and EAX = the size; skipped while this process hosts no
// game. EAX and ECX are restored.
EXPORT_STUB network_game_server_send_message_to_all_machines_asm
.globl _network_game_server_send_message_to_all_machines_asm
_network_game_server_send_message_to_all_machines_asm:
    push ebp
    mov ebp, esp
    push eax
    push ecx
    push ebx
    LOAD_GAME_TARGET send_to_all_target
    test eax, eax
    jz 1f
    mov ebx, eax
    LOAD_NETWORK_GAME_DATA
    test eax, eax
    jz 1f
    mov ecx, dword ptr [eax]            // the server word
    test ecx, ecx
    jz 1f
    push dword ptr [ebp + 0x20]         // the final int
    push dword ptr [ebp + 0x1C]         // flag 4
    push dword ptr [ebp + 0x18]         // flag 3
    push dword ptr [ebp + 0x14]         // flag 2
    push dword ptr [ebp + 0x08]         // the data
    push dword ptr [ebp + 0x10]         // flag 1
    mov eax, dword ptr [ebp + 0x0C]     // the size
    call ebx
    add esp, 24
1:
    pop ebx
    pop ecx
    pop eax
    pop ebp
    ret

// void network_game_server_send_message_to_machine_asm(int32_t machine, const void *data, uint32_t size,
//     uint32_t flag_1, uint32_t flag_2, uint32_t flag_3, uint32_t flag_4, int32_t final_value)
// The game gets ESI = the server object and EAX = the machine; skipped while this process hosts no
// game. EAX and ESI are restored.
EXPORT_STUB network_game_server_send_message_to_machine_asm
.globl _network_game_server_send_message_to_machine_asm
_network_game_server_send_message_to_machine_asm:
    push ebp
    mov ebp, esp
    push eax
    push esi
    push ebx
    LOAD_GAME_TARGET send_to_machine_target
    test eax, eax
    jz 1f
    mov ebx, eax
    LOAD_NETWORK_GAME_DATA
    test eax, eax
    jz 1f
    mov esi, dword ptr [eax]            // the server word
    test esi, esi
    jz 1f
    push dword ptr [ebp + 0x24]         // the final int
    push dword ptr [ebp + 0x20]         // flag 4
    push dword ptr [ebp + 0x1C]         // flag 3
    push dword ptr [ebp + 0x18]         // flag 2
    push dword ptr [ebp + 0x10]         // the size
    push dword ptr [ebp + 0x0C]         // the data
    push dword ptr [ebp + 0x14]         // flag 1
    mov eax, dword ptr [ebp + 0x08]     // the machine
    call ebx
    add esp, 28
1:
    pop ebx
    pop esi
    pop eax
    pop ebp
    ret

// void network_game_client_send_chat_message_asm(int32_t chat_type, const wchar_t *text)
// The game gets EAX = the chat type, EDX = ESI = the text, and the stack words: the local player's
// server slot, the text. Preserving.
EXPORT_STUB network_game_client_send_chat_message_asm
.globl _network_game_client_send_chat_message_asm
_network_game_client_send_chat_message_asm:
    pushfd
    pushad                              // the arguments start at [esp + 40]
    LOAD_GAME_TARGET client_send_chat_target
    test eax, eax
    jz 1f
    mov ebx, eax
    call _chat_get_local_rcon_id
    mov esi, dword ptr [esp + 44]       // the text
    push esi
    push eax                            // the local player's slot
    mov eax, dword ptr [esp + 48]       // the chat type
    mov edx, esi
    call ebx
    add esp, 8
1:
    popad
    popfd
    ret

// void network_game_client_send_message_asm(const void *data, uint32_t size)
// While this process is connected to a server and hosts none: has the client's send function make
// room on its connection, raises the connection's counter, then writes into the connection's stream
// the header (a word of 1 followed by the local player's server slot) and the data. ESI, EDX and EDI
// are restored.
EXPORT_STUB network_game_client_send_message_asm
.globl _network_game_client_send_message_asm
_network_game_client_send_message_asm:
    push ebp
    mov ebp, esp
    push esi
    push edx
    push edi
    push ebx
    LOAD_GAME_TARGET client_stream_write_target
    test eax, eax
    jz 1f
    mov ebx, eax                        // EBX = the stream write, kept across the game's calls
    LOAD_GAME_TARGET client_send_target
    test eax, eax
    jz 1f
    mov esi, eax
    LOAD_NETWORK_GAME_DATA
    test eax, eax
    jz 1f
    cmp dword ptr [eax], 0              // hosting
    jne 1f
    mov eax, dword ptr [eax + 4]        // the client object
    test eax, eax
    jz 1f
    mov edi, dword ptr [eax + client_connection]
    push 1
    push edi
    call esi                            // room for a message on the connection?
    add esp, 8
    test eax, eax
    jz 1f
    inc dword ptr [edi + connection_counter]
    lea esi, [edi + connection_stream]  // ESI = the stream
    sub esp, 4                          // a word for the local player's slot
    pushad
    call _chat_get_local_rcon_id
    mov dword ptr [esp + 32], eax
    popad
    push 1
    mov eax, esi
    mov ecx, esp                        // the 1, followed by the slot
    call ebx
    push dword ptr [ebp + 0x0C]         // the size
    mov byte ptr [esi + stream_flag], 0
    mov eax, esi
    mov ecx, dword ptr [ebp + 0x08]     // the data
    call ebx
    mov byte ptr [esi + stream_flag], 0
    add esp, 12
1:
    pop ebx
    pop edi
    pop edx
    pop esi
    pop ebp
    ret
