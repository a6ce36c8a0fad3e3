// lfmt's format in a real Lua state, loaded through its module loader as scripts do with require.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "plugins/lua/lfmt.hpp"

namespace {

// Success is kept apart from the text because a failed call also yields text, and the failing
// cases compare that message exactly.
struct Outcome {
    bool ok;
    std::string text; // the result, or the error message
};

// GoogleTest builds a new fixture object for each TEST_F, so no Lua globals or stack contents
// carry over between tests. Both helpers clear the stack on entry, so anything a test reads from
// it must be copied before the next helper call.
class Lfmt : public testing::Test {
public:
    void SetUp() override {
        state = luaL_newstate();
        ASSERT_NE(state, nullptr);
        luaL_openlibs(state);
        // require looks in this registry table before it searches for files, so the opener stored
        // here under "lfmt" is found without a file. luaL_openlibs has to run first because it
        // provides require.
        luaL_getsubtable(state, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
        lua_pushcfunction(state, Vornelt::Plugins::lua_open_lfmt);
        lua_setfield(state, -2, "lfmt");
        lua_settop(state, 0);
        // Keeps the module in a global, which format() and the expressions passed to evaluate()
        // rely on.
        ASSERT_EQ(luaL_dostring(state, "lfmt = require 'lfmt'"), LUA_OK) << lua_tostring(state, -1);
    }

    void TearDown() override { lua_close(state); }

    /// Calls lfmt.format(format, <values>), the values written as a Lua expression list.
    Outcome format(std::string_view text, std::string_view values) {
        // The argument count below is derived from the stack height, so leftovers from an earlier
        // call would be passed to lfmt as extra arguments.
        lua_settop(state, 0);
        lua_getglobal(state, "lfmt");
        lua_getfield(state, 1, "format");
        // Dropping the module table moves the function from index 2 to index 1, directly below its
        // arguments as lua_pcall requires.
        lua_remove(state, 1);
        lua_pushlstring(state, text.data(), text.size());
        const std::string chunk = "return " + std::string(values);
        if(luaL_loadstring(state, chunk.c_str()) != LUA_OK) {
            ADD_FAILURE() << "bad values " << values << ": " << lua_tostring(state, -1);
            return {false, ""};
        }
        // Replaces the chunk with however many values it returns, already in place as arguments.
        // This call is unprotected, so the value list itself must not raise an error; a case that
        // wants one puts it in a metamethod that runs later, inside lua_pcall.
        lua_call(state, 0, LUA_MULTRET);
        // Everything above the function is an argument: "1, 2.5" makes the stack 4 high and passes
        // 3 arguments, while an empty list passes only the format text. One value is left either
        // way, the result or the error message.
        const int status = lua_pcall(state, lua_gettop(state) - 1, 1, 0);
        std::size_t length = 0;
        const char *result = lua_tolstring(state, -1, &length);
        // Copies by length, so zero bytes survive and the text no longer depends on the Lua stack.
        return {status == LUA_OK, result != nullptr ? std::string(result, length) : "<not a string>"};
    }

    /// Evaluates a Lua expression to a string.
    std::string evaluate(const std::string &expression) {
        lua_settop(state, 0);
        if(luaL_dostring(state, ("return " + expression).c_str()) != LUA_OK) {
            ADD_FAILURE() << lua_tostring(state, -1);
            return "";
        }
        std::size_t length = 0;
        const char *text = lua_tolstring(state, -1, &length);
        // A nil or boolean result becomes an empty string. Comparisons therefore end in "and
        // 'same'", which gives "same" when true and "" when false.
        return text != nullptr ? std::string(text, length) : "";
    }

    lua_State *state = nullptr;
};

// One of result and error is null, and a null result is what marks a case as an expected failure.
// Build cases with ok() and fails() to keep to this.
struct Case {
    const char *format;
    const char *values; // a Lua expression list
    const char *result; // the text, or null when the call fails
    const char *error;  // the failure's message
};

// Uses EXPECT checks only, so one bad case does not hide the ones after it; each message names the
// format and values because all cases share these lines.
void check_cases(Lfmt &fixture, std::initializer_list<Case> cases) {
    for(const Case &c : cases) {
        const Outcome outcome = fixture.format(c.format, c.values);
        if(c.result != nullptr) {
            EXPECT_TRUE(outcome.ok) << c.format << " with " << c.values << " failed: " << outcome.text;
            // The expected text is a C string and ends at its first zero byte, so results
            // containing zeros have to be tested through evaluate().
            EXPECT_EQ(outcome.text, c.result) << c.format << " with " << c.values;
        }
        else {
            EXPECT_FALSE(outcome.ok) << c.format << " with " << c.values << " gave " << outcome.text;
            EXPECT_EQ(outcome.text, c.error) << c.format << " with " << c.values;
        }
    }
}

// Returns the same type as fails(), which lets a braced list mixing both deduce to
// std::initializer_list<Case>.
constexpr Case ok(const char *format, const char *values, const char *result) {
    return {format, values, result, nullptr};
}

constexpr Case fails(const char *format, const char *values, const char *error) {
    return {format, values, nullptr, error};
}

// Some expectations differ from Python's format: fields count from 1, '<' puts the padding in
// front and '>' puts it behind, and a precision of 0 counts as absent, so {:.0f} of 2.5 gives
// 2.500000. When centring leaves an odd character over, it goes to the right: *ab**.
TEST_F(Lfmt, FormatsTheReferenceTable) {
    // Zero padding is grouped along with the digits. {:09,} of 1234 gives exactly nine characters,
    // 0,001,234, but {:08,} of 123 would have to start with a comma, so it gets one more zero and
    // comes out nine wide.
    const auto table = {
        ok("{} and {}", "1, 2.5", "1 and 2.5"),
        ok("{2}{1}", "'a', 'b'", "ba"),
        fails("{0}", "'a'", "argument index out of range"),
        fails("{2}", "'a'", "argument index out of range"),
        fails("{}{1}", "'a'", "cannot switch from automatic field numbering to manual field specification"),
        fails("{1}{}", "'a'", "cannot switch from manual field specification to automatic field numbering"),
        fails("{}", "", "automatic index out of range"),
        ok("{name} is {age}", "{name = 'x', age = 3}", "x is 3"),
        ok("{1.list[2]} {1[key]}", "{list = {'first', 'second'}, key = 'by name', [2] = 'by number'}",
           "second by name"),
        ok("{1[2b]}", "{['2b'] = 'by name', [2] = 'by number'}", "by name"),
        ok("{{}}", "", "{}"),
        fails("}", "", "Single '}' encountered in format string"),
        fails("a{", "", "Single '{' encountered in format string"),
        ok("{:5}", "'ab'", "   ab"),
        ok("{:<5}", "'ab'", "   ab"),
        ok("{:>5}", "'ab'", "ab   "),
        ok("{:*^6}", "'ab'", "**ab**"),
        ok("{:*^5}", "'ab'", "*ab**"),
        ok("{:05}", "-42", "-0042"),
        ok("{:#x} and {:#X}", "255, 255", "0xff and 0XFF"),
        ok("{:,}", "1234567", "1,234,567"),
        ok("{:_b}", "255", "11_111_111"),
        ok("{:09,}", "1234", "0,001,234"),
        ok("{:010,}", "1234", "00,001,234"),
        ok("{:08,}", "123", "0,000,123"),
        ok("{}", "3.0", "3.0"),
        ok("{}", "0.1", "0.1"),
        ok("{}", "-1.5", "-1.5"),
        ok("{:f}", "2.0", "2.0"),
        ok("{:.2f}", "2.0", "2.00"),
        ok("{:%}", "0.5", "50.0%"),
        ok("{:.0f}", "2.5", "2.500000"),
        ok("{:+}", "1.5", "+1.5"),
        ok("{:.2}", "'hello'", "he"),
        ok("{:5.2}", "'hello'", "   he"),
        ok("{:c}", "65", "A"),
        ok("{:c}", "233", "\xC3\xA9"),
        fails("{:c}", "-1", "'c' arg not in range(2147483647)"),
        ok("{}", "nil", "nil"),
        ok("{}", "true", "true"),
        fails("{:d}", "'12'", "Unknown format code 'd' for object of type 'string'"),
        fails("{:s}", "12", "Unknown format code 's' for object of type 'number'"),
        fails("{:p}", "nil", "Unknown format code 'p' for object of type 'nil'"),
        ok("{:{}}", "'ab', 4", "  ab"),
        fails("{:{}}", "'ab', 'x'", "integer expected for width, got string"),
        fails("{:.}", "1", "Format specifier missing precision"),
        fails("{:dd}", "1", "Invalid format specifier: 'dd}'"),
        fails("{:d", "1", "unmatched '{' in format spec"),
        fails("{:", "1", "expected '}' before end of string"),
        fails("{x", "{}", "expected '}' before end of string"),
    };
    check_cases(*this, table);
}

// A table without a presentation type of its own is turned into text first, which is why {:x} of
// {} names 'string' in its error, while {:p} of false names 'boolean'.
TEST_F(Lfmt, FollowsTheRulesOfEveryPresentationType) {
    // A whole float within the 64-bit integer range prints its integer digits and ".0", so -2^63
    // is written out in full while 2^63, just outside the range, becomes 9.22337e+18. Negative
    // integers print as a sign and magnitude in other bases too, and zeros go after the prefix:
    // {:#010b} of 5 is 0b, five zeros, then 101.
    const auto table = {
        // Integers: bases, prefixes, signs, grouping every third digit in every base, precision ignored.
        ok("{:b} {:o} {:x} {:X} {:d}", "5, 8, 254, 254, -7", "101 10 fe FE -7"),
        ok("{:#b} {:#B} {:#o} {:#O} {:#d} {:#}", "5, 5, 8, 8, 9, 9", "0b101 0B101 0o10 0O10 9 9"),
        ok("{:+} {:+} {: } {:-} {:+d}", "5, -5, 5, 5, 5", "+5 -5  5 5 +5"),
        ok("{:_x}", "16777215", "fff_fff"),
        ok("{:,}", "math.mininteger", "-9,223,372,036,854,775,808"),
        ok("{:x}", "math.mininteger", "-8000000000000000"),
        ok("{:.3} {:5} {:>5}", "42, 42, 42", "42    42 42   "),
        ok("{:#010b}", "5", "0b00000101"),
        ok("{:06,}", "1234", "01,234"),
        ok("{:+09,}", "1234", "+0,001,234"),
        // The zero flag puts sign and prefix in front at once, whatever the alignment.
        ok("{:>05}", "-42", "-42  "),
        ok("{:^05}", "7", "  7  "),
        ok("{:x<05}", "7", "xxxx7"),
        ok("{:x>5}", "7", "7xxxx"),
        ok("{:<<3}{:>>3}{:^^3}", "1, 2, 3", "<<12>>^3^"),
        // Characters, up to UTF-8 extended to 31 bits.
        ok("{:c}{:c}{:c}", "0x7FF, 0x800, 0x10FFFF", "\xDF\xBF\xE0\xA0\x80\xF4\x8F\xBF\xBF"),
        ok("{:c}", "2147483647", "\xFD\xBF\xBF\xBF\xBF\xBF"),
        ok("{:3c}|{:>3c}", "65, 66", "  A|B  "),
        fails("{:c}", "2147483648", "'c' arg not in range(2147483647)"),
        fails("{:+c}", "65", "Sign not allowed with integer format specifier 'c'"),
        fails("{:#c}", "65", "Alternate form (#) not allowed with integer format specifier 'c'"),
        fails("{:0c}", "65", "Zero form (0) not allowed with integer format specifier 'c'"),
        fails("{:,c}", "65", "Cannot specify ',' with 'c'"),
        // Floats.
        ok("{} {} {}", "1e18, 1e300, 2^63", "1000000000000000000.0 1e+300 9.22337e+18"),
        ok("{} {}", "-2^63, 123.456", "-9223372036854775808.0 123.456"),
        ok("{} {} {:f} {:F}", "1/0, -1/0, 1/0, 1/0", "inf -inf inf INF"),
        ok("{:e} {:E} {:g} {:G}", "12345.678, 12345.678, 1e-5, 1e-5", "1.234568e+04 1.234568E+04 1e-05 1E-05"),
        ok("{:e} {:g}", "3.0, 100.0", "3.0 100.0"),
        ok("{:.3} {:.3e} {:#.1g} {:.1f}", "3.14159, 3.14159, 2.0, 0.25", "3.14 3.142e+00 2. 0.2"),
        ok("{:08.2f} {:+08.2f} {:08.2f} {: .1f}", "-3.14159, 3.14159, 3.14159, 2.0", "-0003.14 +0003.14 00003.14  2.0"),
        ok("{:.1%} {:%}", "0.125, -0.25", "12.5% -25.0%"),
        ok("{:*^9.2f}", "1.5", "**1.50***"),
        fails("{:.100f}", "1.5", "precision specifier too large"),
        fails("{:,f}", "1.5", "Grouping form (,) not allowed in float format specifier"),
        fails("{:_}", "1.5", "Grouping form (_) not allowed in float format specifier"),
        fails("{:q}", "1", "Unknown format code 'q' for object of type 'number'"),
        // Strings and other values.
        ok("{:s}|{:3}|{:.0}", "'text', 'abcdef', 'abc'", "text|abcdef|abc"),
        ok("{}", "setmetatable({}, {__tostring = function() return 'custom' end})", "custom"),
        fails("{:+}", "'a'", "Sign not allowed in string format specifier"),
        fails("{:#}", "'a'", "Alternate form (#) not allowed in string format specifier"),
        fails("{:05}", "'a'", "Zero form (0) not allowed in string format specifier"),
        fails("{:_}", "'a'", "Grouping form (_) not allowed in string format specifier"),
        fails("{:x}", "{}", "Unknown format code 'x' for object of type 'string'"),
        fails("{:p}", "false", "Unknown format code 'p' for object of type 'boolean'"),
        fails("{:+p}", "{}", "Sign not allowed in string format specifier"),
    };
    check_cases(*this, table);
}

// Names are looked up in the first argument and count as manual numbering, so they cannot be mixed
// with {}. A key made only of digits indexes by integer, as in {1.2}, which reads 'two' from the
// second slot.
TEST_F(Lfmt, ReadsFieldNamesAndNestedFields) {
    // Automatic nested fields take the arguments after the value, in order of appearance: {:{}.{}}
    // with 'hello', 6, 2 cuts to "he" and pads to six. A nested width or precision may be any
    // value with an integer form, such as 4.0 or '2', but 4.5 is refused.
    const auto table = {
        ok("{1}{1}{2}", "'a', 'b'", "aab"),
        ok("{1.a.b}{1[x y]}{1[]}", "{a = {b = 1}, ['x y'] = 2, [''] = 3}", "123"),
        ok("{_x1}", "{_x1 = 'ok'}", "ok"),
        ok("{1.2}", "{'one', 'two'}", "two"),
        ok("{1.hello}", "setmetatable({}, {__index = function(_, key) return key .. '!' end})", "hello!"),
        ok("{:{}.{}}", "'hello', 6, 2", "    he"),
        ok("{1:{2}}", "'ab', 4", "  ab"),
        ok("{:.{}}", "'hello', '2'", "he"),
        ok("{:{}}", "'ab', 4.0", "  ab"),
        fails("{:{}}", "'ab', 4.5", "integer expected for width, got number"),
        fails("{:.{}}", "'hello', 'x'", "integer expected for precision, got string"),
        fails("{1:{2x}}", "'a', 3", "unexpected 'x' in field name"),
        fails("{:.{}", "'a', 3", "expected '}' before end of string"),
        fails("{:{", "'a', 3", "unmatched '{' in format spec"),
        fails("{:.", "1", "unmatched '{' in format spec"),
        fails("{:dd", "1", "unmatched '{' in format spec"),
        fails("{:dd} and more", "1", "Invalid format specifier: 'dd} and more'"),
        fails("{ }", "1", "unexpected ' ' in field name"),
        fails("{1.-}", "{}", "unexpected '-' in field name"),
        fails("{1.", "{}", "expected '}' before end of string"),
        fails("{1[x}", "{}", "expected '}' before end of string"),
        fails("{1x}", "1", "expected '}' before end of string"),
        fails("{:2147483640}", "1", "Too many decimal digits in format string"),
        fails("{2147483640}", "1", "Too many decimal digits in format string"),
        fails("{name}{}", "{name = 1}", "cannot switch from manual field specification to automatic field numbering"),
        fails("{}{name}", "{name = 1}", "cannot switch from automatic field numbering to manual field specification"),
        // Errors of Lua itself and of metamethods pass through unchanged.
        fails("{1.x.y}", "{}", "attempt to index a nil value"),
        fails("{name}", "", "attempt to index a nil value"),
        fails("{}", "setmetatable({}, {__tostring = function() error('broken', 0) end})", "broken"),
    };
    check_cases(*this, table);
}

TEST_F(Lfmt, ReadsItsFormatTextLikeLuaStringFunctions) {
    EXPECT_EQ(evaluate("lfmt.format(12)"), "12");
    // The expected string needs its explicit length, since construction from a plain literal would
    // stop at the first zero.
    EXPECT_EQ(evaluate("lfmt.format('a\\0{}', 'b\\0c')"), std::string("a\0b\0c", 5));
    // The standard argument error, with the position of the calling Lua code.
    EXPECT_THAT(evaluate("select(2, pcall(function() return lfmt.format({}) end))"),
                testing::EndsWith(":1: bad argument #1 to 'format' (string expected, got table)"));
    // select('#') counts the returned values: there is one, and the unused arguments 2 and 3 raise
    // no error.
    EXPECT_EQ(evaluate("select('#', lfmt.format('{}', 1, 2, 3))"), "1");
}

TEST_F(Lfmt, WritesPointersInLuaNotation) {
    // "table: " is seven characters long, so sub(8) leaves just the address.
    EXPECT_EQ(evaluate("(function(t) return lfmt.format('{:p}', t) == tostring(t):sub(8) end)({}) and 'same'"), "same");
    EXPECT_EQ(evaluate("(function(t) return lfmt.format('{}', t) == tostring(t) end)"
                       "(setmetatable({}, {__name = 'Thing'})) and 'same'"),
              "same");
    // The text of a null pointer depends on the platform's C library, so it is obtained from Lua
    // instead of being written out.
    lua_pushfstring(state, "%p", static_cast<const void *>(nullptr));
    // Copied at once, because format() below clears the stack.
    const std::string null_pointer = lua_tostring(state, -1);
    EXPECT_EQ(format("{:p}", "'a string'").text, null_pointer);
}

// Expected strings are built from counts: a width of 5000 around one character leaves 4999 of
// padding.
TEST_F(Lfmt, PadsWidthsBeyondOnePieceOfPadding) {
    EXPECT_EQ(format("{:5000}", "'x'").text, std::string(4999, ' ') + "x");
    EXPECT_EQ(format("{:>5000}", "'x'").text, "x" + std::string(4999, ' '));
    EXPECT_EQ(format("{:*^9001}", "'x'").text, std::string(4500, '*') + "x" + std::string(4500, '*'));
    // The sign counts towards the width: 1 + 8998 zeros + 1 digit = 9000.
    EXPECT_EQ(format("{:09000d}", "-1").text, "-" + std::string(8998, '0') + "1");

    // 9999 characters of padding before the 1: "0," (one wider), 2499 groups, then the group's 00.
    const std::string grouped = format("{:010000,}", "1").text;
    std::string expected = "0,";
    for(int group = 0; group < 2499; group++) {
        expected += "000,";
    }
    expected += "001";
    EXPECT_EQ(grouped, expected);
    // 2 + 2499 × 4 + 3 = 10001. Exactly 10000 characters would be 2500 runs of a comma and three
    // digits, starting with a comma.
    EXPECT_EQ(grouped.size(), 10001U);
}

// A negative width or precision taken from a nested field counts as absent.
TEST_F(Lfmt, NegativeNestedWidthOrPrecisionCountsAsAbsent) {
    // A negative width does not switch the alignment as it would with printf's '*'; it simply adds
    // no padding. math.mininteger is included because it has no positive counterpart in 64 bits.
    const auto table = {
        ok("[{:{}}]", "'ab', -5", "[ab]"),
        ok("[{:*^{}}]", "'ab', -2", "[ab]"),
        ok("[{:{}}]", "'ab', math.mininteger", "[ab]"),
        ok("[{:0{}}]", "-42, -3", "[-42]"),
        ok("[{:.{}}]", "'hello', -1", "[hello]"),
        ok("[{:.{}f}]", "2.5, -3", "[2.500000]"),
        ok("[{:{}.{}}]", "'hello', -1, -1", "[hello]"),
    };
    check_cases(*this, table);
}

// The decimal digits of the double nearest 1e308, as printed by a %f conversion.
constexpr std::string_view digits_of_1e308 =
    "100000000000000001097906362944045541740492309677311846336810682903157585404911491537163328978494688899061249"
    "669721172515611590283743140088328307009198146046031271664502933027185697489699588559043338384466165001178426"
    "897626212945177628091195786707458122783970171784415105291802893207873272974885715430223118336";

// Float output never overflows a fixed buffer: longer texts are converted into a buffer of their size.
TEST_F(Lfmt, FloatTextLongerThanTheBufferIsWrittenWhole) {
    // Guards the long literal against a lost or doubled digit, since the padding counts below
    // depend on its length.
    ASSERT_EQ(digits_of_1e308.size(), 309U);
    // With the point this is 100 characters, so the whole number is 409.
    const std::string fraction = "." + std::string(99, '0');
    const std::string number = std::string(digits_of_1e308) + fraction;

    EXPECT_EQ(format("{:.99f}", "1e308").text, number);
    EXPECT_EQ(format("{:+.99F}", "1e308").text, "+" + number);
    EXPECT_EQ(format("{:.99f}", "-1e308").text, "-" + number);
    // The percent type multiplies by 100 first, which brings 1e306 to the same digits as 1e308.
    EXPECT_EQ(format("{:.99%}", "1e306").text, number + "%");
    // 1 for the sign + 90 zeros + 409 = 500.
    EXPECT_EQ(format("{:0500.99f}", "-1e308").text, "-" + std::string(90, '0') + number);
    EXPECT_EQ(format("{:>420.99f}|", "1e308").text, number + std::string(11, ' ') + "|");
    // Without a type or precision the value is far outside the integer range, so it takes the
    // short exponent form.
    EXPECT_EQ(format("{}", "1e308").text, "1e+308");
    // Around the buffer's size: 146 characters (147 with a sign) fit it, 148 do not.
    EXPECT_EQ(format("{:.99f}|{:+.99f}", "1e46, 1e46").text,
              "9999999999999999931398190359470212947659194368" + fraction +
                  "|+9999999999999999931398190359470212947659194368" + fraction);
    // The double nearest 1e47 lies above it and has 48 digits, 148 characters with the fraction.
    // The one nearest 1e46 lies below it and has 46 digits, so these two neighbouring powers fall
    // on either side of the limit.
    EXPECT_EQ(format("{:.99f}|{: .99f}", "1e47, 1e47").text,
              "100000000000000004384584304507619735463404765184" + fraction +
                  "| 100000000000000004384584304507619735463404765184" + fraction);
}

// An integer presentation type given a float without an integer value fails instead of printing 0.
TEST_F(Lfmt, IntegerTypesRefuseFloatsWithoutAnIntegerValue) {
    constexpr const char *no_integer = "number has no integer representation";
    // Besides fractions, infinity and NaN, 2^63 is refused because it is one past the largest
    // 64-bit integer, while -2^63 is the smallest and passes. Whole floats are accepted even by
    // {:c}, where 65.0 gives A.
    const auto table = {
        fails("{:d}", "2.5", no_integer),
        fails("{:x}", "0.5", no_integer),
        fails("{:b}", "-1.25", no_integer),
        fails("{:o}", "1e-300", no_integer),
        fails("{:X}", "1/0", no_integer),
        fails("{:B}", "0/0", no_integer),
        fails("{:O}", "2^63", no_integer),
        fails("{:c}", "65.5", no_integer),
        ok("{:d} {:x} {:c} {:,d}", "3.0, 255.0, 65.0, -2^53", "3 ff A -9,007,199,254,740,992"),
        ok("{:d}", "-2^63", "-9223372036854775808"),
    };
    check_cases(*this, table);
}

} // namespace
