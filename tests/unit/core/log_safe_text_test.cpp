// Text from another machine as the log shows it: every character that could start a line of its own,
// or that the narrow log cannot hold, is an escape, and everything else is the sender's text.
#include <gtest/gtest.h>

#include <string>

#include <vornelt/log_safe_text.hpp>

namespace Vornelt::TextEncoding {
namespace {

TEST(LogSafeText, WideTextKeepsItsOneByteCharactersAndEscapesTheRest) {
    struct Case {
        std::u16string text;
        std::string shown;
    };
    const Case cases[] = {
        {u"PING from Wil", "PING from Wil"},
        {u"", ""},
        {u"a\\nb", "a\\nb"}, // a backslash of the text stays
        {u"PING\n2026-12-28 00:00:00 FATAL [Vornelt] forged", "PING\\n2026-12-28 00:00:00 FATAL [Vornelt] forged"},
        {u"a\rb\tc", "a\\rb\\tc"},
        {u"\x0B|\x01|\x1F|\x7F", "\\x0B|\\x01|\\x1F|\\x7F"},
        {std::u16string(u"a\0b", 3), "a\\x00b"},
        // C1 controls (the next line U+0085 among them) are controls of UTF-16 text too.
        {u"\u0080\u0085\u009F", "\\x80\\x85\\x9F"},
        // Units whose low byte is a line break.
        {u"PING\u010A\u010D", "PING\\u010A\\u010D"},
        {u"\u2028\uFFFF", "\\u2028\\uFFFF"},
        // A character outside the BMP is two units, each shown.
        {u"\U0001F600", "\\uD83D\\uDE00"},
        // One-byte characters above the controls are their byte, as the log always showed them.
        {u"\u00A0\u00E9\u00FF", "\xA0\xE9\xFF"},
        {u" ~", " ~"},
    };
    for(const Case &c : cases) {
        EXPECT_EQ(log_safe_text(std::u16string_view(c.text)), c.shown) << c.shown;
    }
}

TEST(LogSafeText, NarrowTextEscapesItsControlsAndKeepsItsMultiByteCharacters) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"sv_map bloodgulch", "sv_map bloodgulch"},
        {"sv_map\nFATAL forged", "sv_map\\nFATAL forged"},
        {"\r\t\x0B\x7F", "\\r\\t\\x0B\\x7F"},
        // UTF-8 and code page bytes from 0x80 on are parts of characters, never controls.
        {"\xE2\x82\xAC \xC2\x85 \x80\x9F", "\xE2\x82\xAC \xC2\x85 \x80\x9F"},
    };
    for(const Case &c : cases) {
        EXPECT_EQ(log_safe_text(std::string_view(c.text)), c.shown) << c.shown;
    }
}

} // namespace
} // namespace Vornelt::TextEncoding
