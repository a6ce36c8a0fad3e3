#include "core/text_encoding.hpp"

#include <windows.h>

#include <climits>

namespace Vornelt::TextEncoding {

namespace {

UINT resolve(unsigned code_page) {
    return code_page == CP_ACP ? GetACP() : code_page;
}

std::optional<std::wstring> decode_with(std::string_view text, unsigned code_page, DWORD flags) {
    if(text.empty()) {
        return std::wstring();
    }
    if(text.size() > INT_MAX) {
        return std::nullopt;
    }
    UINT page = resolve(code_page);
    int length = static_cast<int>(text.size());
    int wide_length = MultiByteToWideChar(page, flags, text.data(), length, nullptr, 0);
    if(wide_length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
    if(MultiByteToWideChar(page, flags, text.data(), length, wide.data(), wide_length) != wide_length) {
        return std::nullopt;
    }
    return wide;
}

std::optional<std::string> encode_with(std::wstring_view text, UINT page, DWORD flags, const char *default_char,
                                       BOOL *used_default) {
    if(text.empty()) {
        return std::string();
    }
    if(text.size() > INT_MAX) {
        return std::nullopt;
    }
    int length = static_cast<int>(text.size());
    int narrow_length = WideCharToMultiByte(page, flags, text.data(), length, nullptr, 0, default_char, used_default);
    if(narrow_length <= 0) {
        return std::nullopt;
    }
    std::string narrow(static_cast<std::size_t>(narrow_length), '\0');
    if(used_default != nullptr) {
        *used_default = FALSE;
    }
    if(WideCharToMultiByte(page, flags, text.data(), length, narrow.data(), narrow_length, default_char,
                           used_default) != narrow_length) {
        return std::nullopt;
    }
    return narrow;
}

} // namespace

std::optional<std::wstring> decode(std::string_view text, unsigned code_page) {
    return decode_with(text, code_page, MB_ERR_INVALID_CHARS);
}

std::wstring decode_lossy(std::string_view text, unsigned code_page) {
    return decode_with(text, code_page, 0).value_or(std::wstring());
}

std::string encode(std::wstring_view text, unsigned code_page, char replacement, bool &complete) {
    UINT page = resolve(code_page);
    // UTF-8 holds every character; the default-character arguments are not allowed for it.
    bool unicode = page == CP_UTF8;
    char default_char[2] = {replacement, '\0'};
    BOOL used_default = FALSE;
    auto narrow = encode_with(text, page, unicode ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS,
                              unicode ? nullptr : default_char, unicode ? nullptr : &used_default);
    complete = narrow.has_value() && !used_default;
    return narrow.value_or(std::string());
}

std::filesystem::path path_from(std::string_view text, unsigned code_page) {
    return std::filesystem::path(decode_lossy(text, code_page));
}

std::string utf8_from_wide(std::wstring_view text) {
    // Without WC_ERR_INVALID_CHARS Windows writes U+FFFD for an unpaired surrogate instead of failing.
    return encode_with(text, CP_UTF8, 0, nullptr, nullptr).value_or(std::string());
}

std::string utf8_from(const std::filesystem::path &path) {
    return utf8_from_wide(path.native());
}

} // namespace Vornelt::TextEncoding
