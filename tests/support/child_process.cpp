/*
 * Starts a program as a child process, with its output sent to a file if one is named, and gives
 * back its exit code. The constructor quotes the arguments into one command line and keeps the
 * process handle. That handle belongs to a single object: a move empties the source. wait() ends a
 * child that exceeds the time limit, and the destructor ends one that is still running.
 */
#include "child_process.hpp"

#include <windows.h>

#include <stdexcept>

namespace VorneltTest {

namespace {
// Only for a child that hangs: a busy machine may take minutes for a long scenario.
constexpr DWORD child_timeout_ms = 600'000;
} // namespace

// The quotes are put on in every case, so an empty argument survives as "".
std::wstring quote_argument(const std::wstring &argument) {
    // Backslashes are literal unless they precede a quote: those are doubled, and the quote escaped.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for(wchar_t c : argument) {
        if(c == L'\\') {
            backslashes++;
            continue;
        }
        // For a\"b one backslash precedes the quote, giving 1 * 2 + 1 = 3 backslashes and then the
        // quote.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end come before the closing quote, and undoubled the last would escape
    // it.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

ChildProcess::ChildProcess(const std::filesystem::path &executable, const std::vector<std::wstring> &arguments,
                           const std::filesystem::path &working_directory, const std::filesystem::path &output) {
    std::wstring command_line = quote_argument(executable.wstring());
    for(const auto &argument : arguments) {
        command_line += L" " + quote_argument(argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    HANDLE output_file = INVALID_HANDLE_VALUE;
    if(!output.empty()) {
        SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
        output_file = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if(output_file == INVALID_HANDLE_VALUE) {
            throw std::runtime_error("cannot create " + output.filename().string());
        }
        // This flag replaces all three standard handles, so the input is passed on too.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output_file;
        startup.hStdError = output_file;
    }
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the mutable buffer. Handles are
    // inherited only when there is an output file.
    BOOL started =
        CreateProcessW(executable.c_str(), command_line.data(), nullptr, nullptr, output_file != INVALID_HANDLE_VALUE,
                       0, nullptr, working_directory.c_str(), &startup, &process);
    if(output_file != INVALID_HANDLE_VALUE) {
        CloseHandle(output_file);
    }
    if(!started) {
        throw std::runtime_error("cannot start " + executable.filename().string() + ": error " +
                                 std::to_string(GetLastError()));
    }
    CloseHandle(process.hThread);
    process_ = process.hProcess;
}

ChildProcess::ChildProcess(ChildProcess &&other) noexcept : process_(other.process_) {
    // Otherwise both destructors would close the same handle.
    other.process_ = nullptr;
}

ChildProcess::~ChildProcess() {
    if(process_ != nullptr) {
        if(WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
            TerminateProcess(process_, 0xDEAD);
        }
        CloseHandle(process_);
    }
}

int ChildProcess::wait() {
    if(WaitForSingleObject(process_, child_timeout_ms) != WAIT_OBJECT_0) {
        TerminateProcess(process_, 0xDEAD);
        // Termination is asynchronous: without this wait the exit code could still read as that of
        // a running process.
        WaitForSingleObject(process_, INFINITE);
    }
    DWORD exit_code = 0;
    GetExitCodeProcess(process_, &exit_code);
    // Codes above 0x7FFFFFFF, such as 0xC0000005, come out negative.
    return static_cast<int>(exit_code);
}

} // namespace VorneltTest
