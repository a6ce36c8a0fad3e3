// Starts Windows programs of the build as child processes, for paths that end the process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace VorneltTest {

/// A running child process; several may run at once. The destructor ends one that still runs.
class ChildProcess {
public:
    /// Starts `executable` with `arguments` (quoted as needed) in `working_directory`; its standard output
    /// and error go to the file `output` when one is given. Throws std::runtime_error when it cannot be
    /// started.
    ChildProcess(const std::filesystem::path &executable, const std::vector<std::wstring> &arguments,
                 const std::filesystem::path &working_directory, const std::filesystem::path &output = {});
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;
    ChildProcess(ChildProcess &&other) noexcept;
    ~ChildProcess();

    /// Waits for the end (a child that runs for ten minutes is ended) and returns the exit code.
    int wait();

private:
    void *process_ = nullptr;
};

/// `argument` quoted for a Windows command line.
std::wstring quote_argument(const std::wstring &argument);

} // namespace VorneltTest
