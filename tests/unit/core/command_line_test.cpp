// The splitter of command lines and its inverse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_line.hpp"

namespace Vornelt {
namespace {

using Arguments = std::vector<std::string>;

// One row of the table below: the raw line, the list it must split into, and a label that is
// printed when they differ. The rows are C++ literals, so a doubled backslash there is a single
// one to the splitter.
struct SplitCase {
    const char *description;
    std::string line;
    Arguments expected;
};

// Quotes and backslashes are taken out as an argument is built, and a pair of quotes starts an
// argument even with nothing between them. That is why x ""# y gives two arguments, the second
// empty, while # comment gives none.
TEST(SplitArguments, FollowsTheConsoleRules) {
    const SplitCase cases[] = {
        {"blanks separate", "a b  c", {"a", "b", "c"}},
        {"quotes group", "a \"b c\" d", {"a", "b c", "d"}},
        {"quotes only group inside an argument", "a\"b c\"d", {"ab cd"}},
        {"an empty quote pair adds nothing inside an argument", "a\"\"b", {"ab"}},
        {"an empty quote pair alone is one empty argument", "\"\"", {""}},
        {"empty arguments between others", "x \"\" \"\" y", {"x", "", "", "y"}},
        {"an escaped blank", "a\\ b", {"a b"}},
        {"an escaped quote", "\\\"", {"\""}},
        {"an escaped quote inside quotes", "\"a\\\"b\"", {"a\"b"}},
        {"an escaped backslash", "\\\\", {"\\"}},
        {"a backslash at the very end is dropped", "a\\", {"a"}},
        {"'#' ends the line", "a#b", {"a"}},
        {"'#' after a blank ends the line", "a # b", {"a"}},
        {"'#' after an empty quoted argument keeps it", "x \"\"# y", {"x", ""}},
        {"'#' inside quotes is ordinary", "\"a # b\"", {"a # b"}},
        {"a line that begins with '#' is empty", "# comment", {}},
        {"the empty line", "", {}},
        {"a line of blanks", "  \r\n ", {}},
        {"CR and LF separate", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"CR and LF inside quotes are ordinary", "\"a\rb\nc\"", {"a\rb\nc"}},
        {"a tab is ordinary", "a\tb", {"a\tb"}},
        {"a line of tabs is one argument", "\t\t", {"\t\t"}},
        {"an unclosed quote runs to the end", "a \"b c # d", {"a", "b c # d"}},
        {"a quoted name", "\"vornelt_version\" 1", {"vornelt_version", "1"}},
        {"'#' right after the name", "vornelt_version#1", {"vornelt_version"}},
        {"bytes above 127 are ordinary", "caf\xe9 \xff", {"caf\xe9", "\xff"}},
    };
    for(const auto &c : cases) {
        EXPECT_EQ(split_arguments(c.line), c.expected) << c.description;
    }
}

// Pins the exact text, which the round trip below can't do. Quotes go around an argument that is
// empty or holds a blank, '#', CR or LF, while a quote or a backslash gets a backslash before it.
// A tab stays bare because the splitter takes it as an ordinary character.
TEST(UnsplitArguments, EscapesAndQuotesOnlyWhatNeedsIt) {
    const std::pair<Arguments, std::string> cases[] = {
        {{}, ""},
        {{"true"}, "true"},
        {{"a", "b"}, "a b"},
        {{"a b", "c"}, "\"a b\" c"},
        {{"a\"b"}, "a\\\"b"},
        {{"a\\b"}, "a\\\\b"},
        {{"#"}, "\"#\""},
        {{""}, "\"\""},
        {{"x", "", "y"}, "x \"\" y"},
        {{"a\rb"}, "\"a\rb\""},
        {{"a\nb"}, "\"a\nb\""},
        {{"a\tb"}, "a\tb"},
    };
    for(const auto &[arguments, line] : cases) {
        EXPECT_EQ(unsplit_arguments(arguments), line) << line;
    }
}

// Covers lists that a plain join with blanks would spoil. An argument that ends with a backslash,
// for example, has to be written with two, since the splitter drops a lone one at the end of a
// line.
TEST(UnsplitArguments, IsReadBackAsTheSameList) {
    const Arguments cases[] = {
        {},
        {""},
        {"", "", ""},
        {"x", "", "y"},
        {"a b", "a\"b", "a\\b"},
        {"\\", "\"", "\"\"", "\\\""},
        {"ends with a backslash\\"},
        {"#", "a#b", "# c"},
        {"a\rb", "c\nd", "\r\n"},
        {"a\tb", "\t"},
        {" leading", "trailing ", "  "},
        {"caf\xe9", "\xc3\xa9t\xc3\xa9"},
    };
    for(const auto &arguments : cases) {
        EXPECT_EQ(split_arguments(unsplit_arguments(arguments)), arguments) << unsplit_arguments(arguments);
    }
}

} // namespace
} // namespace Vornelt
