// The game's input (key, mouse and gamepad bindings, the control state, button names) and its user
// interface widgets, with the pause menu.
.intel_syntax noprefix
#include "game_asm.inc"

.set unbound, 0x7FFF                    // the action value of an input without a binding
.set class_widget_definition, 0x44654C61    // "DeLa"

.data
.balign 4
.globl _game_controls
_game_controls:                 .space 0x100    // the control state: one byte per action
.globl _game_keyboard_keys
_game_keyboard_keys:            .space 0x80     // the keyboard state: one byte per key
// The bindings: the action of each input, or unbound.
.globl _game_keyboard_bindings
_game_keyboard_bindings:        .fill 0x80, 2, unbound
.globl _game_mouse_bindings
_game_mouse_bindings:           .fill 8, 2, unbound
.globl _game_gamepad_bindings
_game_gamepad_bindings:         .fill 16, 2, unbound
// The widget globals: the current root widget first.
.globl _game_widget_globals
_game_widget_globals:           .space 0x20
.globl _game_widget_event_globals
_game_widget_event_globals:     .space 0x40
.globl _game_widget_cursor_globals
_game_widget_cursor_globals:    .space 0x10
singleplayer_pause_menu_path:   .asciz "ui\\shell\\solo_game\\pause_menu\\pause_menu"
multiplayer_pause_menu_path:    .asciz "ui\\shell\\multiplayer_game\\pause_menu\\pause_menu"

.text
// ---------------------------------------------------------------------------------------------
// Input: each button that the game reads is compared with its binding before its action is set.
// EDX = the button code; the action value is in a register of its own at each comparison, and EAX
// holds the device's bindings across it: the game reads them again once it has acted.
// ---------------------------------------------------------------------------------------------
// INPUT_DONE device: records the input (the action value the game acted on and its bindings).
.macro INPUT_DONE device, action
    push eax
    push \action
    push edx
    push \device
    call _standin_record_input
    add esp, 16
.endm

.globl _game_input_keyboard_key
_game_input_keyboard_key:
    push esi
    mov eax, offset _game_keyboard_bindings
    movzx esi, word ptr [eax + edx * 2]
    signature_location keyboard_input
    cmp esi, unbound                    // 81 FE FF 7F 00 00
    je 1f                               // 74
    mov byte ptr [esi + _game_controls], 1      // C6 86 .. 01
1:
    INPUT_DONE 1, esi
    pop esi
    ret

.globl _game_input_mouse_button
_game_input_mouse_button:
    push ebp
    mov eax, offset _game_mouse_bindings
    movzx ebp, word ptr [eax + edx * 2]
    signature_location mouse_input
    cmp ebp, unbound                    // 81 FD FF 7F 00 00
    je 1f                               // 74
    mov byte ptr [ebp + _game_controls], 1      // C6 85 .. 01
1:
    INPUT_DONE 2, ebp
    pop ebp
    ret

.globl _game_input_gamepad_button
_game_input_gamepad_button:
    push ebp
    mov eax, offset _game_gamepad_bindings
    movzx ebp, word ptr [eax + edx * 2]
    signature_location gamepad_input
    cmp ebp, unbound                    // 81 FD FF 7F 00 00
    je 1f                               // 74
    inc byte ptr [ebp + _game_controls] // FE 85
1:
    INPUT_DONE 3, ebp
    pop ebp
    ret

// An input of a device: cdecl (device, button), the button below its device's binding count. The
// game's input paths take the button in EDX.
game_entry game_input_press, 2
game_input_press:
    push ebx
    push esi
    push edi
    push ebp
    mov edx, dword ptr [esp + 0x18]     // the button
    mov eax, dword ptr [esp + 0x14]     // the device
    cmp eax, 1
    jne 1f
    call _game_input_keyboard_key
    jmp 3f
1:
    cmp eax, 2
    jne 2f
    call _game_input_mouse_button
    jmp 3f
2:
    call _game_input_gamepad_button
3:
    pop ebp
    pop edi
    pop esi
    pop ebx
    ret

// Whether a key is down: EDX = the key code -> EAX.
.globl _game_input_key_down
_game_input_key_down:
    signature_location keyboard_keys_struct_address, 1
    mov ecx, offset _game_keyboard_keys // B9: the address of the keyboard state
    movzx eax, byte ptr [ecx + edx]     // 0F B6 04 11
    ret

// Clears the control state at the start of a tick.
.globl _game_input_clear_controls
_game_input_clear_controls:
    push edi                            // 57
    push ecx                            // 51
    cld                                 // FC
    {load} xor eax, eax                 // 33 C0
    mov ecx, 0x40                       // B9 40 00 00 00
    signature_location controls_struct_address, 1
    mov edi, offset _game_controls      // BF: the address of the control state
    rep stosd                           // F3 AB
    pop ecx
    pop edi
    ret

// The name of a button: EAX = the address of a two-word record (the device, zero-extended; the
// button, shifted left by 16 bits), ECX = a buffer of 70 wide characters; stack: the same two words
// (the caller removes them).
.globl _game_get_button_name
_game_get_button_name:
    signature_location get_button_name_function
    push esi                            // 56
    {load} mov esi, ecx                 // 8B F1
    movzx ecx, word ptr [eax]           // 0F B7 08: the device
    movzx edx, word ptr [eax + 6]       // 0F B7 50 06: the button
    push 70
    push esi
    push edx
    push ecx
    call _standin_button_name
    add esp, 16
    pop esi
    ret

// ---------------------------------------------------------------------------------------------
// Widgets.
// ---------------------------------------------------------------------------------------------
// The creation: stack: 0, the definition tag, the parent widget (or null), 0, 0xFFFFFFFF,
// 0xFFFFFFFF, 0xFFFFFFFF (the caller removes them). EAX = the new widget with the widgets of its
// definition's children below it, or null when the map has no such definition. A widget made
// without a parent becomes the root widget; one made with a parent is linked in by the caller.
.globl _game_widget_create
_game_widget_create:
    signature_location widget_create_function
    push ebx                            // 53
    mov ebx, dword ptr [esp + 0xC]      // 8B 5C 24 0C: the definition
    cmp ebx, -1                         // 83 FB FF
    je 1f
    push ebx
    call game_widget_definition         // E8
    add esp, 4
    test eax, eax
    jz 1f
    push dword ptr [esp + 0x10]         // the parent
    push ebx
    call _standin_widget_create
    add esp, 8
    pop ebx
    ret
1:
    xor eax, eax
    pop ebx
    ret

// The definition tag of a widget, by handle: cdecl (handle) -> EAX = the tag's data, or null.
game_widget_definition:
    jmp _standin_widget_definition

// Opening from a root: stack: the root widget, the definition tag (the caller removes them).
// EAX = the opened widget.
.globl _game_widget_open
_game_widget_open:
    signature_location widget_open_function
    push esi                            // 56
    mov esi, dword ptr [esp + 8]        // 8B 74 24 08: the root
    push -1
    push -1
    push -1
    push 0
    push esi
    push dword ptr [esp + 0x20]         // the definition
    push 0
    call _game_widget_create
    add esp, 28
    push eax
    push eax
    push esi
    call _standin_widget_opened         // the root's last child, and its focus
    add esp, 8
    pop eax
    pop esi
    ret

// Closing: EAX = the widget, which is taken out of its parent's children and freed.
.globl _game_widget_close
_game_widget_close:
    signature_location widget_close_function
    test eax, eax                       // 85 C0
    jz 1f                               // 74
    cmp eax, dword ptr [_game_widget_globals]   // 3B 05
    jne 2f
    mov dword ptr [_game_widget_globals], 0
2:
    push eax
    call _standin_widget_close
    add esp, 4
1:
    ret

// The search: stack: the root widget, the definition tag (the caller removes them). EAX = the first
// widget of that definition below the root, depth first, or null.
.globl _game_widget_find
_game_widget_find:
    signature_location widget_find_function
    mov eax, dword ptr [esp + 4]        // 8B 44 24 04: the root
    mov edx, dword ptr [esp + 8]        // 8B 54 24 08: the definition
1:
    test eax, eax
    jz 3f
    cmp dword ptr [eax], edx
    je 3f
    mov ecx, dword ptr [eax + 0x34]     // its first child
    test ecx, ecx
    jz 2f
    push edx
    push ecx
    call _game_widget_find
    add esp, 4
    pop edx
    test eax, eax
    jnz 3f
    mov eax, dword ptr [esp + 4]
2:
    mov eax, dword ptr [eax + 0x2C]     // its next sibling
    mov dword ptr [esp + 4], eax
    jmp 1b
3:
    ret

// Focus: EAX = the parent, ECX = the widget.
.globl _game_widget_focus
_game_widget_focus:
    signature_location widget_focus_function
    test eax, eax                       // 85 C0
    jz 1f                               // 74
    mov dword ptr [eax + 0x38], ecx     // 89 48 38: the parent's focused child
1:
    ret

// The list index of a widget among its siblings: ESI = the widget -> AX.
.globl _game_widget_list_item_index
_game_widget_list_item_index:
    signature_location widget_list_item_index_function
    push ecx                            // 51
    {load} xor eax, eax                 // 33 C0
    mov ecx, dword ptr [esi + 0x28]     // 8B 4E 28: the previous sibling
1:
    test ecx, ecx
    jz 2f
    inc eax
    mov ecx, dword ptr [ecx + 0x28]
    jmp 1b
2:
    pop ecx
    ret

// The release of a widget's memory and of the widgets below it: stack: the widget (the caller
// removes it).
.globl _game_widget_memory_release
_game_widget_memory_release:
    signature_location widget_memory_release_function
    mov eax, dword ptr [esp + 4]        // 8B 44 24 04
    test eax, eax                       // 85 C0
    jz 1f
    mov dword ptr [eax], -1             // C7 00 FF FF FF FF: its definition is gone
    push eax
    call _standin_widget_release
    add esp, 4
1:
    ret

// The current root widget: EAX = the root, or null; EDX = the widget that has the cursor.
.globl _game_widget_root
_game_widget_root:
    push esi                            // 56
    push edi                            // 57
    mov esi, dword ptr [esp + 0xC]      // 8B 74 24 0C: whether to clear the cursor
    signature_location widget_globals, 2
    mov edi, dword ptr [_game_widget_globals]   // 8B 3D: the address of the widget globals
    test esi, esi
    jz 1f
    {load} xor ecx, ecx                 // 33 C9
    signature_location widget_cursor_globals, 2
    mov dword ptr [_game_widget_cursor_globals], ecx        // 89 0D: the address of the cursor globals
    mov dword ptr [_game_widget_cursor_globals + 4], ecx    // 89 0D
1:
    {load} mov eax, edi
    pop edi
    pop esi
    ret

// The widget event globals: the event that the last input raised. cdecl (event) -> EAX = the old one.
.globl _game_widget_raise_event
_game_widget_raise_event:
    push ebx                            // 53
    push esi                            // 56
    mov ebx, dword ptr [esp + 0xC]      // 8B 5C 24 0C: the event
    signature_location widget_event_globals, 2
    mov esi, dword ptr [_game_widget_event_globals]     // 8B 35: the address of the event globals
    mov dword ptr [_game_widget_event_globals], ebx     // 89 1D
    {load} mov eax, esi
    pop esi
    pop ebx
    ret

// The pause menu: opens the single player or the multiplayer pause menu when no widget is open.
.globl _game_open_pause_menu
_game_open_pause_menu:
    push ebx
    push edi
    cmp dword ptr [_game_widget_globals], 0
    jne 3f
    mov edi, class_widget_definition    // BF 61 4C 65 44
    {load} mov ebx, edi                 // 8B DF
    cmp word ptr [_game_network_server_type], 0
    jne 1f
    signature_location singleplayer_pause_menu_tag_path, 1
    push offset singleplayer_pause_menu_path    // 68: the address of the menu's tag path
    jmp 2f                              // EB
1:
    signature_location multiplayer_pause_menu_tag_path, 1
    push offset multiplayer_pause_menu_path     // 68
2:
    call _game_get_tag_handle           // E8
    add esp, 4                          // 83 C4 04
    cmp eax, -1                         // 83 F8 FF
    je 3f
    push -1
    push -1
    push -1
    push 0
    push 0                              // no parent
    push eax
    push 0
    call _game_widget_create
    add esp, 28
    mov dword ptr [_game_widget_globals], eax
3:
    pop edi
    pop ebx
    ret
