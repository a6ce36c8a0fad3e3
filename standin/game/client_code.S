// The game client's own code, absent from the dedicated server: its window and renderer (Direct3D 9
// calls, render targets, the stages of a frame), the HUD and its hold-for-action message, sounds,
// text and video, the camera's data read, the client's game starts and server connection, the
// client's state tables and the loading screen.
.intel_syntax noprefix
#include "game_asm.inc"

#ifdef STANDIN_CLIENT

.set device_begin_scene, 0xA4           // IDirect3DDevice9 method table offsets
.set device_end_scene, 0xA8
.set device_reset, 0x40
.set device_present, 0x44
.set direct3d_create_device, 0x40       // IDirect3D9::CreateDevice

.data
.balign 4
// The window: its instance, then its window handle.
.globl _game_window_globals
_game_window_globals:           .long 0, 0
.globl _game_direct3d
_game_direct3d:                 .long 0         // IDirect3D9*
.globl _game_d3d9_device
_game_d3d9_device:              .long 0         // IDirect3DDevice9*
.globl _game_present_parameters
_game_present_parameters:       .space 56      // D3DPRESENT_PARAMETERS
game_scene_count:               .long 0
game_scene_failures:            .long 0
// The render targets: 9 records of 20 bytes.
.globl _game_render_targets
_game_render_targets:           .space 9 * 20
game_render_target:             .long 0
// The colour (ARGB) of the screen quads drawn next.
.globl _game_draw_color
_game_draw_color:               .long 0xFFFFFFFF
.globl _game_post_carnage_report_shown
_game_post_carnage_report_shown:    .long 0
game_hud_enabled:               .long 1
// The HUD globals of the loaded map, null while none is loaded.
.globl _game_loaded_hud_globals
_game_loaded_hud_globals:       .long 0
// Nonzero while the game's frame draws its stages (what the renderers record is called from outside).
game_drawing_stages:            .byte 0
.balign 4
// The sound globals: the master volume at 0xB78.
.globl _game_sound_globals
_game_sound_globals:            .space 0xB80
// The current text-drawing state (68 bytes).
.globl _game_text_font_data
_game_text_font_data:           .space 68
game_text_queue_count:          .long 0
// The client's state tables and the pause state (paused at byte 2).
game_effect_table:              .space 0x38
game_decal_table:               .space 0x38
game_particle_table:            .space 0x38
game_effect_table_pointer:      .long game_effect_table
game_decal_table_pointer:       .long game_decal_table
game_particle_table_pointer:    .long game_particle_table
.globl _game_time_state
_game_time_state:               .byte 0, 0, 0, 0
game_time_state_pointer:        .long _game_time_state
game_camera_mode:               .long 0
.globl _game_loading_screen_state
_game_loading_screen_state:     .long 0         // nonzero while the loading screen shows: its stage
// The colour (ARGB) of the loading screen's background; its alpha fades the screen.
.globl _game_loading_screen_background_color
_game_loading_screen_background_color:  .long 0xFF101820
.globl _game_loading_screen_frames
_game_loading_screen_frames:    .long 0         // how often the loading screen was drawn
game_video_playing:             .byte 0
.balign 4
// The texture cache: the textures that the bitmap loading made, an entry each (textures.cpp keeps the
// entries: an id, the bitmap data, the texture); a bitmap's texture cache id is its entry's handle.
.globl _game_texture_cache
    game_table _game_texture_cache, "texture cache", _game_texture_cache_entries
game_texture_cache_pointer:     .long _game_texture_cache

.text
// ---------------------------------------------------------------------------------------------
// The window.
// ---------------------------------------------------------------------------------------------
// Whether the game's window exists: EAX = its handle, or 0.
.globl _game_window_handle
_game_window_handle:
    push esi                            // 56
    {load} xor esi, esi                 // 33 F6
    signature_location window_globals, 1
    mov eax, dword ptr [_game_window_globals]       // A1: the address of the window record
    test eax, eax                       // 85 C0
    jz 1f
    mov esi, dword ptr [_game_window_globals + 4]
1:
    {load} mov eax, esi
    pop esi
    ret

// ---------------------------------------------------------------------------------------------
// Direct3D 9.
// ---------------------------------------------------------------------------------------------
// The device set-up: creates the device through IDirect3D9::CreateDevice with the game's
// presentation parameters. EAX = the HRESULT.
game_entry game_rasterizer_create_device, 0
game_rasterizer_create_device:
    mov eax, dword ptr [_game_direct3d]
    test eax, eax
    jnz 1f
    mov eax, 0x8876086C                 // D3DERR_INVALIDCALL
    ret
1:
    push offset _game_d3d9_device       // the device's out-pointer
    push offset _game_present_parameters
    push 0x42                           // D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE
    push dword ptr [_game_window_globals + 4]   // the focus window
    signature_location d3d9_set_video_mode
    jmp32 game_rasterizer_create_device_call    // E9, then a no-op
game_rasterizer_create_device_resume:
    nop                                 // 90
    test eax, eax                       // 85 C0: back here with the call's result
    jl 2f                               // 7C
    mov dword ptr [game_scene_failures], 0
2:
    ret
game_rasterizer_create_device_call:
    push 1                              // 6A 01: D3DDEVTYPE_HAL
    push 0                              // 6A 00: the default adapter
    mov eax, dword ptr [_game_direct3d] // A1
    push eax                            // 50
    mov ecx, dword ptr [eax]            // 8B 08: the method table; 12 bytes in
    hook_location create_device_call
    call dword ptr [ecx + direct3d_create_device]   // FF 51 40
    jmp32 game_rasterizer_create_device_resume      // E9: back to the no-op

// One frame of the renderer: begins the scene, draws its stages, ends the scene and presents it.
.globl _game_rasterizer_frame
_game_rasterizer_frame:
    push esi
    mov esi, dword ptr [_game_d3d9_device]
    test esi, esi
    jz 3f
    mov edx, dword ptr [esi]            // the method table
    push esi
    signature_location d3d9_call_begin_scene
    call dword ptr [edx + device_begin_scene]   // FF 92 A4 00 00 00
    test eax, eax                       // 85 C0
    jl 2f                               // 7C
    inc dword ptr [game_scene_count]    // FF 05
    call game_render_frame
    call _game_loading_screen_render    // over the stages while it shows
    mov byte ptr [game_drawing_stages], 0
    mov edx, dword ptr [esi]
    push esi
    signature_location d3d9_call_end_scene
    call dword ptr [edx + device_end_scene]     // FF 92 A8 00 00 00
    test eax, eax                       // 85 C0
    jl 2f                               // 7C 0C
    mov dword ptr [game_scene_failures], 0  // C7 05: 12 bytes to the failure
    jmp 1f                              // EB
2:
    inc dword ptr [game_scene_failures]
    jmp 3f
1:
    mov edx, dword ptr [esi]
    push 0                              // no dirty region
    push 0                              // the device's own window
    push 0                              // the whole back buffer
    push 0                              // onto the whole window
    push esi
    call dword ptr [edx + device_present]       // FF 52 44
3:
    pop esi
    ret

// A device reset with the game's presentation parameters. EAX = the HRESULT.
game_entry game_rasterizer_reset, 0
game_rasterizer_reset:
    mov eax, dword ptr [_game_d3d9_device]
    test eax, eax
    jz 1f
    mov edx, dword ptr [eax]            // 8B 10
    push offset _game_present_parameters    // the method's second argument
    push eax                            // the device
    signature_location d3d9_call_reset
    call dword ptr [edx + device_reset] // FF 52 40
    test eax, eax                       // 85 C0
    jl 1f                               // 7C
    mov dword ptr [game_scene_failures], 0  // C7 05
1:
    ret

// Selects a render target: cdecl (index) -> EAX = its surface, EDX = its size.
.globl _game_rasterizer_select_target
_game_rasterizer_select_target:
    mov eax, dword ptr [esp + 4]
    imul eax, eax, 20
    signature_location d3d9_render_targets, 2
    lea ecx, [eax + _game_render_targets]   // 8D 88: the address of the render targets
    mov dword ptr [game_render_target], ecx // 89 0D
    mov eax, dword ptr [ecx + 4]            // 8B 41 04
    mov edx, dword ptr [ecx + 8]            // 8B 51 08
    ret                                     // C3

// ---------------------------------------------------------------------------------------------
// The stages of a frame, drawn in this order over the world: the user interface, the HUD (its
// elements' bitmaps, then the navigation points), the post-carnage report, the on-screen texts.
// Every element is a screen quad (WidgetRenderVertices) that the game lays out on its stack and
// draws in _game_draw_color.
// ---------------------------------------------------------------------------------------------
game_render_frame:
    push esi
    push edi
    mov byte ptr [game_drawing_stages], 1
    call _standin_draw_world
    // The user interface, when a widget is open.
    mov ecx, dword ptr [_game_widget_globals]   // 8B 0D
    test ecx, ecx                       // 85 C9
    jz 1f                               // 74
    {load} xor eax, eax                 // 33 C0
    signature_location render_ui_function_call
    call _game_render_ui                // E8: 12 bytes after the load of the root widget
1:
    // The HUD.
    mov eax, dword ptr [game_hud_enabled]   // A1
    signature_location render_hud_function_call
    call game_render_hud                // E8: 5 bytes after the load
    // The post-carnage report.
    {load} mov ecx, esi                 // 8B CE
    signature_location render_post_carnage_report_call
    call _game_render_post_carnage_report       // E8
    // The queued texts.
    signature_location text_hook
    mov eax, dword ptr [game_text_queue_count]  // A1: where the framework draws its texts
    test eax, eax                       // 85 C0
    jz 2f
    mov dword ptr [game_text_queue_count], 0
2:
    pop edi
    pop esi
    ret

// RECORD_RENDERER kind, value register: records a renderer's call from outside the frame's stages.
// Keeps every register.
.macro RECORD_RENDERER kind, value
    cmp byte ptr [game_drawing_stages], 0
    jne 91f
    pushad
    push \value
    push \kind
    call _standin_record_renderer_call
    add esp, 8
    popad
91:
.endm

// The user interface: the widget tree of the root widget. EAX = the value that selects what to draw
// -> EAX.
.globl _game_render_ui
_game_render_ui:
    signature_location render_ui_function
    push ebx                            // 53
    {load} mov ebx, eax                 // 8B D8
    mov eax, dword ptr [_game_widget_globals]   // A1
    test eax, eax                       // 85 C0
    jz 1f                               // 74
    push 0                              // 6A 00: the root's depth
    push eax                            // 50
    call game_render_widget_tree        // E8
    add esp, 8
1:
    RECORD_RENDERER 0, ebx
    {load} mov eax, ebx
    pop ebx
    ret

// Draws a widget's background, then its children's, then its later siblings' (each over what was
// drawn before it): cdecl (widget, its depth below the root).
game_render_widget_tree:
    push ebx
    push esi
    sub esp, 96                         // the widget's screen quad
    mov esi, dword ptr [esp + 0x6C]     // the widget
    mov ebx, dword ptr [esp + 0x70]     // its depth
1:
    test esi, esi
    jz 2f
    push ebx
    push esi
    lea eax, [esp + 8]
    push eax
    call _standin_lay_out_widget        // (quad, widget, depth): its bounds and colour
    add esp, 12
    {load} mov eax, esp
    push eax                            // the quad
    push esi                            // the widget
    signature_location render_widget_background_function_call
    call _game_render_widget_background // E8
    add esp, 8                          // 83 C4 08
    lea eax, [ebx + 1]                  // 8D 43 01
    push eax
    push dword ptr [esi + 0x34]         // FF 76 34: its first child
    call game_render_widget_tree
    add esp, 8
    mov esi, dword ptr [esi + 0x2C]     // its next sibling
    jmp 1b
2:
    add esp, 96
    pop esi
    pop ebx
    ret

// A widget's background: cdecl (the widget, its screen quad); 5 bytes in, the stack holds the quad
// at the top and the widget in its third word.
.globl _game_render_widget_background
_game_render_widget_background:
    mov eax, dword ptr [esp + 8]        // 8B 44 24 08: the quad
    push eax                            // 50
    hook_location widget_background_routine
    call _standin_draw_quad             // E8
    add esp, 4
    ret

// The HUD: each element's bitmap, then the navigation points. AL = 1, drawn.
game_entry game_render_hud, 0
game_render_hud:
    signature_location render_hud_function
    push esi                            // 56
    push edi                            // 57
    sub esp, 96                         // 83 EC 60: each element's screen quad
    {load} xor esi, esi                 // 33 F6: the element's index
1:
    push esi                            // 56
    lea eax, [esp + 4]                  // 8D 44 24 04
    push eax                            // 50
    call _standin_lay_out_hud_element   // E8: (quad, index) -> EAX = its bitmap data, null past the last
    add esp, 8
    test eax, eax
    jz 2f
    {load} mov ecx, eax                 // the bitmap data
    push 0                              // the sprite: the stand-in's HUD bitmaps are drawn whole
    lea eax, [esp + 4]
    push eax                            // the quad
    signature_location render_hud_element_bitmap_function_call
    call _game_render_hud_element_bitmap    // E8
    add esp, 8                          // 83 C4 08
    inc esi                             // 46
    jmp 1b                              // EB
2:
    {load} mov edi, esp                 // the quad
    push edi
    call _standin_lay_out_navpoints
    add esp, 4
    push edi
    signature_location render_navpoint_function_call
    call _game_render_navpoints         // E8
    add esp, 4                          // 83 C4 04
    mov al, 1                           // B0 01
    add esp, 96
    RECORD_RENDERER 1, 0
    pop edi
    pop esi
    ret

// A HUD element's bitmap: ECX = the bitmap data; stack: the screen quad, the sprite (the caller
// removes them). 5 bytes in, the stack holds the quad at the top.
.globl _game_render_hud_element_bitmap
_game_render_hud_element_bitmap:
    mov eax, dword ptr [esp + 4]        // 8B 44 24 04: the quad
    push eax                            // 50
    hook_location hud_element_bitmap_routine
    call _standin_draw_quad             // E8
    add esp, 4
    ret

// The navigation points: cdecl (screen quad). The framework's hook lies 9 bytes in.
.globl _game_render_navpoints
_game_render_navpoints:
    push ebx                            // 53
    push esi                            // 56
    push edi                            // 57
    mov esi, dword ptr [esp + 0x10]     // 8B 74 24 10
    {load} mov edi, esi                 // 8B FE
    hook_location navpoints_routine
    call game_draw_quad_at_edi          // E8
    pop edi
    pop esi
    pop ebx
    ret

// Draws the screen quad at EDI; keeps EDI.
game_draw_quad_at_edi:
    push edi
    call _standin_draw_quad
    add esp, 4
    ret

// The post-carnage report, while it is shown.
.globl _game_render_post_carnage_report
_game_render_post_carnage_report:
    signature_location render_post_carnage_report_function
    push edi                            // 57
    mov edi, dword ptr [_game_post_carnage_report_shown]    // 8B 3D
    test edi, edi                       // 85 FF
    jz 1f                               // 74
    sub esp, 96                         // 83 EC 60: its screen quad
    {load} mov edi, esp
    push edi
    call _standin_lay_out_post_carnage_report
    add esp, 4
    call game_draw_quad_at_edi
    add esp, 96
1:
    RECORD_RENDERER 2, 0
    pop edi
    ret

// ---------------------------------------------------------------------------------------------
// The HUD: the hold-for-action message and bitmap drawing.
// ---------------------------------------------------------------------------------------------
// The message "Hold <button> to ...": prints the text before the button's name, draws the name,
// prints the text after it, each piece at the message's position in its own colour; printing a piece
// moves the position on past it. At each call the stack top holds the piece's text, 0x24 above it lie
// the position's two halves (y, then x), EAX holds their address, ECX the piece's colour (kept at
// 0x3C, 0x44 and 0x4C above the stack top) and, for the button's name, EDX the button record (kept
// at 0x84).
.set hold_message_left_text, 0
.set hold_message_button_text, 4
.set hold_message_right_text, 8
.set hold_message_position, 12
.set hold_message_left_color, 16
.set hold_message_button_color, 20
.set hold_message_right_color, 24
.set hold_message_button, 28
.set hold_frame_position, 0x20          // in the frame below the pushed text
.set hold_frame_left_color, 0x38
.set hold_frame_button_color, 0x40
.set hold_frame_right_color, 0x48
.set hold_frame_button, 0x80

game_entry game_hud_draw_hold_for_action_message, 1
game_hud_draw_hold_for_action_message:     // cdecl (the message)
    push esi
    sub esp, 0x90
    mov esi, dword ptr [esp + 0x98]     // the message
    mov eax, dword ptr [esi + hold_message_position]
    mov dword ptr [esp + hold_frame_position], eax
    mov eax, dword ptr [esi + hold_message_left_color]
    mov dword ptr [esp + hold_frame_left_color], eax
    mov eax, dword ptr [esi + hold_message_button_color]
    mov dword ptr [esp + hold_frame_button_color], eax
    mov eax, dword ptr [esi + hold_message_right_color]
    mov dword ptr [esp + hold_frame_right_color], eax
    mov eax, dword ptr [esi + hold_message_button]
    mov dword ptr [esp + hold_frame_button], eax
    mov eax, dword ptr [esi + hold_message_button + 4]
    mov dword ptr [esp + hold_frame_button + 4], eax
    mov eax, dword ptr [esi + hold_message_button + 8]
    mov dword ptr [esp + hold_frame_button + 8], eax

    lea eax, [esp + hold_frame_position]        // 8D 44 24 20
    mov ecx, dword ptr [esp + hold_frame_left_color]    // 8B 4C 24 38
    push dword ptr [esi + hold_message_left_text]       // FF 36
    signature_location hold_for_action_message_left_quote_print
    call game_hud_print_text            // E8
    add esp, 4                          // 83 C4 04
    lea eax, [esp + hold_frame_position]        // 8D 44 24 20
    mov ecx, dword ptr [esp + hold_frame_button_color]  // 8B 4C 24 40
    lea edx, [esp + hold_frame_button]          // 8D 94 24 80 00 00 00
    push dword ptr [esi + hold_message_button_text]     // FF 76 04
    signature_location hold_for_weapon_hud_button_name_draw
    call game_hud_draw_button_name      // E8
    add esp, 4                          // 83 C4 04
    lea eax, [esp + hold_frame_position]        // 8D 44 24 20
    mov ecx, dword ptr [esp + hold_frame_right_color]   // 8B 4C 24 48
    push dword ptr [esi + hold_message_right_text]      // FF 76 08
    signature_location hold_for_action_message_right_quote_print
    call game_hud_print_text            // E8
    add esp, 4                          // 83 C4 04
    add esp, 0x90                       // 81 C4 90 00 00 00
    pop esi                             // 5E
    ret                                 // C3

// Prints a HUD text: EAX = its position, ECX = its colour; stack: the text (the caller removes it).
game_hud_print_text:
    push eax
    push ecx
    push dword ptr [esp + 0xC]
    call _standin_hud_print_text
    add esp, 12
    ret

// Draws a button's name: EAX = its position, ECX = its colour, EDX = the button; stack: the name (the
// caller removes it).
game_hud_draw_button_name:
    push edx
    push eax
    push ecx
    push dword ptr [esp + 0x10]
    call _standin_hud_draw_button_name
    add esp, 16
    ret

// The HUD globals of the loaded map: EAX, or null.
.globl _game_hud_globals
_game_hud_globals:
    {load} xor ecx, ecx                 // 33 C9
    signature_location hud_icon_messages_tag_handle, 2
    cmp dword ptr [_game_loaded_hud_globals], ecx   // 39 0D: the address of the HUD globals' pointer
    je 1f                               // 74
    mov eax, dword ptr [_game_loaded_hud_globals]
    ret
1:
    xor eax, eax
    ret

// HUD bitmap drawing: EDI = the sprite's bounds, EDX = EBP = the bitmap data, ECX = 0; stack: 2, the
// address of the position, 1.0, 0, the colour (the caller removes them).
.globl _game_draw_hud_bitmap
_game_draw_hud_bitmap:
    signature_location draw_hud_bitmap_function
    push ebx                            // 53
    push esi                            // 56
    mov esi, dword ptr [esp + 0x10]     // 8B 74 24 10: the position
    test ebp, ebp                       // 85 ED
    jz 1f
    movzx ebx, word ptr [ebp + 4]       // 0F B7 5D 04: the bitmap's width
1:
    push ecx                            // ECX, as the game found it
    push dword ptr [esp + 0x20]         // the colour
    push dword ptr [esp + 0x20]         // the fourth word
    push dword ptr [esp + 0x20]         // the third (a float)
    push dword ptr [esp + 0x1C]         // the first
    push esi                            // the position's address
    push ebp                            // the bitmap data
    push edi                            // the sprite's bounds
    call _standin_hud_draw_bitmap       // records what is drawn
    add esp, 32
    pop esi
    pop ebx
    ret

// ---------------------------------------------------------------------------------------------
// Sounds.
// ---------------------------------------------------------------------------------------------
// Plays a sound: stack: the sound tag, the address of a 12-byte record, 0xFFFFFFFF, 0, 0, 0, 0 (the
// caller removes them).
game_entry game_play_sound, 7
game_play_sound:
    signature_location play_sound_function
    push edi                            // 57
    push esi                            // 56
    mov esi, dword ptr [esp + 0xC]      // 8B 74 24 0C: the sound tag
    cmp esi, -1                         // 83 FE FF
    je 1f
    push esi
    signature_location get_next_sound_permutation_function_play_sound_call
    call _game_get_next_sound_permutation   // E8
    add esp, 4                          // 83 C4 04
    test eax, eax                       // 85 C0
    jz 1f
    {load} mov edi, eax
    // The game goes on with the permutation in EAX, the record in ECX and the sound in EDX after the
    // queueing, which keeps them.
    mov ecx, dword ptr [esp + 0x10]     // the record
    {load} mov edx, esi
    carry_registers
    push 0
    push ecx
    push edx
    call _game_enqueue_sound
    add esp, 12
    check_carried_registers enqueue_sound_function
1:
    pop esi
    pop edi
    ret

// The next permutation of a sound: cdecl (sound tag) -> EAX = the permutation, or null for a tag
// that is no sound with permutations. The sound's samples are read from the map when it first plays.
.globl _game_get_next_sound_permutation
_game_get_next_sound_permutation:
    signature_location get_next_sound_permutation_function
    mov ecx, dword ptr [esp + 4]        // 8B 4C 24 04: the sound tag
    {load} xor eax, eax                 // 33 C0
    cmp ecx, -1                         // 83 F9 FF
    je 1f                               // 74
    push ecx
    call _standin_sound_next_permutation
    add esp, 4
1:
    ret

// Queues a permutation: EDI = the permutation; stack: the sound tag, the record, 0 (the caller
// removes them). Gives every register back as it found it, EAX, ECX and EDX included: its callers go on
// with them.
.globl _game_enqueue_sound
_game_enqueue_sound:
    signature_location enqueue_sound_function
    push ebx                            // 53
    push ebp                            // 55
    push esi                            // 56
    sub esp, 0x10                       // 83 EC 10
    mov esi, dword ptr [esp + 0x20]     // 8B 74 24 20: the sound tag
    mov dword ptr [esp], edi            // the permutation, in the queue's entry
    mov dword ptr [esp + 4], esi
    mov ebx, dword ptr [esp + 0x24]     // the record
    push eax
    push ecx
    push edx
    push ebx
    push edi
    push esi
    call _standin_sound_play            // the stand-in plays no sound: it records it
    add esp, 12
    pop edx
    pop ecx
    pop eax
    add esp, 0x10
    pop esi
    pop ebp
    pop ebx
    ret

// The master volume: AL.
.globl _game_master_volume
_game_master_volume:
    signature_location master_volume, 1
    mov ecx, offset _game_sound_globals // B9: the address of the sound globals
    mov al, byte ptr [ecx + 0xB78]      // 8A 81 78 0B 00 00
    ret

// ---------------------------------------------------------------------------------------------
// Text and video.
// ---------------------------------------------------------------------------------------------
// Draws a narrow text: ECX = its rectangle (top, left, bottom, right), EAX = 0; stack: 0, 0, the
// text (the caller removes them). The text is drawn in the current font data's font, justification
// and colour.
.globl _game_draw_8_bit_text
_game_draw_8_bit_text:
    signature_location draw_8_bit_text
    push esi                            // 56
    mov esi, dword ptr [esp + 0x10]     // 8B 74 24 10: the text
    movsx edx, word ptr [ecx + 2]       // 0F BF 51 02: the left side
    push 0                              // 6A 00: 8-bit characters
    push esi                            // 56
    push ecx                            // 51
    call _standin_draw_text             // E8
    add esp, 12                         // 83 C4 0C
    pop esi
    ret

// Draws a wide text: the same registers and stack.
.globl _game_draw_16_bit_text
_game_draw_16_bit_text:
    signature_location draw_16_bit_text
    push edi                            // 57
    mov edi, dword ptr [esp + 0x10]     // 8B 7C 24 10: the text
    movsx edx, word ptr [ecx + 6]       // 0F BF 51 06: the right side
    push 1                              // 6A 01: 16-bit characters
    push edi                            // 57
    push ecx                            // 51
    call _standin_draw_text             // E8
    add esp, 12                         // 83 C4 0C
    pop edi
    ret

// Sets up the text-drawing state: EAX = the font, EDX = the value the caller keeps in EAX.
.globl _game_text_set_up
_game_text_set_up:
    sub esp, 0x10
    mov dword ptr [esp + 0xC], 0x3EEAEAEB   // C7 44 24 0C EB EA EA 3E
    mov ecx, dword ptr [esp + 0xC]          // 8B 4C 24 0C
    signature_location text_font_data, 1
    mov dword ptr [_game_text_font_data], eax   // A3: the address of the text-drawing state
    {load} mov eax, edx                     // 8B C2
    mov dword ptr [_game_text_font_data + 0xC], ecx // the colour's alpha
    add esp, 0x10
    ret

// The renderer's text-drawing state at its start: no font yet, tab stop k (1 to 17) at 60 × k, no
// offset of a text's first line. cdecl ().
.globl _game_set_up_text
_game_set_up_text:
    mov eax, -1
    {load} xor edx, edx
    call _game_text_set_up
    mov ecx, 1
1:
    imul eax, ecx, 60
    mov word ptr [_game_text_font_data + 0x1C + ecx * 2], ax
    inc ecx
    cmp ecx, 17
    jbe 1b
    mov word ptr [_game_text_font_data + 0x42], 0
    ret

// Plays a video: cdecl (its path), at the game's video resolution of 640 x 480. The player
// (game/video.cpp) sizes its frame buffer to the width and height it is handed and plays the file
// with the video library.
game_entry game_play_bik_video, 1
game_play_bik_video:
    signature_location play_bik_video_function
    push esi                            // 56
    mov esi, dword ptr [esp + 8]        // 8B 74 24 08: the path
    test esi, esi                       // 85 F6
    jz 1f
    push 480                            // the height
    push 640                            // the width
    push esi
    mov byte ptr [game_video_playing], 1
    signature_location play_bik_video_resolution_set
    call _standin_play_video            // E8: the width and height lie 4 and 8 bytes above the top
    add esp, 12                         // 83 C4 0C
    mov byte ptr [game_video_playing], 0    // C6 05 .. 00: the video has ended
1:
    pop esi
    ret

// ---------------------------------------------------------------------------------------------
// The camera's data read.
// ---------------------------------------------------------------------------------------------
.globl _game_camera_update
_game_camera_update:
    push esi
    mov esi, offset _game_camera_data
    push esi
    signature_location camera_data_read
    call game_camera_read_data          // E8
game_camera_update_resume:              // where another mod's patch of the call returns
    add esp, 4                          // 83 C4 04
    fld dword ptr [esi + 0x38]          // D9 46 38: the field of view
    fstp st(0)
    pop esi
    ret

// Reads the camera data: cdecl (the camera data), then the game uses it for the frame. The camera
// event's hook lies 9 bytes in.
game_camera_read_data:
    push ebx                            // 53
    push esi                            // 56
    push edi                            // 57
    mov esi, dword ptr [esp + 0x10]     // 8B 74 24 10
    {load} mov edi, esi                 // 8B FE
    hook_location camera_read_routine
    mov eax, dword ptr [game_camera_mode]   // A1
    mov dword ptr [edi + 0x5C], eax
    push edi
    call _standin_record_camera_read
    add esp, 4
    pop edi
    pop esi
    pop ebx
    ret

// Another mod's patch of the camera's data read (--premod camera_data_read), entered by its jump at the
// site with the camera data on the stack: the mod's work, then 9 bytes in its own call of the game's
// routine.
mod_note premod_camera_data_read_before, "premod camera_data_read: before the game's camera read"
mod_code
.globl premod_camera_data_read_patch
premod_camera_data_read_patch:
    call premod_camera_data_read_before
    mod_padding premod_camera_data_read_patch, 9
    call game_camera_read_data          // 9 bytes in
    jmp game_camera_update_resume
.text

// ---------------------------------------------------------------------------------------------
// Bitmaps.
// ---------------------------------------------------------------------------------------------
// Loads a bitmap into video memory: EAX = the bitmap data; stack: two flags (the caller removes
// them). A bitmap whose texture cache id is not 0xFFFFFFFF is taken for loaded; any other is marked
// loaded and gets a texture of its size on the game's device, kept in the texture cache.
.globl _game_load_bitmap
_game_load_bitmap:
    signature_location load_bitmap_function
    push edi                            // 57
    {load} mov edi, eax                 // 8B F8
    cmp dword ptr [edi + 0x24], -1      // 83 7F 24 FF
    jne 1f
    mov dword ptr [edi + 0x24], 0       // C7 47 24 00 00 00 00
    push dword ptr [esp + 0xC]          // FF 74 24 0C: the second flag
    push dword ptr [esp + 0xC]          // FF 74 24 0C: the first flag
    push edi                            // 57
    operand_location texture_cache, 2
    push dword ptr [game_texture_cache_pointer]     // FF 35: the texture cache
    call _standin_load_bitmap           // E8
    add esp, 16                         // 83 C4 10
    jmp 2f
1:
    push edi
    call _standin_bitmap_already_loaded
    add esp, 4
2:
    pop edi
    ret

// ---------------------------------------------------------------------------------------------
// The client's games and its server connection.
// ---------------------------------------------------------------------------------------------
// Starts a multiplayer game on a map: cdecl (map name) -> AL.
game_entry game_start_multiplayer_game, 1
game_start_multiplayer_game:
    mov eax, dword ptr [esp + 4]
    signature_location load_map_function_multiplayer_call
    call _game_load_map                 // E8
    test al, al                         // 84 C0
    jz 1f                               // 74
    mov word ptr [_game_network_server_type], 2     // 66 C7 05: a local host
1:
    ret

// Starts a single player game on a map: cdecl (map name) -> AL.
game_entry game_start_singleplayer_game, 1
game_start_singleplayer_game:
    mov eax, dword ptr [esp + 4]
    signature_location load_map_function_singleplayer_call
    call _game_load_map                 // E8
    test al, al                         // 84 C0
    jz 1f                               // 74
    mov byte ptr [_game_time_state + 1], 1   // C6 05: a single player game
1:
    ret

// Connects to a server: cdecl (the server's address record: IPv4 address at 0, port at 0x12; the
// password record: the wide password 2 bytes in).
game_entry game_connect_to_server, 2
game_connect_to_server:
    push ebx
    mov ebx, dword ptr [esp + 8]        // EBX = the address record
    mov ecx, dword ptr [esp + 0xC]      // ECX = the password record
    signature_location server_connect_function_call
    call game_network_connect           // E8
    test eax, eax                       // 85 C0
    setnz al
    pop ebx
    ret

// The connection itself: EBX = the address record, ECX = the password record -> EAX. The stand-in
// has no network; the attempt is recorded and fails.
game_network_connect:
    push ecx
    push ebx
    call _standin_network_connect
    add esp, 8
    ret

// ---------------------------------------------------------------------------------------------
// The client's state tables and the pause state.
// ---------------------------------------------------------------------------------------------
// The sum of the element bounds of the effect, decal and particle tables.
.globl _game_client_table_bounds
_game_client_table_bounds:
    signature_location effect_table_address, 1
    mov eax, dword ptr [game_effect_table_pointer]      // A1
    movzx eax, word ptr [eax + 0x2E]    // 0F B7 40 2E
    push eax
    signature_location decal_table_address, 1
    mov eax, dword ptr [game_decal_table_pointer]       // A1
    movzx ecx, word ptr [eax + 0x2E]    // 0F B7 48 2E
    pop eax
    add eax, ecx
    signature_location particle_table_address, 2
    mov edx, dword ptr [game_particle_table_pointer]    // 8B 15
    movzx ecx, word ptr [edx + 0x2E]    // 0F B7 4A 2E
    add eax, ecx
    ret

// Whether the game is paused: AL.
.globl _game_paused
_game_paused:
    signature_location game_paused_flag_address, 2
    mov ecx, dword ptr [game_time_state_pointer]        // 8B 0D
    mov al, byte ptr [ecx + 2]          // 8A 41 02
    ret

// ---------------------------------------------------------------------------------------------
// The loading screen.
// ---------------------------------------------------------------------------------------------
// Draws the loading screen while it shows; begins by loading its state word. The game's frame calls
// it after its stages (and so does whoever draws frames while the game loads a map).
.globl _game_loading_screen_render
_game_loading_screen_render:
    signature_location loading_screen_handler
    signature_location loading_screen_render_function
    mov eax, dword ptr [_game_loading_screen_state]     // A1: the loading screen's state
    test eax, eax                       // 85 C0
    jz 1f                               // 74
    mov edx, dword ptr [_game_loading_screen_background_color]  // 8B 15: EDX = the background's colour
    push 0                              // 6A 00
    push 0                              // 6A 00
    push eax                            // 50
    signature_location loading_screen_background_render_call
    call game_loading_screen_draw_background    // E8
    add esp, 12                         // 83 C4 0C: the game removes the three arguments
    inc dword ptr [_game_loading_screen_frames] // FF 05
1:
    call _standin_loading_screen_rendered      // the frame's time passes while the game waits for a map
    ret

// The game's own background of the loading screen: cdecl (state, two more words), EDX = its colour.
game_loading_screen_draw_background:
    push edx
    call _standin_draw_loading_screen_background
    add esp, 4
    ret

#endif
