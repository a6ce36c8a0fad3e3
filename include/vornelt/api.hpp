// Vornelt's exported interface.
//
// The interface is C++ with the name mangling of GCC: DLL plugins are built with mingw-w64 for i686
// (posix threads, the shared libgcc/libstdc++ runtime that ships beside vornelt.dll) and link
// against the import library libvornelt.dll.a.
#pragma once

#if !defined(_WIN32)
// A native build of the pure parts (decoders, parsers) for sanitizers and fuzzing.
#define VORNELT_API
#elif defined(VORNELT_BUILDING)
#define VORNELT_API __declspec(dllexport)
#else
#define VORNELT_API __declspec(dllimport)
#endif

// Hand-written stubs and entry points that keep an undecorated name.
#define VORNELT_C_API extern "C" VORNELT_API
