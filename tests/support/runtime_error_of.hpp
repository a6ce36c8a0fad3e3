// The message of the runtime error that an action throws, for tables of error cases.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace VorneltTest {

/// The message of the std::runtime_error that `action` throws; "(nothing thrown)" when it throws none.
inline std::string runtime_error_of(const std::function<void()> &action) {
    try {
        action();
    }
    catch(const std::runtime_error &error) {
        return error.what();
    }
    return "(nothing thrown)";
}

} // namespace VorneltTest
