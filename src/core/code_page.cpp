#include "code_page.hpp"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace Vornelt {

namespace {

/// `text` as UTF-16 by `code_page`; empty on failure (invalid input with MB_ERR_INVALID_CHARS).
std::optional<std::wstring> to_wide(UINT code_page, DWORD flags, std::string_view text) {
    if(text.size() > INT_MAX) {
        return std::nullopt;
    }
    int size = static_cast<int>(text.size());
    int length = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
    if(length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if(MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), length) != length) {
        return std::nullopt;
    }
    return wide;
}

/// `wide` in `code_page`; empty on failure or, when `lossless` is asked, when a character had to be replaced.
std::optional<std::string> from_wide(UINT code_page, const std::wstring &wide, bool lossless) {
    if(wide.size() > INT_MAX) {
        return std::nullopt;
    }
    int size = static_cast<int>(wide.size());
    // UTF-8 and UTF-7 take neither the flags nor the replacement report.
    bool checked = lossless && code_page != CP_UTF8 && code_page != CP_UTF7;
    DWORD flags = checked ? WC_NO_BEST_FIT_CHARS : 0;
    int length = WideCharToMultiByte(code_page, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if(length <= 0) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    BOOL replaced = FALSE;
    if(WideCharToMultiByte(code_page, flags, wide.data(), size, text.data(), length, nullptr,
                           checked ? &replaced : nullptr) != length ||
       replaced) {
        return std::nullopt;
    }
    return text;
}

} // namespace

std::string ansi_to_utf8(std::string_view text) {
    if(text.empty()) {
        return {};
    }
    auto wide = to_wide(GetACP(), 0, text);
    auto utf8 = wide ? from_wide(CP_UTF8, *wide, false) : std::nullopt;
    if(!utf8) {
        throw std::runtime_error("Could not convert text from the ANSI code page to UTF-8");
    }
    return *utf8;
}

std::optional<std::string> utf8_to_ansi(std::string_view text) {
    if(text.empty()) {
        return std::string();
    }
    auto wide = to_wide(CP_UTF8, MB_ERR_INVALID_CHARS, text);
    if(!wide) {
        return std::nullopt;
    }
    return from_wide(GetACP(), *wide, true);
}

} // namespace Vornelt
