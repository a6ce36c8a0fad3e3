#include <windows.h>

#include "core/initialize.hpp"

// The library entry point: the framework sets itself up when the game process attaches it, and
// tears nothing down at detach beyond the exit-time destructors.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if(reason == DLL_PROCESS_ATTACH) {
        Vornelt::initialize();
    }
    return TRUE;
}
