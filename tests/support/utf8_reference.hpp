// UTF-8 written out from the Unicode Standard's table of well-formed byte sequences (chapter 3, table
// 3-7), apart from the framework's conversions: a character is the row of the table whose ranges its
// bytes fill; an ill-formed sequence is replaced by one U+FFFD for each maximal subpart, the longest
// start of a row that the bytes match. Fuzz targets compare the framework's conversions with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace VorneltTest::Utf8 {

/// One row of the table: the range of each of its bytes.
struct Row {
    std::size_t length;
    std::uint8_t low[4];
    std::uint8_t high[4];
};

inline constexpr Row well_formed_rows[] = {
    {1, {0x00}, {0x7F}},
    {2, {0xC2, 0x80}, {0xDF, 0xBF}},
    {3, {0xE0, 0xA0, 0x80}, {0xE0, 0xBF, 0xBF}},
    {3, {0xE1, 0x80, 0x80}, {0xEC, 0xBF, 0xBF}},
    {3, {0xED, 0x80, 0x80}, {0xED, 0x9F, 0xBF}},
    {3, {0xEE, 0x80, 0x80}, {0xEF, 0xBF, 0xBF}},
    {4, {0xF0, 0x90, 0x80, 0x80}, {0xF0, 0xBF, 0xBF, 0xBF}},
    {4, {0xF1, 0x80, 0x80, 0x80}, {0xF3, 0xBF, 0xBF, 0xBF}},
    {4, {0xF4, 0x80, 0x80, 0x80}, {0xF4, 0x8F, 0xBF, 0xBF}},
};

/// How many bytes from the start of `bytes` lie in the row's ranges, one after another.
inline std::size_t matched(const Row &row, std::string_view bytes) {
    std::size_t n = 0;
    while(n < row.length && n < bytes.size() && static_cast<std::uint8_t>(bytes[n]) >= row.low[n] &&
          static_cast<std::uint8_t>(bytes[n]) <= row.high[n]) {
        n++;
    }
    return n;
}

/// The code point of a well-formed sequence of `length` bytes: the lead byte's bits below its length
/// marker, then six bits of each continuation byte.
inline char32_t code_point_of(std::string_view bytes, std::size_t length) {
    static constexpr std::uint8_t lead_bits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code_point = static_cast<std::uint8_t>(bytes[0]) & lead_bits[length];
    for(std::size_t i = 1; i < length; i++) {
        code_point = code_point * 64 + (static_cast<std::uint8_t>(bytes[i]) & 0x3F);
    }
    return code_point;
}

/// A text's characters: each well-formed character's code point, and U+FFFD for each maximal subpart
/// of an ill-formed sequence. `well_formed` tells whether there was none.
inline std::vector<char32_t> characters(std::string_view bytes, bool &well_formed) {
    std::vector<char32_t> out;
    well_formed = true;
    while(!bytes.empty()) {
        std::size_t longest = 0;
        const Row *full = nullptr;
        for(const Row &row : well_formed_rows) {
            const std::size_t n = matched(row, bytes);
            longest = std::max(longest, n);
            if(n == row.length) {
                full = &row;
            }
        }
        if(full != nullptr) {
            out.push_back(code_point_of(bytes, full->length));
            bytes.remove_prefix(full->length);
        }
        else {
            out.push_back(0xFFFD);
            well_formed = false;
            bytes.remove_prefix(std::max<std::size_t>(longest, 1));
        }
    }
    return out;
}

/// Code points in UTF-16: one unit below U+10000, else a high and a low surrogate.
inline std::u16string utf16_of(const std::vector<char32_t> &code_points) {
    std::u16string out;
    for(char32_t c : code_points) {
        if(c < 0x10000) {
            out += static_cast<char16_t>(c);
        }
        else {
            out += static_cast<char16_t>(0xD800 | (c - 0x10000) >> 10);
            out += static_cast<char16_t>(0xDC00 | ((c - 0x10000) & 0x3FF));
        }
    }
    return out;
}

/// UTF-16 units as code points, every surrogate that is not half of a pair as U+FFFD (`paired` tells
/// whether there was none).
inline std::vector<char32_t> code_points_of(std::u16string_view units, bool &paired) {
    std::vector<char32_t> out;
    paired = true;
    for(std::size_t i = 0; i < units.size(); i++) {
        const char16_t unit = units[i];
        const bool high = unit >= 0xD800 && unit < 0xDC00;
        if(high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            out.push_back(0x10000 + (static_cast<char32_t>(unit - 0xD800) << 10) + (units[++i] - 0xDC00));
        }
        else if(unit >= 0xD800 && unit < 0xE000) {
            out.push_back(0xFFFD);
            paired = false;
        }
        else {
            out.push_back(unit);
        }
    }
    return out;
}

} // namespace VorneltTest::Utf8
