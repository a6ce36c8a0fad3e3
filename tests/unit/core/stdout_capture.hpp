// Catches what the process writes on standard output for a while, byte for byte.
#pragma once

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "standin_runner.hpp"

namespace VorneltTest {

class StdoutCapture {
public:
    explicit StdoutCapture(std::filesystem::path file) : file_(std::move(file)) {
        std::fflush(stdout);
        saved_ = _dup(1);
        int target = _wopen(file_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0666);
        if(saved_ < 0 || target < 0 || _dup2(target, 1) != 0) {
            throw std::runtime_error("cannot catch standard output");
        }
        _close(target);
    }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;
    ~StdoutCapture() { finish(); }

    /// Stops catching and returns everything written since the start.
    std::string finish() {
        if(saved_ >= 0) {
            std::fflush(stdout);
            _dup2(saved_, 1);
            _close(saved_);
            saved_ = -1;
        }
        return read_text_file(file_);
    }

private:
    std::filesystem::path file_;
    int saved_ = -1;
};

} // namespace VorneltTest
