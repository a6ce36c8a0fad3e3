/*
 * Replaces a file's contents by way of a temporary file beside it, and renames a file out of the
 * way under a free name. The new contents are written, flushed and closed before they are moved
 * over the target, so a failure up to then leaves the old contents in place. Both functions report
 * failure through their return value, exceptions included.
 */
#include "core/file_replace.hpp"

#include <windows.h>

#include <climits>
#include <string>

namespace Vornelt {

namespace {

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    ~FileHandle() { close(); }

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    // Forgets the handle even when CloseHandle fails, so the destructor doesn't close it again; a
    // repeated call returns true.
    bool close() {
        bool closed = true;
        if(valid()) {
            closed = CloseHandle(handle_) != 0;
            handle_ = INVALID_HANDLE_VALUE;
        }
        return closed;
    }

private:
    HANDLE handle_;
};

bool write_all(HANDLE file, std::string_view contents) {
    while(!contents.empty()) {
        DWORD chunk = contents.size() > 0x100000 ? 0x100000 : static_cast<DWORD>(contents.size());
        DWORD written = 0;
        // A write of zero bytes counts as a failure, since the loop would otherwise never end.
        if(!WriteFile(file, contents.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        contents.remove_prefix(written);
    }
    return true;
}

bool write_new_file(const std::wstring &path, std::string_view contents) {
    FileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if(!file.valid()) {
        return false;
    }
    bool written = write_all(file.get(), contents) && FlushFileBuffers(file.get());
    // close() comes first so that it runs even after a failed write; its own failure also fails
    // the file.
    return file.close() && written;
}

} // namespace

bool replace_file_contents(const std::filesystem::path &target, std::string_view contents) noexcept {
    try {
        std::wstring target_name = target.wstring();
        std::wstring temporary = target_name + L".tmp";
        if(!write_new_file(temporary, contents) ||
           !MoveFileExW(temporary.c_str(), target_name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DeleteFileW(temporary.c_str());
            return false;
        }
        return true;
    }
    catch(...) {
        return false;
    }
}

std::optional<std::filesystem::path> move_file_aside(const std::filesystem::path &path,
                                                     const std::wstring &suffix) noexcept {
    try {
        std::wstring source = path.wstring();
        for(int attempt = 1; attempt <= 100; attempt++) {
            std::wstring destination = source + suffix;
            if(attempt > 1) {
                // With the suffix ".bak", "a.txt" is tried as "a.txt.bak", then "a.txt.bak.2", up
                // to "a.txt.bak.100".
                destination += L"." + std::to_wstring(attempt);
            }
            if(MoveFileExW(source.c_str(), destination.c_str(), MOVEFILE_WRITE_THROUGH)) {
                return std::filesystem::path(destination);
            }
            DWORD error = GetLastError();
            // The move doesn't replace existing files, so a taken name fails and leads to the next
            // number; any other error ends the search.
            if(error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
                return std::nullopt;
            }
        }
    }
    catch(...) {
    }
    return std::nullopt;
}

} // namespace Vornelt
