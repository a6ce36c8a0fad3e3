#include "core/utf8_text.hpp"

#include <cstdint>

namespace Vornelt::TextEncoding {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

/// One character read from the start of `bytes`: its code point, or none for an ill-formed sequence,
/// and how many bytes it takes (for an ill-formed sequence its maximal subpart, at least one byte).
struct Read {
    std::optional<char32_t> code_point;
    std::size_t length;
};

/// Reads by the table of well-formed byte sequences: the lead byte tells how many continuation bytes
/// follow and the range of the first of them (the others lie in 80..BF).
Read read_character(std::string_view bytes) noexcept {
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    if(lead < 0x80) {
        return {lead, 1};
    }
    std::size_t continuations = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    char32_t code_point = 0;
    if(lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        code_point = lead & 0x1F;
    }
    else if(lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        code_point = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
    }
    else if(lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        code_point = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;  // no overlong form
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    }
    else {
        return {std::nullopt, 1}; // a continuation byte, C0, C1 or F5 to FF
    }
    std::size_t length = 1;
    for(std::size_t i = 0; i < continuations; i++, length++) {
        if(length == bytes.size()) {
            return {std::nullopt, length};
        }
        const auto next = static_cast<std::uint8_t>(bytes[length]);
        if(next < low || next > high) {
            return {std::nullopt, length};
        }
        code_point = code_point << 6 | (next & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {code_point, length};
}

void append_utf16(std::u16string &wide, char32_t code_point) {
    if(code_point < 0x10000) {
        wide += static_cast<char16_t>(code_point);
        return;
    }
    code_point -= 0x10000;
    wide += static_cast<char16_t>(0xD800 + (code_point >> 10));
    wide += static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
}

/// Decodes `text`; an ill-formed sequence ends it (nothing then) or becomes U+FFFD.
std::optional<std::u16string> decode(std::string_view text, bool lossy) {
    std::u16string wide;
    wide.reserve(text.size());
    while(!text.empty()) {
        const Read read = read_character(text);
        if(!read.code_point && !lossy) {
            return std::nullopt;
        }
        append_utf16(wide, read.code_point.value_or(replacement_character));
        text.remove_prefix(read.length);
    }
    return wide;
}

bool is_high_surrogate(char32_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char32_t unit) noexcept {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void append_utf8(std::string &narrow, char32_t code_point) {
    if(code_point < 0x80) {
        narrow += static_cast<char>(code_point);
    }
    else if(code_point < 0x800) {
        narrow += static_cast<char>(0xC0 | code_point >> 6);
        narrow += static_cast<char>(0x80 | (code_point & 0x3F));
    }
    else if(code_point < 0x10000) {
        narrow += static_cast<char>(0xE0 | code_point >> 12);
        narrow += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        narrow += static_cast<char>(0x80 | (code_point & 0x3F));
    }
    else {
        narrow += static_cast<char>(0xF0 | code_point >> 18);
        narrow += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
        narrow += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        narrow += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

/// Encodes `text`; an unpaired surrogate ends it (nothing then) or becomes U+FFFD.
std::optional<std::string> encode(std::u16string_view text, bool lossy) {
    std::string narrow;
    narrow.reserve(text.size());
    for(std::size_t at = 0; at < text.size(); at++) {
        const char32_t unit = text[at];
        char32_t code_point = unit;
        if(is_high_surrogate(unit) && at + 1 < text.size() && is_low_surrogate(text[at + 1])) {
            code_point = 0x10000 + ((unit - 0xD800) << 10) + (text[++at] - 0xDC00);
        }
        else if(is_high_surrogate(unit) || is_low_surrogate(unit)) {
            if(!lossy) {
                return std::nullopt;
            }
            code_point = replacement_character;
        }
        append_utf8(narrow, code_point);
    }
    return narrow;
}

} // namespace

std::optional<std::u16string> decode_utf8(std::string_view text) {
    return decode(text, false);
}

std::u16string decode_utf8_lossy(std::string_view text) {
    return *decode(text, true);
}

std::optional<std::string> encode_utf8(std::u16string_view text) {
    return encode(text, false);
}

std::string encode_utf8_lossy(std::u16string_view text) {
    return *encode(text, true);
}

} // namespace Vornelt::TextEncoding
