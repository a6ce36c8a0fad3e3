// The ini reader's grammar and its typed reads over any text. Every line is split as the grammar
// describes (the parts are pieces of the line's content), the reading of the whole text hands on exactly
// the entry lines before the first bad one, and the numbers read agree with std::from_chars.
#include <cctype>
#include <climits>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ini_grammar.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace Vornelt::Config::IniGrammar;

// Tests the parsed line against properties of its content instead of parsing it a second time, so
// a mistake in the parser is not repeated here.
void check_line(std::string_view raw, std::string_view content, const Line &line) {
    // The explicit length of 3 is needed because the set begins with a NUL, which would otherwise
    // end the literal at once.
    FUZZ_CHECK(content.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos &&
                   raw.substr(0, content.size()) == content,
               "the content is the line up to its first NUL, CR or LF");
    switch(line.kind) {
    case LineKind::ignored:
        // Empty content also gives npos, so front() is not reached for it.
        FUZZ_CHECK(content.find_first_not_of(" \t") == std::string_view::npos || content.front() == ';',
                   "only blank lines and comments are ignored");
        break;
    case LineKind::section:
        // The size test comes before the index of the closing bracket. Text after the bracket is
        // allowed: "[a]b" is the section "a".
        FUZZ_CHECK(content.front() == '[' && content.size() >= line.section.size() + 2 &&
                       content.substr(1, line.section.size()) == line.section &&
                       content[line.section.size() + 1] == ']' && line.section.find(']') == std::string_view::npos,
                   "a section is what lies between '[' and the first ']' after it");
        break;
    case LineKind::entry:
        // The search for '=' starts at index 1, so a key may begin with that character: "==x" has
        // the key "=" and the value "x". Later ones belong to the value: "a=b=c" gives "a" and
        // "b=c".
        FUZZ_CHECK(!line.key.empty() && content.substr(0, line.key.size()) == line.key &&
                       content[line.key.size()] == '=' && content.substr(line.key.size() + 1) == line.value &&
                       line.key.find('=', 1) == std::string_view::npos && content.front() != ';' &&
                       content.front() != '[',
                   "an entry splits at the first '=' after the first byte");
        break;
    case LineKind::error:
        // A line that opens with '[' is judged by its bracket alone, so "[a=b" is an error despite
        // the '='. So is "=abc", whose '=' is the first byte and does not count.
        FUZZ_CHECK(content.front() == '[' ? content.find(']', 1) == std::string_view::npos
                                          : content.front() != ';' && content.find('=', 1) == std::string_view::npos,
                   "only an unclosed section or a line without '=' is an error");
        break;
    }
}

constexpr bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// The sign and the digits that a strto* function reads from the start of the text.
struct NumberStart {
    bool negative = false;
    // Runs to the end of the text, trailing bytes included; std::from_chars stops by itself at the
    // first byte that does not belong to the number.
    std::string_view digits; // from the first digit on (at least one, when there is a number)
};

// Handles what std::from_chars does not accept, leading white space and a plus sign, and splits
// off the minus. "  -12x" gives negative and "12x"; "", "-" and ".5" give nothing.
std::optional<NumberStart> number_start(std::string_view text) {
    std::size_t at = 0;
    while(at < text.size() && is_c_space(text[at])) {
        at++;
    }
    NumberStart start;
    if(at < text.size() && (text[at] == '+' || text[at] == '-')) {
        start.negative = text[at] == '-';
        at++;
    }
    if(at == text.size() || !std::isdigit(static_cast<unsigned char>(text[at]))) {
        return std::nullopt;
    }
    start.digits = text.substr(at);
    return start;
}

// Reads in base 10, so "12x" gives 12 and "0x10" gives 0. A value too large for the type gives
// nothing, not a clamped maximum.
template <typename Unsigned>
std::optional<Unsigned> magnitude_of(std::string_view digits) {
    Unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if(error != std::errc()) {
        return std::nullopt;
    }
    return value;
}

std::optional<long> reference_long(std::string_view text) {
    auto start = number_start(text);
    if(!start) {
        return std::nullopt;
    }
    auto magnitude = magnitude_of<unsigned long long>(start->digits);
    // The negative side reaches one further than the positive. With a 32-bit long the limits are
    // 2147483648 and 2147483647, so "-2147483648" is read and "2147483648" is refused.
    const unsigned long long limit = start->negative ? 0ULL - static_cast<unsigned long long>(LONG_MIN) : LONG_MAX;
    if(!magnitude || *magnitude > limit) {
        return std::nullopt;
    }
    // Negating while still unsigned avoids signed overflow for the magnitude of LONG_MIN, which
    // has no positive long.
    return start->negative ? static_cast<long>(0ULL - *magnitude) : static_cast<long>(*magnitude);
}

std::optional<std::uint64_t> reference_size(std::string_view text) {
    auto start = number_start(text);
    if(!start) {
        return std::nullopt;
    }
    auto magnitude = magnitude_of<std::uint64_t>(start->digits);
    if(!magnitude) {
        return std::nullopt;
    }
    // A minus sign wraps modulo 2^64 instead of being refused: "-1" becomes 18446744073709551615.
    return start->negative ? 0 - *magnitude : *magnitude;
}

// Comparing the optionals also checks refusals: the reader must give nothing exactly where the
// reference gives nothing.
void check_typed_reads(const std::string &value) {
    FUZZ_CHECK(read_bool(value) == (value == "1" || value == "true"), "bool of '%s'", value.c_str());
    FUZZ_CHECK(read_long(value.c_str()) == reference_long(value), "long of '%s'", value.c_str());
    FUZZ_CHECK(read_size(value.c_str()) == reference_size(value), "size of '%s'", value.c_str());

    // A plain decimal number (no hexadecimal form, no infinity or NaN) that lies in the normal range is
    // read as std::from_chars reads it: correctly rounded.
    auto start = number_start(value);
    // For "0x10", std::from_chars in this format would stop after the 0, so it can't serve as the
    // reference for such a text.
    if(start && !(start->digits.size() > 1 && (start->digits[1] == 'x' || start->digits[1] == 'X'))) {
        double expected = 0;
        auto [end, error] = std::from_chars(start->digits.data(), start->digits.data() + start->digits.size(), expected,
                                            std::chars_format::general);
        // Zero, subnormal and infinite results are left out of the comparison.
        if(error == std::errc() && std::isnormal(expected)) {
            expected = start->negative ? -expected : expected;
            auto read = read_real(value.c_str());
            // Comparing the bytes demands the identical double, with no tolerance for rounding.
            FUZZ_CHECK(read && std::memcmp(&*read, &expected, sizeof expected) == 0, "real of '%s'", value.c_str());
        }
    }
}

} // namespace

// Builds the expected entries line by line with parse_line, then lets read_entries take the same
// text in one go and compares both the entries and the place where it stopped. The typed reads are
// checked last, on values already known to agree.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);

    // Line by line as the reader splits them, with what each entry line should hand on.
    std::vector<std::pair<std::string, std::string>> expected;
    std::optional<std::size_t> first_bad_line;
    std::string section;
    std::istringstream lines(text);
    std::size_t number = 0;
    // The bad-line test comes before getline, so nothing after the first error is expected.
    // getline removes the line feed but leaves a carriage return in the raw line, for line_content
    // to cut off.
    for(std::string raw; !first_bad_line && std::getline(lines, raw);) {
        number++;
        const std::string_view content = line_content(raw);
        const Line line = parse_line(content);
        check_line(raw, content, line);
        if(line.kind == LineKind::section) {
            // Copied into a string, since the raw line is overwritten in the next round. It holds
            // until another section line; "[]" empties it, and later keys lose their prefix.
            section = line.section;
        }
        else if(line.kind == LineKind::entry) {
            // After "[net]", the line "port=1" is expected as "net.port" with "1"; before any
            // section the key is just "port".
            expected.emplace_back(section.empty() ? std::string(line.key) : section + "." + std::string(line.key),
                                  line.value);
        }
        else if(line.kind == LineKind::error) {
            first_bad_line = number;
        }
    }

    std::vector<std::pair<std::string, std::string>> entries;
    std::istringstream stream(text);
    auto bad = read_entries(
        stream, [&](std::string key, std::string_view value) { entries.emplace_back(std::move(key), value); });
    FUZZ_CHECK(entries == expected, "the reading hands on every entry before the first bad line");
    // Line numbers count from 1 and include ignored lines. Presence is compared first, so
    // first_bad_line is dereferenced only when it holds a number.
    FUZZ_CHECK(bad.has_value() == first_bad_line.has_value() && (!bad || bad->number == *first_bad_line),
               "the reading stops at the first bad line");

    for(const auto &[key, value] : entries) {
        check_typed_reads(value);
    }
    return 0;
}
