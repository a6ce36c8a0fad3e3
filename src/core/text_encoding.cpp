/*
 * Converts text between Windows code pages and wide text, choosing the converter by the resolved
 * code page: UTF-8 goes through the framework's own functions, other pages through decode_with and
 * encode_with. Those two call Win32 twice, first for the length and then to fill a string of that
 * size, and return nothing on failure. The strict decode passes that on, while decode_lossy and
 * encode turn it into an empty string.
 */
#include "core/text_encoding.hpp"

#include <windows.h>

#include <climits>
#include <string>

#include "core/utf8_text.hpp"

namespace Vornelt::TextEncoding {

namespace {

UINT resolve(unsigned code_page) {
    // CP_ACP is only an alias, so it is replaced by the real page number; otherwise a system whose
    // ANSI code page is UTF-8 would miss the comparisons with CP_UTF8.
    return code_page == CP_ACP ? GetACP() : code_page;
}

std::optional<std::wstring> decode_with(std::string_view text, unsigned code_page, DWORD flags) {
    // Win32 reports a length of zero as an error, so empty text is answered here and not mistaken
    // for invalid text.
    if(text.empty()) {
        return std::wstring();
    }
    if(text.size() > INT_MAX) {
        return std::nullopt;
    }
    UINT page = resolve(code_page);
    int length = static_cast<int>(text.size());
    // With an explicit length no terminating zero is counted: a two-byte character of code page
    // 932 gives a wide_length of 1.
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
    // The sizing call may have set the flag already; clearing it leaves the answer to the call
    // that writes the text.
    if(used_default != nullptr) {
        *used_default = FALSE;
    }
    if(WideCharToMultiByte(page, flags, text.data(), length, narrow.data(), narrow_length, default_char,
                           used_default) != narrow_length) {
        return std::nullopt;
    }
    return narrow;
}

// The wide text of Windows as the UTF-16 units of the framework's own conversions, and back.
std::wstring wide_of(std::u16string_view units) {
    // Unit by unit is enough, as wchar_t has 16 bits on Windows; surrogate pairs pass through
    // unchanged.
    return std::wstring(units.begin(), units.end());
}

std::u16string units_of(std::wstring_view wide) {
    return std::u16string(wide.begin(), wide.end());
}

} // namespace

// UTF-8, also where it is the ANSI code page, is converted by the framework's own decoder and encoder;
// every other code page by Windows.

std::optional<std::wstring> decode(std::string_view text, unsigned code_page) {
    if(resolve(code_page) == CP_UTF8) {
        auto units = decode_utf8(text);
        return units ? std::optional(wide_of(*units)) : std::nullopt;
    }
    return decode_with(text, code_page, MB_ERR_INVALID_CHARS);
}

std::wstring decode_lossy(std::string_view text, unsigned code_page) {
    if(resolve(code_page) == CP_UTF8) {
        return wide_of(decode_utf8_lossy(text));
    }
    // Without MB_ERR_INVALID_CHARS invalid bytes do not fail the call.
    return decode_with(text, code_page, 0).value_or(std::wstring());
}

std::string encode(std::wstring_view text, unsigned code_page, char replacement, bool &complete) {
    UINT page = resolve(code_page);
    if(page == CP_UTF8) {
        // UTF-8 holds every character: only an unpaired surrogate has no form there.
        auto narrow = encode_utf8(units_of(text));
        complete = narrow.has_value();
        return narrow.value_or(std::string());
    }
    char default_char[2] = {replacement, '\0'};
    BOOL used_default = FALSE;
    // With code page 1252 and '?' as replacement, U+0100 becomes '?' rather than the look-alike
    // 'A', and complete ends up false.
    auto narrow = encode_with(text, page, WC_NO_BEST_FIT_CHARS, default_char, &used_default);
    complete = narrow.has_value() && !used_default;
    return narrow.value_or(std::string());
}

std::filesystem::path path_from(std::string_view text, unsigned code_page) {
    return std::filesystem::path(decode_lossy(text, code_page));
}

std::string utf8_from_wide(std::wstring_view text) {
    return encode_utf8_lossy(units_of(text));
}

std::string utf8_from(const std::filesystem::path &path) {
    return utf8_from_wide(path.native());
}

} // namespace Vornelt::TextEncoding
