// The loading screen's stubs in the game's code paths.
.intel_syntax noprefix

.text
// In place of the game's map loading function, with its convention: the map's name in EAX, the result
// in EAX, no stack arguments, a plain return.
.globl _load_map_override_asm
_load_map_override_asm:
    push eax
    call _load_map_override
    add esp, 4
    ret

// In place of the game's call of IDirect3D9::CreateDevice: its seven arguments are on the stack (the
// interface, adapter, device type, focus window, behaviour flags, presentation parameters and the
// device's out-pointer) and ECX holds the interface's method table. The device is created with
// D3DCREATE_MULTITHREADED (4) added to the behaviour flags, and the game goes on behind the call with
// its result in EAX and every other register as it was.
.globl _set_video_mode_asm
_set_video_mode_asm:
    or dword ptr [esp + 0x10], 4
    call dword ptr [ecx + 0x40]         // CreateDevice, slot 16; it removes its arguments
    jmp dword ptr [_set_video_mode_return]

// The before call of the hook at the game's draw call of its loading-screen background, from a cave
// that saved the flags and every register: hands on the game's EDX (the background's colour) and
// returns the answer in AL.
.globl _on_loading_screen_background_render_asm
_on_loading_screen_background_render_asm:
    push edx
    call _on_loading_screen_background_render
    add esp, 4
    ret
