/*
 * Turns an unhandled exception into one line of text and hands it to a callback.
 * end_crashes_with_a_report stores the callback and installs a process-wide filter; on a crash the
 * filter passes on what describe_crash builds from the cause, the address and the module around
 * it.
 */
#include "crash_report.hpp"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <iterator>

namespace Standin {

namespace {

// Null until end_crashes_with_a_report sets it; the filter then reports nothing.
void (*crash_reporter)(const std::string &) = nullptr;

// `digits` is a minimum width, padded with zeros: 0x1A2B gives "0x00001A2B" with 8 and "0x1A2B"
// with 1.
std::string hex(std::uintptr_t value, int digits = 8) {
    char text[24];
    std::snprintf(text, sizeof(text), "0x%0*lX", digits, static_cast<unsigned long>(value));
    return text;
}

/// The name of the file of the module whose image holds `address`, and the image's base; an empty
/// name when the address lies in no image (a jump into freed or random memory).
std::string module_at(const void *address, std::uintptr_t &base) {
    MEMORY_BASIC_INFORMATION region{};
    if(VirtualQuery(address, &region, sizeof(region)) == 0 || region.Type != MEM_IMAGE) {
        return {};
    }
    // Set before the name is looked up, so the offset is right even for an unnamed module. For an
    // image, the allocation base is also the module's handle.
    base = reinterpret_cast<std::uintptr_t>(region.AllocationBase);
    wchar_t path[MAX_PATH];
    const DWORD length =
        GetModuleFileNameW(static_cast<HMODULE>(region.AllocationBase), path, static_cast<DWORD>(std::size(path)));
    // A length equal to the buffer size means the path was cut off, so its file name cannot be
    // relied on.
    if(length == 0 || length >= std::size(path)) {
        return "an unnamed module";
    }
    const wchar_t *name = path;
    for(const wchar_t *c = path; *c != L'\0'; c++) {
        name = *c == L'\\' || *c == L'/' ? c + 1 : name;
    }
    // A UTF-16 unit takes at most three bytes in UTF-8, so any name from `path` fits.
    char narrow[MAX_PATH * 3];
    const int size = WideCharToMultiByte(CP_UTF8, 0, name, -1, narrow, sizeof(narrow), nullptr, nullptr);
    return size > 0 ? std::string(narrow) : "an unnamed module";
}

std::string what_happened(const EXCEPTION_RECORD &exception) {
    switch(exception.ExceptionCode) {
    case EXCEPTION_ACCESS_VIOLATION:
        if(exception.NumberParameters >= 2) {
            // For an access violation the first parameter is the kind of access (0 read, 1 write,
            // 8 execute) and the second the address that was accessed, not that of the
            // instruction.
            const ULONG_PTR kind = exception.ExceptionInformation[0];
            const char *access = kind == 0 ? "read" : kind == 8 ? "execute" : "write";
            return std::string("page fault on ") + access + " access to " + hex(exception.ExceptionInformation[1]);
        }
        return "page fault";
    case EXCEPTION_STACK_OVERFLOW:
        return "stack overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION:
        return "privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return "integer division by zero";
    case EXCEPTION_BREAKPOINT:
        return "breakpoint";
    default:
        return "exception " + hex(exception.ExceptionCode);
    }
}

LONG WINAPI report_and_end(EXCEPTION_POINTERS *pointers) {
    if(crash_reporter != nullptr && pointers != nullptr && pointers->ExceptionRecord != nullptr) {
        crash_reporter(describe_crash(*pointers->ExceptionRecord));
    }
    // The process ends with the exception's code, as when no debugger is set up.
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

std::string describe_crash(const EXCEPTION_RECORD &exception) {
    const auto address = reinterpret_cast<std::uintptr_t>(exception.ExceptionAddress);
    std::string description = what_happened(exception) + " at " + hex(address);
    std::uintptr_t base = 0;
    const std::string module = module_at(exception.ExceptionAddress, base);
    if(module.empty()) {
        return description + ", outside every module";
    }
    // With base 0x10000000, a crash at 0x1000A2B0 in a.dll ends in "at 0x1000A2B0 in
    // a.dll+0xA2B0"; the offset stays the same wherever the module is loaded.
    return description + " in " + module + "+" + hex(address - base, 1);
}

void end_crashes_with_a_report(void (*report)(const std::string &description)) {
    // Stored before the filter is installed, so the filter finds it from its first call.
    crash_reporter = report;
    SetUnhandledExceptionFilter(report_and_end);
}

} // namespace Standin
