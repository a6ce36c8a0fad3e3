/*
 * Overwrites the first bytes of MessageBoxA in this process with a relative jump, so that a call
 * lands in a function that logs the box and returns at once. The overwritten bytes are not kept,
 * so there is no way back to the real function afterwards.
 */
#include "message_box_recorder.hpp"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "transcript.hpp"

namespace Standin {

namespace {

int WINAPI record_message_box(HWND owner, LPCSTR text, LPCSTR caption, UINT flags) {
    transcript_printf("messagebox owner=%s caption=\"%s\" flags=0x%X text=\"%s\"", owner ? "window" : "none",
                      caption ? caption : "", flags, text ? text : "");
    return IDOK;
}

#pragma pack(push, 1)
// Packed to exactly five bytes: with default alignment, three padding bytes would separate the
// opcode from its displacement.
struct JumpRel32 { // E9 xxxxxxxx: JMP +5+xxxxxxxx
    std::uint8_t opcode;
    std::int32_t displacement;
};
#pragma pack(pop)

} // namespace

bool install_message_box_recorder() {
    HMODULE user32 = LoadLibraryW(L"user32.dll");
    auto *target = user32 ? reinterpret_cast<std::uint8_t *>(GetProcAddress(user32, "MessageBoxA")) : nullptr;
    if(target == nullptr) {
        return false;
    }
    // The processor counts the displacement from the end of the jump: for a target at 0x1000 and a
    // recorder at 0x3000 it is 0x3000 - 0x1005 = 0x1FFB.
    JumpRel32 jump{0xE9, static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&record_message_box) -
                                                   (reinterpret_cast<std::uintptr_t>(target) + sizeof(JumpRel32)))};
    DWORD old_protection = 0;
    if(!VirtualProtect(target, sizeof(jump), PAGE_EXECUTE_READWRITE, &old_protection)) {
        return false;
    }
    std::memcpy(target, &jump, sizeof(jump));
    VirtualProtect(target, sizeof(jump), old_protection, &old_protection);
    FlushInstructionCache(GetCurrentProcess(), target, sizeof(jump));
    return true;
}

} // namespace Standin
