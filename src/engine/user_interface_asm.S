// The game-call stubs of the user interface, the HUD, input and sound: the game's widget functions,
// its HUD bitmap drawing, its button names and its sound playing. Each is cdecl, the caller removing
// its arguments, and does nothing (returning 0 where it returns a value) when the game function's
// signature is absent.
.intel_syntax noprefix
#include "game_call.inc"

GAME_TARGET_CACHE widget_create_target, "widget_create_function"
GAME_TARGET_CACHE widget_open_target, "widget_open_function"
GAME_TARGET_CACHE widget_close_target, "widget_close_function"
GAME_TARGET_CACHE widget_find_target, "widget_find_function"
GAME_TARGET_CACHE widget_focus_target, "widget_focus_function"
GAME_TARGET_CACHE widget_list_item_index_target, "widget_list_item_index_function"
GAME_TARGET_CACHE widget_memory_release_target, "widget_memory_release_function"
GAME_TARGET_CACHE draw_hud_bitmap_target, "draw_hud_bitmap_function"
GAME_TARGET_CACHE button_name_target, "get_button_name_function"
GAME_TARGET_CACHE play_sound_target, "play_sound_function"

.set float_one, 0x3F800000

// CALL_WITH_TWO_STACK_WORDS: calls the target in EAX with this stub's two stack arguments, in their
// order, and removes them; EAX = what the game returns.
.macro CALL_WITH_TWO_STACK_WORDS
    push dword ptr [esp + 8]
    push dword ptr [esp + 8]
    call eax
    add esp, 8
.endm

.text
// Widget *create_widget_asm(uint32_t definition_tag, Widget *parent)
// Stack for the game: 0, the definition tag, the parent, 0, 0xFFFFFFFF three times. EAX = the new widget.
EXPORT_STUB create_widget_asm
.globl _create_widget_asm
_create_widget_asm:
    LOAD_GAME_TARGET widget_create_target
    test eax, eax
    jz 1f
    push -1
    push -1
    push -1
    push 0
    push dword ptr [esp + 0x18]         // the parent
    push dword ptr [esp + 0x18]         // the definition tag
    push 0
    call eax
    add esp, 28
1:
    ret

// Widget *open_widget_asm(Widget *root, uint32_t definition_tag)
EXPORT_STUB open_widget_asm
.globl _open_widget_asm
_open_widget_asm:
    LOAD_GAME_TARGET widget_open_target
    test eax, eax
    jz 1f
    CALL_WITH_TWO_STACK_WORDS           // the root, the definition tag
1:
    ret

// void close_widget_asm(Widget *widget): EAX = the widget.
EXPORT_STUB close_widget_asm
.globl _close_widget_asm
_close_widget_asm:
    LOAD_GAME_TARGET widget_close_target
    test eax, eax
    jz 1f
    mov ecx, eax
    mov eax, dword ptr [esp + 4]
    call ecx
1:
    ret

// Widget *find_widget_asm(Widget *root, uint32_t definition_tag): EAX = the widget or null.
EXPORT_STUB find_widget_asm
.globl _find_widget_asm
_find_widget_asm:
    LOAD_GAME_TARGET widget_find_target
    test eax, eax
    jz 1f
    CALL_WITH_TWO_STACK_WORDS           // the root, the definition tag
1:
    ret

// void focus_widget_asm(Widget *parent, Widget *widget): EAX = the parent, ECX = the widget.
EXPORT_STUB focus_widget_asm
.globl _focus_widget_asm
_focus_widget_asm:
    LOAD_GAME_TARGET widget_focus_target
    test eax, eax
    jz 1f
    mov edx, eax
    mov eax, dword ptr [esp + 4]
    mov ecx, dword ptr [esp + 8]
    call edx
1:
    ret

// uint16_t get_widget_list_item_index_asm(Widget *widget): ESI = the widget (restored); AX = the index.
EXPORT_STUB get_widget_list_item_index_asm
.globl _get_widget_list_item_index_asm
_get_widget_list_item_index_asm:
    push esi
    LOAD_GAME_TARGET widget_list_item_index_target
    test eax, eax
    jz 1f
    mov esi, dword ptr [esp + 8]
    call eax
1:
    pop esi
    ret

// void free_widget_asm(Widget *widget)
EXPORT_STUB free_widget_asm
.globl _free_widget_asm
_free_widget_asm:
    LOAD_GAME_TARGET widget_memory_release_target
    test eax, eax
    jz 1f
    push dword ptr [esp + 4]
    call eax
    add esp, 4
1:
    ret

// void hud_draw_bitmap_sprite(const Point2DInt *position, uint32_t color, const BitmapData *bitmap_data,
//                             const BitmapGroupSprite *sprite)
// EDI = the sprite's bounds (8 bytes into it), EDX = EBP = the bitmap data, ECX = 0; stack: 2, the
// position's address, 1.0, 0, the colour. Preserving.
EXPORT_STUB hud_draw_bitmap_sprite
.globl _hud_draw_bitmap_sprite
_hud_draw_bitmap_sprite:
    pushfd
    pushad                              // the arguments start at [esp + 40]
    LOAD_GAME_TARGET draw_hud_bitmap_target
    test eax, eax
    jz 1f
    mov ebx, eax
    push dword ptr [esp + 44]           // the colour
    push 0
    push float_one
    push dword ptr [esp + 52]           // the position's address
    push 2
    mov edi, dword ptr [esp + 72]       // the sprite
    add edi, 8
    mov edx, dword ptr [esp + 68]       // the bitmap data
    mov ebp, edx
    xor ecx, ecx
    call ebx
    add esp, 20
1:
    popad
    popfd
    ret

// void get_string_name_for_button(uint32_t device, uint32_t button_shifted, wchar_t *name)
// EAX = the address of the two words (the device, the button shifted left by 16 bits), ECX = the
// name's buffer of 70 wide characters; the same two words on the stack.
EXPORT_STUB get_string_name_for_button
.globl _get_string_name_for_button
_get_string_name_for_button:
    LOAD_GAME_TARGET button_name_target
    test eax, eax
    jz 1f
    mov edx, eax
    push dword ptr [esp + 8]            // the button's word
    push dword ptr [esp + 8]            // the device's word
    lea eax, [esp + 12]                 // this stub's own two words
    mov ecx, dword ptr [esp + 20]       // the buffer
    call edx
    add esp, 8
1:
    ret

// void play_sound_asm(uint32_t sound_tag)
// Stack for the game: the sound tag, the address of a 12-byte record (16-bit 0 at 0, 1.0 at 4 and
// at 8), 0xFFFFFFFF, 0 four times. Preserving; a sound tag of 0xFFFFFFFF calls nothing.
EXPORT_STUB play_sound_asm
.globl _play_sound_asm
_play_sound_asm:
    pushfd
    pushad                              // the argument at [esp + 40]
    cmp dword ptr [esp + 40], -1
    je 1f
    LOAD_GAME_TARGET play_sound_target
    test eax, eax
    jz 1f
    push float_one                      // the record: 1.0 at 8
    push float_one                      // 1.0 at 4
    push 0                              // 0 at 0 (16 bits, the rest zero)
    mov ecx, esp                        // the record's address
    push 0
    push 0
    push 0
    push 0
    push -1
    push ecx
    push dword ptr [esp + 76]           // the sound tag
    call eax
    add esp, 40
1:
    popad
    popfd
    ret
