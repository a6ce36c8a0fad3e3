// A text made on the C++ side (a name, an exception's message), copied into a buffer on the native stack,
// so that it can be pushed or raised once the C++ objects that made it are gone: a Lua error would skip
// their destructors.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace Vornelt::Plugins {

struct CopiedText {
    /// Zero-terminated. The texts copied here are far shorter; a longer one is cut.
    char text[256];
    std::size_t length;
};

namespace CopiedTexts {

inline void copy(CopiedText &into, std::string_view text) noexcept {
    into.length = text.copy(into.text, sizeof(into.text) - 1);
    into.text[into.length] = '\0';
}

} // namespace CopiedTexts

/// The text that `make_text` returns (a std::string), or an empty text when it throws. Never throws.
template <typename MakeText>
CopiedText copy_text(MakeText &&make_text) noexcept {
    CopiedText result{};
    try {
        CopiedTexts::copy(result, make_text());
    }
    catch(...) {
        CopiedTexts::copy(result, "");
    }
    return result;
}

/// Runs `body`; true when it returns, false when it throws, with the exception's message (or "Unknown
/// error.") copied into `failure`. Never throws.
template <typename Body>
bool run_copying_failure(Body &&body, CopiedText &failure) noexcept {
    try {
        body();
        return true;
    }
    catch(const std::exception &error) {
        CopiedTexts::copy(failure, error.what());
    }
    catch(...) {
        CopiedTexts::copy(failure, "Unknown error.");
    }
    return false;
}

} // namespace Vornelt::Plugins
