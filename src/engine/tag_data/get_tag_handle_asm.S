// std::uint32_t get_tag_handle(const char *path, std::uint32_t tag_class), cdecl.
// Calls the game's tag lookup with EDI = EBX = the class and the stack holding the path; the stub
// removes that word. The handle that the game returns in EAX is the result; flags and every other
// general register are as they were. When the "get_tag_handle" signature is absent the result is
// 0xFFFFFFFF (no tag) and nothing is called.
.intel_syntax noprefix
#include "engine/game_call.inc"

GAME_TARGET_CACHE get_tag_handle_target, "get_tag_handle"

.text
EXPORT_STUB get_tag_handle
.globl _get_tag_handle
_get_tag_handle:
    pushfd
    pushad                              // 36 bytes saved: the arguments start at [esp + 40]
    LOAD_GAME_TARGET get_tag_handle_target
    test eax, eax
    jz 1f
    {load} mov ecx, eax
    mov edi, dword ptr [esp + 44]       // the class
    {load} mov ebx, edi
    push dword ptr [esp + 40]           // the path
    call ecx
    add esp, 4
    jmp 2f
1:
    or eax, -1
2:
    mov dword ptr [esp + 28], eax       // the saved EAX: popad hands the handle back in EAX
    popad
    popfd
    ret
