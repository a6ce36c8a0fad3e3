// The framework's own UTF-8 conversions: well-formed text both ways, every kind of ill-formed sequence
// refused or replaced as the Unicode Standard recommends (its examples of maximal subparts), and the
// same results as Windows' own conversions where Windows' are fixed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/utf8_text.hpp"

namespace Vornelt::TextEncoding {
namespace {

// Runs decode_utf8, decode_utf8_lossy, encode_utf8 and encode_utf8_lossy over fixed tables and
// then over random short texts. The strict pair answers ill-formed input with an empty optional,
// while the lossy pair puts U+FFFD in its place. Expected values for the tables are written out by
// hand; those for the random texts come from the Windows API through windows_decode and
// windows_encode. The hex helpers spell texts out as codes, so that a failure message can be read
// even where the text cannot be printed.
std::u16string units(std::initializer_list<char16_t> list) {
    return std::u16string(list);
}

// A unit becomes a space and four digits, so the pair for U+1F600 reads " D83D DE00"; those five
// characters and the ending zero fit the buffer of eight.
std::string hex(std::u16string_view text) {
    std::string out;
    char unit[8];
    for(char16_t c : text) {
        std::snprintf(unit, sizeof(unit), " %04X", static_cast<unsigned>(static_cast<std::uint16_t>(c)));
        out += unit;
    }
    return out;
}

std::string hex(std::string_view text) {
    std::string out;
    char byte[8];
    for(char c : text) {
        // Without the step through unsigned char, a signed char of 0x80 would widen to 0xFFFFFF80
        // and print as far more than two digits.
        std::snprintf(byte, sizeof(byte), " %02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += byte;
    }
    return out;
}

struct WellFormed {
    std::string utf8;
    std::u16string wide;
};

// The rows stand on both sides of each change of length (U+007F and U+0080, U+07FF and U+0800,
// U+FFFF and U+10000), on both sides of the surrogates, and at the last code point. For example,
// E2 82 AC carries the bits 2, 02 and 2C, which join to 0x20AC. The row with a zero inside passes
// its length, 3, because a plain literal would end at that zero.
const WellFormed well_formed[] = {
    {"", u""},
    {std::string("a\0b", 3), units({0x61, 0, 0x62})},
    {"\x7F", units({0x7F})},
    {"\xC2\x80", units({0x80})},
    {"\xC3\xA9t\xC3\xA9", units({0xE9, 0x74, 0xE9})},
    {"\xDF\xBF", units({0x7FF})},
    {"\xE0\xA0\x80", units({0x800})},
    {"\xE2\x82\xAC", units({0x20AC})},
    {"\xED\x9F\xBF", units({0xD7FF})},
    {"\xEE\x80\x80", units({0xE000})},
    {"\xEF\xBF\xBD", units({0xFFFD})},
    {"\xEF\xBF\xBF", units({0xFFFF})},
    {"\xF0\x90\x80\x80", units({0xD800, 0xDC00})},
    {"\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
    {"\xF4\x8F\xBF\xBF", units({0xDBFF, 0xDFFF})},
};

TEST(Utf8Text, WellFormedTextConvertsBothWays) {
    for(const WellFormed &c : well_formed) {
        // Comparing an optional with a plain string also demands that a value is there, so a
        // refusal of the empty text would fail here.
        EXPECT_EQ(decode_utf8(c.utf8), c.wide) << hex(c.utf8);
        EXPECT_EQ(decode_utf8_lossy(c.utf8), c.wide) << hex(c.utf8);
        EXPECT_EQ(encode_utf8(c.wide), c.utf8) << hex(c.wide);
        EXPECT_EQ(encode_utf8_lossy(c.wide), c.utf8) << hex(c.wide);
    }
}

// Each ill-formed text with what the Standard's practice of one U+FFFD for each maximal subpart gives.
struct IllFormed {
    const char *what;
    std::string utf8;
    std::u16string replaced;
};

const char16_t R = 0xFFFD;

// A maximal subpart is the longest run that could still begin a well-formed sequence, or else a
// single byte. E2 82 before "A" is such a run and gives one R. After E0 the second byte must be A0
// to BF, so E0 9F BF falls apart into three; ED takes 80 to 9F and F4 takes 80 to 8F in the same
// way.
const IllFormed ill_formed[] = {
    {"a stray continuation byte", "\x80", units({R})},
    {"a lead byte without its continuation", "\xC2", units({R})},
    {"a sequence cut short before a letter",
     "\xE2\x82"
     "A",
     units({R, 0x41})},
    {"a four-byte sequence cut short", "\xF0\x9F\x98", units({R})},
    {"overlong forms", "\xC0\x80\xC1\xBF", units({R, R, R, R})},
    {"an overlong three-byte form", "\xE0\x9F\xBF", units({R, R, R})},
    {"an encoded surrogate", "\xED\xA0\x80", units({R, R, R})},
    {"past U+10FFFF", "\xF4\x90\x80\x80", units({R, R, R, R})},
    {"bytes that start nothing", "\xF5\xF8\xFE\xFF", units({R, R, R, R})},
    // The Unicode Standard's examples (chapter 3, "U+FFFD Substitution of Maximal Subparts").
    {"the Standard's first example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     units({0x61, R, R, R, 0x62, R, 0x63, R, R, 0x64})},
    {"non-shortest forms", "\xC0\xAF\xE0\x80\xBF\xF0\x81\x82\x41", units({R, R, R, R, R, R, R, R, 0x41})},
    {"ill-formed sequences for surrogates", "\xED\xA0\x80\xED\xBF\xBF\xED\xAF\x41",
     units({R, R, R, R, R, R, R, R, 0x41})},
    {"other ill-formed sequences", "\xF4\x91\x92\x93\xFF\x41\x80\xBF\x42", units({R, R, R, R, R, 0x41, R, R, 0x42})},
    {"truncated sequences", "\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", units({R, R, R, R, 0x41})},
};

TEST(Utf8Text, IllFormedTextIsRefusedOrEachMaximalSubpartReplaced) {
    for(const IllFormed &c : ill_formed) {
        EXPECT_EQ(decode_utf8(c.utf8), std::nullopt) << c.what;
        EXPECT_EQ(hex(decode_utf8_lossy(c.utf8)), hex(c.replaced)) << c.what;
    }
}

TEST(Utf8Text, UnpairedSurrogatesHaveNoUtf8Form) {
    struct Case {
        const char *what;
        std::u16string wide;
        std::string replaced;
    };
    // U+FFFD in UTF-8; the lossy encoder writes these three bytes once for each unpaired unit.
    const std::string r = "\xEF\xBF\xBD";
    // In the last case D800 is unpaired because another high surrogate follows, yet D83D must
    // still be tried as the start of a pair: with DE00 it makes U+1F600.
    const Case cases[] = {
        {"a high surrogate at the end", units({0x41, 0xD800}), "A" + r},
        {"a high surrogate before a letter", units({0xDBFF, 0x42}), r + "B"},
        {"a low surrogate alone", units({0xDC00}), r},
        {"a low surrogate before a high one", units({0xDFFF, 0xD800}), r + r},
        {"two high surrogates, then a low one", units({0xD800, 0xD83D, 0xDE00}), r + "\xF0\x9F\x98\x80"},
    };
    for(const Case &c : cases) {
        EXPECT_EQ(encode_utf8(c.wide), std::nullopt) << c.what;
        EXPECT_EQ(hex(encode_utf8_lossy(c.wide)), hex(c.replaced)) << c.what;
    }
}

// Windows' own conversions, as a second reading.
std::optional<std::u16string> windows_decode(const std::string &text) {
    // MultiByteToWideChar fails for a length of 0, which would read as a refusal of the empty
    // text.
    if(text.empty()) {
        return std::u16string();
    }
    // The call without a buffer only measures. Passing the size, not -1, lets zeros inside the
    // text convert and adds no ending zero.
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if(length <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(), length);
    // wchar_t is 16 bits wide on Windows, so copying element by element keeps each unit.
    return std::u16string(wide.begin(), wide.end());
}

// With WC_ERR_INVALID_CHARS an unpaired surrogate makes the call fail and gives nullopt; with 0 it
// is replaced by U+FFFD. One helper thus serves as reference for both encoders.
std::optional<std::string> windows_encode(const std::u16string &units, DWORD flags) {
    const std::wstring wide(units.begin(), units.end());
    if(wide.empty()) {
        return std::string();
    }
    const int length =
        WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if(length <= 0) {
        return std::nullopt;
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, flags, wide.data(), static_cast<int>(wide.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

TEST(Utf8Text, WhatWindowsRefusesOrAcceptsIsRefusedOrAccepted) {
    // Short texts of bytes chosen from every class of UTF-8 (ASCII, continuations of each range, leads,
    // bytes that start nothing) and of UTF-16 units (letters, surrogates of both halves, the top units).
    std::mt19937 random(36);
    const std::uint8_t bytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF,
                                  0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    const char16_t wide_units[] = {0x0041, 0x00E9, 0x07FF, 0x0800, 0xD7FF, 0xD800,
                                   0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
    int decoded = 0;
    for(int n = 0; n < 20000; n++) {
        std::string text;
        std::u16string wide;
        const int length = static_cast<int>(random() % 7);
        for(int i = 0; i < length; i++) {
            // The two texts share a length of 0 to 6 but are drawn independently; neither is a
            // translation of the other.
            text += static_cast<char>(bytes[random() % std::size(bytes)]);
            wide += wide_units[random() % std::size(wide_units)];
        }
        const auto ours = decode_utf8(text);
        ASSERT_EQ(ours, windows_decode(text)) << hex(text);
        decoded += ours.has_value();
        if(ours) {
            // Lossy decoding is compared only where the strict one succeeds; what it puts for
            // ill-formed bytes is held by the table above.
            ASSERT_EQ(decode_utf8_lossy(text), *ours) << hex(text);
        }
        ASSERT_EQ(encode_utf8(wide), windows_encode(wide, WC_ERR_INVALID_CHARS)) << hex(wide);
        ASSERT_EQ(encode_utf8_lossy(wide), windows_encode(wide, 0)) << hex(wide);
    }
    // Guards the test itself: were nearly all of the 20000 texts refused, the comparison would say
    // little about decoding.
    EXPECT_GT(decoded, 2000) << "enough of the texts are well-formed";
}

} // namespace
} // namespace Vornelt::TextEncoding
