// Conversions between the ANSI code page and UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/code_page.hpp"

namespace Vornelt {
namespace {

TEST(CodePage, AsciiAndTheEmptyTextPassUnchanged) {
    for(std::string text : {"", "vornelt_version", "a \"b\" \\ #"}) {
        EXPECT_EQ(ansi_to_utf8(text), text);
        EXPECT_EQ(utf8_to_ansi(text), text);
    }
}

TEST(CodePage, InvalidUtf8HasNoAnsiForm) {
    for(std::string text : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\x80"}) {
        EXPECT_EQ(utf8_to_ansi(text), std::nullopt) << text;
    }
}

TEST(CodePage, Windows1252) {
    if(GetACP() != 1252) {
        GTEST_SKIP() << "the ANSI code page is " << GetACP();
    }
    EXPECT_EQ(ansi_to_utf8("caf\xe9 \x80"), "caf\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(utf8_to_ansi("caf\xc3\xa9 \xe2\x82\xac"), "caf\xe9 \x80");
    for(int byte = 1; byte < 256; ++byte) {
        std::string text(1, static_cast<char>(byte));
        EXPECT_EQ(utf8_to_ansi(ansi_to_utf8(text)), text) << byte;
    }
    // Characters the code page lacks, and one that would only be approximated ("best fit").
    for(std::string text : {"\xd0\x96", "\xe6\x97\xa5", "\xf0\x9f\x98\x80", "\xc4\x80"}) {
        EXPECT_EQ(utf8_to_ansi(text), std::nullopt) << text;
    }
}

} // namespace
} // namespace Vornelt
