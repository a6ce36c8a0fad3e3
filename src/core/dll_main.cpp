#include <windows.h>

// The library entry point. Start-up runs here on process attach.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
