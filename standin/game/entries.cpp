// The counts of the game's entries by stack alignment (entries.S adds to them), in the transcript at
// the game's end and, when the environment variable STANDIN_ENTRY_COUNTS names a folder, in a file of
// the process's own there as it exits (tools/entry_alignment_counts.py adds the files of a test run up).
#include "entries.hpp"

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string>

extern "C" {
// By alignment, 4 bytes each: the count of alignment A lies A bytes in. entries.S adds to them with a
// locked add.
std::uint32_t standin_entry_alignments[4] = {};
}

namespace Standin {

std::array<std::uint32_t, 4> entries_by_alignment() {
    std::array<std::uint32_t, 4> counts{};
    for(std::size_t index = 0; index < counts.size(); index++) {
        counts[index] = __atomic_load_n(&standin_entry_alignments[index], __ATOMIC_RELAXED);
    }
    return counts;
}

std::string entries_by_alignment_line() {
    const std::array<std::uint32_t, 4> counts = entries_by_alignment();
    std::string line = "game entries by stack alignment:";
    for(std::size_t index = 0; index < counts.size(); index++) {
        line +=
            (index == 0 ? " " : ", ") + std::to_string(stack_alignments[index]) + ": " + std::to_string(counts[index]);
    }
    return line;
}

namespace {

/// The counts, written as the process ends in order.
struct CountsWrittenAtExit {
    ~CountsWrittenAtExit() { standin_write_entry_counts(); }
} counts_written_at_exit;

} // namespace

} // namespace Standin

extern "C" __declspec(dllexport) void standin_write_entry_counts() {
    wchar_t folder[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"STANDIN_ENTRY_COUNTS", folder, MAX_PATH);
    if(length == 0 || length >= MAX_PATH) {
        return;
    }
    const std::string line = Standin::entries_by_alignment_line() + "\n";
    for(unsigned attempt = 0; attempt < 100; attempt++) {
        wchar_t name[64];
        std::swprintf(name, std::size(name), L"\\entries-%lu-%u.txt", GetCurrentProcessId(), attempt);
        const std::wstring path = std::wstring(folder, length) + name;
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if(file == INVALID_HANDLE_VALUE) {
            if(GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return;
        }
        DWORD written = 0;
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(file);
        return;
    }
}
