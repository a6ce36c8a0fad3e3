// The ini reader: its grammar, the conversion of values to the ANSI code page, the typed lookups that
// succeed, and how the game directory is chosen from it. The paths that end the process are in
// ini_fatal_test.cpp.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <vornelt/ini.hpp>

#include "core/ini_grammar.hpp"
#include "engine/game_directory.hpp"
#include "standin_runner.hpp"

using namespace Vornelt;
using namespace Vornelt::Config;
using IniGrammar::LineKind;

namespace {

// Parses text without a file. The stream is gone when this returns, so the reader must hold its
// own copy of all it keeps.
Ini ini_of(const std::string &text) {
    std::istringstream stream(text);
    return Ini(stream);
}

} // namespace

// A semicolon or an opening bracket counts only in the first column; behind a blank, "[halo]" is
// an error. Other lines split at the first equals sign after their first byte, so "=a=b" has the
// key "=a", while "=text" has no separator left. Blanks around key and value are kept. A byte
// order mark is not removed: it spoils a section line and becomes part of a key.
TEST(IniGrammar, LinesAreClassifiedByTheirFirstByte) {
    // section_or_key and value are compared only for the kinds that have them, so rows for ignored
    // and error lines leave them empty.
    struct Case {
        std::string content;
        LineKind kind;
        const char *section_or_key = "";
        const char *value = "";
    } cases[] = {
        {"", LineKind::ignored},
        {" \t  ", LineKind::ignored},
        {"; a comment = with equals", LineKind::ignored},
        {"  ; indented comment", LineKind::error},
        {"[halo]", LineKind::section, "halo"},
        {"[halo] trailing text", LineKind::section, "halo"},
        {"[]", LineKind::section, ""},
        {"[a.b]", LineKind::section, "a.b"},
        {"[open", LineKind::error},
        {" [halo]", LineKind::error},
        {"key=value", LineKind::entry, "key", "value"},
        {"key = value ", LineKind::entry, "key ", " value "},
        {"a=b=c", LineKind::entry, "a", "b=c"},
        {"key=", LineKind::entry, "key", ""},
        {"=a=b", LineKind::entry, "=a", "b"},
        {"=text", LineKind::error},
        {"no separator", LineKind::error},
        {"value=1 ; not a comment", LineKind::entry, "value", "1 ; not a comment"},
        {"\xEF\xBB\xBF[halo]", LineKind::error},
        {"\xEF\xBB\xBFkey=v", LineKind::entry, "\xEF\xBB\xBFkey", "v"},
        {"]=x", LineKind::entry, "]", "x"},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.content);
        auto line = IniGrammar::parse_line(c.content);
        EXPECT_EQ(line.kind, c.kind);
        if(c.kind == LineKind::section) {
            EXPECT_EQ(line.section, c.section_or_key);
        }
        if(c.kind == LineKind::entry) {
            EXPECT_EQ(line.key, c.section_or_key);
            EXPECT_EQ(line.value, c.value);
        }
    }
    EXPECT_EQ(IniGrammar::line_content("a=b\r"), "a=b");
    // A zero byte ends the content. The length 7 is passed because a string built from the bare
    // literal would already stop at the zero.
    EXPECT_EQ(IniGrammar::line_content(std::string("a=b\0c=d", 7)), "a=b");
    // Without a section the key stands alone, with no leading dot.
    EXPECT_EQ(IniGrammar::full_key("", "key"), "key");
    EXPECT_EQ(IniGrammar::full_key("a.b", "c"), "a.b.c");
}

// Keys are looked up as section, dot, key, with the blanks of the file: "map_path = maps" is found
// as "halo.map_path " and holds " maps". "[]" leads back to keys without a section, so the second
// k is "k" and not "s.k". Of two entries with the same key the later one answers.
TEST(IniReader, ReadsSectionsAndKeys) {
    struct Case {
        std::string text;
        std::vector<std::pair<const char *, const char *>> values; // nullptr: absent
    } cases[] = {
        {"[halo]\npath=C:\\Games\n\n;comment\nmap_path = maps\n",
         {{"halo.path", "C:\\Games"}, {"halo.map_path ", " maps"}, {"halo.map_path", nullptr}, {"path", nullptr}}},
        {"[halo]\r\npath=C:\\Games\r\n[font_override]\r\nenabled=1\r\n",
         {{"halo.path", "C:\\Games"}, {"font_override.enabled", "1"}}},
        {"top=1\n[s]\nk=2\n[]\nk=3\n", {{"top", "1"}, {"s.k", "2"}, {"k", "3"}}},
        {"[a.b]\nc=d\n", {{"a.b.c", "d"}}},
        {"[s]\nk=first\nother=x\nk=second\n", {{"s.k", "second"}, {"s.other", "x"}}},
        {"[s]\nk=v", {{"s.k", "v"}}}, // no line break at the end
        {"\xEF\xBB\xBFkey=v\n", {{"\xEF\xBB\xBFkey", "v"}, {"key", nullptr}}},
        {std::string("a=1\0ignored\nb=2\n", 16), {{"a", "1"}, {"b", "2"}}},
        {"", {{"a", nullptr}}},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Ini ini = ini_of(c.text);
        for(const auto &[key, value] : c.values) {
            const char *found = ini.get_value(key);
            if(value == nullptr) {
                EXPECT_EQ(found, nullptr) << key;
            }
            else {
                // ASSERT ends the test here, so the comparisons below do not run on a null
                // pointer.
                ASSERT_NE(found, nullptr) << key;
                EXPECT_STREQ(found, value) << key;
                EXPECT_EQ(ini.get_value_string(key), value) << key;
            }
        }
    }
}

TEST(IniReader, ValuesAreConvertedFromUtf8ToTheAnsiCodePage) {
    // The bytes expected below are those of code page 1252, so under another one the test could
    // not tell right from wrong. The two UTF-8 bytes C3 A9 become the single byte E9, and the
    // three of the euro sign become 80.
    ASSERT_EQ(GetACP(), 1252U) << "the tests expect the Western code page";
    Ini ini = ini_of("[halo]\npath=C:\\Caf\xc3\xa9 \xe2\x82\xac\nkey \xc3\xa9=raw bytes\n");
    EXPECT_STREQ(ini.get_value("halo.path"), "C:\\Caf\xe9 \x80"); // é and the euro sign of code page 1252
    // A key with letters beyond ASCII therefore has to be asked for with the bytes it has in the
    // file.
    EXPECT_STREQ(ini.get_value("halo.key \xc3\xa9"), "raw bytes") << "keys are not converted";
}

// An absent key gives nullopt for every type. Numbers are read from the front of the value and the
// rest is ignored, which is what lets "1 ; a comment" count as 1, since the comment stays part of
// the value.
TEST(IniReader, TypedLookupsThatSucceed) {
    Ini ini = ini_of("[t]\n"
                     "one=1\ntrue=true\nTrue=True\nzero=0\nempty=\nyes=yes\n"
                     "commented=1 ; a comment\nblanks=  42\nnegative=-17\nmax=2147483647\nmin=-2147483648\n"
                     "minus_one=-1\nbig=18446744073709551615\n"
                     "real=1.5e3\nsuffix=1.5abc\nhex=0x1p3\ninfinity=-inf\nnan=nan\n");
    // Only the exact texts "1" and "true" are true. Any other present value here, "True" and the
    // empty one included, is false rather than an error.
    struct BoolCase {
        const char *key;
        std::optional<bool> value;
    } bools[] = {{"t.one", true},    {"t.true", true}, {"t.True", false},         {"t.zero", false},
                 {"t.empty", false}, {"t.yes", false}, {"t.absent", std::nullopt}};
    for(const auto &[key, value] : bools) {
        EXPECT_EQ(ini.get_value_bool(key), value) << key;
    }
    EXPECT_EQ(ini.get_value_long("t.commented"), 1);
    EXPECT_EQ(ini.get_value_long("t.blanks"), 42);
    EXPECT_EQ(ini.get_value_long("t.negative"), -17);
    EXPECT_EQ(ini.get_value_long("t.max"), 2147483647L);
    // Written as a subtraction because long has 32 bits on Windows, so 2147483648 does not fit it
    // and cannot be negated as a long.
    EXPECT_EQ(ini.get_value_long("t.min"), -2147483647L - 1);
    EXPECT_EQ(ini.get_value_long("t.absent"), std::nullopt);
    // A minus sign is accepted for the unsigned type and wraps around: -1 becomes 2 to the power
    // 64 minus 1, the same value as the literal in t.big.
    EXPECT_EQ(ini.get_value_size("t.minus_one"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(ini.get_value_size("t.big"), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(ini.get_value_size("t.commented"), 1U);
    EXPECT_EQ(ini.get_value_size("t.absent"), std::nullopt);
    EXPECT_EQ(ini.get_value_float("t.real"), 1500.0);
    EXPECT_EQ(ini.get_value_float("t.suffix"), 1.5);
    // Hexadecimal with a binary exponent: 1 times 2 to the power 3.
    EXPECT_EQ(ini.get_value_float("t.hex"), 8.0);
    // Infinity is accepted when the text names it, unlike 1e999, which ends the process as out of
    // range.
    EXPECT_EQ(ini.get_value_float("t.infinity"), -std::numeric_limits<double>::infinity());
    // NaN is unequal even to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(*ini.get_value_float("t.nan")));
    EXPECT_EQ(ini.get_value_float("t.absent"), std::nullopt);
}

// Callers may keep the pointer from get_value while other keys are added. The test holds one
// across 1000 insertions and compares addresses, not just text.
TEST(IniReader, EntriesChangeInPlaceAndValuePointersStay) {
    Ini ini = ini_of("a=1\nb=2\n");
    const char *a = ini.get_value("a");
    for(int i = 0; i < 1000; i++) {
        ini.set_value(("key" + std::to_string(i)).c_str(), "value");
    }
    EXPECT_EQ(ini.get_value("a"), a) << "growing the reader moves no entry";
    EXPECT_STREQ(a, "1");

    ini.set_value({"b", "changed"});
    EXPECT_STREQ(ini.get_value("b"), "changed");
    ini.delete_value("b");
    // Deleting a key that does not exist does nothing.
    ini.delete_value("never there");
    EXPECT_EQ(ini.get_value("b"), nullptr);
    EXPECT_STREQ(ini.get_value("a"), "1");

    // A second parse adds to the entries and overrides them; it starts without a section.
    std::istringstream more("[s]\nx=1\n");
    ini.load_from_stream(more);
    std::istringstream again("a=new\n");
    ini.load_from_stream(again);
    EXPECT_STREQ(ini.get_value("s.x"), "1");
    EXPECT_STREQ(ini.get_value("a"), "new");
    // The stream before ended inside [s]. Had the section carried over, a=new would have been
    // stored as s.a.
    EXPECT_EQ(ini.get_value("s.a"), nullptr);

    // A copy has entries of its own, so changing it leaves the original alone.
    Ini copy = ini;
    copy.set_value("a", "copy");
    EXPECT_STREQ(ini.get_value("a"), "new");
}

TEST(IniReader, TheSharedReadingIsMadeOnce) {
    // In a working directory without drovane.ini the reading is empty, also after the file appears.
    auto previous = std::filesystem::current_path();
    // get_drovane_ini looks in the working directory on its first call and keeps that reading, so
    // the change has to come first, and no earlier test in this process may have called it.
    std::filesystem::current_path(VorneltTest::fresh_test_directory());
    EXPECT_EQ(get_drovane_ini().get_value("halo.path"), nullptr);
    std::ofstream("drovane.ini") << "[halo]\npath=C:\\late\n";
    EXPECT_EQ(get_drovane_ini().get_value("halo.path"), nullptr);
    // The working directory belongs to the whole process, so later tests would otherwise run in
    // this folder.
    std::filesystem::current_path(previous);
}

// Checks the choice without starting a process. nullopt means that neither source names a
// directory, while an empty setting is found and stays empty. The first argument is the program's
// own name and is skipped, so a "-path" there does not count; the option is also matched by exact
// case, and an empty argument list is allowed.
TEST(GameDirectory, TheSiblingModsSettingThenTheCommandLine) {
    struct Case {
        const char *ini;
        std::vector<std::wstring> arguments;
        std::optional<std::wstring> directory;
    } cases[] = {
        {"[halo]\npath=C:\\Halo\n", {L"game.exe", L"-path", L"D:\\other"}, L"C:\\Halo"},
        {"[halo]\npath=\n", {L"game.exe", L"-path", L"D:\\other"}, L""},
        {"[halo]\npath=C:\\Caf\xc3\xa9\n", {L"game.exe"}, L"C:\\Caf\u00e9"},
        {"", {L"game.exe", L"-path", L"D:\\first", L"-path", L"D:\\second"}, L"D:\\first"},
        {"", {L"game.exe", L"-window", L"-path", L"E:\\\u6f22\u5b57 \u00dc"}, L"E:\\\u6f22\u5b57 \u00dc"},
        {"", {L"game.exe", L"-PATH", L"D:\\x"}, std::nullopt},
        {"", {L"game.exe", L"-path"}, std::nullopt},
        {"", {L"-path", L"D:\\the program's own name"}, std::nullopt},
        {"[other]\npath=C:\\x\n", {}, std::nullopt},
    };
    for(const auto &c : cases) {
        SCOPED_TRACE(c.ini);
        auto found = Engine::game_directory_from(ini_of(c.ini), c.arguments);
        // Ends the test when only one side has a directory, so both can be read below.
        ASSERT_EQ(found.has_value(), c.directory.has_value());
        if(found) {
            EXPECT_EQ(found->wstring(), *c.directory);
        }
    }
}
