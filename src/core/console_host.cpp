/*
 * Reads the subsystem from the executable's PE headers as they are mapped in memory, and keeps the
 * answer in a static.
 */
#include "core/console_host.hpp"

#include <windows.h>

namespace Vornelt {

namespace {

bool executable_is_console_program() noexcept {
    // A null name yields the process's own executable, even when this code runs from a DLL.
    const auto *image = reinterpret_cast<const unsigned char *>(GetModuleHandleA(nullptr));
    if(image == nullptr) {
        return false;
    }
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(image);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(image + dos->e_lfanew);
    return nt->OptionalHeader.Subsystem == IMAGE_SUBSYSTEM_WINDOWS_CUI;
}

} // namespace

bool is_console_host() noexcept {
    static const bool console = executable_is_console_program();
    return console;
}

} // namespace Vornelt
