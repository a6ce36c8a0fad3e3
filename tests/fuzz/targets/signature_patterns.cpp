// Signature patterns: their text form and the searches. A pattern text is read piece by piece as
// strtol reads two characters in base 16. The search of many patterns in one pass finds exactly what
// the plain scan finds for each pattern on its own, and Horspool's scan agrees with it for patterns
// without wildcards.
//
// The input: a pattern text (the first line), then the searched bytes; the patterns are cut from those
// bytes or taken from the input, with wildcards and invalid cells put where the input says.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "memory/pattern_scan.hpp"
#include "memory/pattern_set_search.hpp"
#include "memory/pattern_text.hpp"

namespace {

using namespace Vornelt::Memory;

std::optional<int> hex_digit(char c) {
    if(c >= '0' && c <= '9') {
        return c - '0';
    }
    if(c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if(c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

constexpr bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// The cell of a two-character piece as strtol reads it in base 16 (a blank or a sign may come first;
/// what follows the digits is ignored, so "0x" is 0), or nothing when no digit starts the piece.
std::optional<std::int16_t> reference_cell(char first, char second) {
    if(first == '?' && second == '?') {
        return any_byte;
    }
    auto high = hex_digit(first), low = hex_digit(second);
    if(high && low) {
        return static_cast<std::int16_t>(*high * 16 + *low);
    }
    if(high) {
        return static_cast<std::int16_t>(*high);
    }
    if(low && (is_c_space(first) || first == '+')) {
        return static_cast<std::int16_t>(*low);
    }
    if(low && first == '-') {
        return static_cast<std::int16_t>(-*low);
    }
    return std::nullopt;
}

void check_pattern_text(const std::string &text) {
    std::optional<std::vector<std::int16_t>> cells;
    bool odd = false;
    try {
        cells = parse_pattern_text(text);
    }
    catch(const std::invalid_argument &) {
    }
    catch(const std::runtime_error &error) {
        odd = std::strcmp(error.what(), ("Invalid signature " + text).c_str()) == 0;
    }
    if(text.size() % 2 != 0) {
        FUZZ_CHECK(odd, "a text of odd length is refused with its text");
        return;
    }
    std::vector<std::int16_t> expected;
    for(std::size_t index = 0; index < text.size(); index += 2) {
        auto cell = reference_cell(text[index], text[index + 1]);
        if(!cell) {
            FUZZ_CHECK(!cells, "a piece without a number is refused");
            return;
        }
        expected.push_back(*cell);
    }
    FUZZ_CHECK(cells == expected, "each piece is read as strtol reads it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::size_t line_end = input.find('\n');
    check_pattern_text(input.substr(0, line_end));

    FuzzedDataProvider provider(data, size);
    const auto pattern_count = provider.ConsumeIntegralInRange<std::size_t>(1, 8);
    struct Shape {
        bool cut;
        std::size_t offset;
        std::size_t length;
        std::uint32_t wildcards;
        std::uint32_t invalid;
    };
    std::vector<Shape> shapes(pattern_count);
    for(Shape &shape : shapes) {
        const auto kind = provider.ConsumeIntegral<std::uint8_t>();
        shape.cut = (kind & 3) != 0;
        shape.offset = provider.ConsumeIntegral<std::uint16_t>();
        shape.length = provider.ConsumeIntegralInRange<std::size_t>(0, 24);
        shape.wildcards = (kind & 4) != 0 ? provider.ConsumeIntegral<std::uint32_t>() : 0;
        shape.invalid = (kind & 0xF8) == 0xF8 ? 1U << provider.ConsumeIntegralInRange(0, 23) : 0;
    }
    const std::vector<std::byte> bytes = provider.ConsumeRemainingBytes<std::byte>();

    std::vector<std::vector<std::int16_t>> patterns;
    for(std::size_t index = 0; index < shapes.size(); index++) {
        const Shape &shape = shapes[index];
        std::vector<std::int16_t> cells;
        for(std::size_t cell = 0; cell < shape.length; cell++) {
            std::size_t at = shape.cut ? shape.offset + cell : shape.offset * 7 + cell * 13 + index;
            std::int16_t value = bytes.empty() ? std::int16_t{0} : static_cast<std::int16_t>(bytes[at % bytes.size()]);
            if(cell < 32 && ((shape.wildcards >> cell) & 1) != 0) {
                value = any_byte;
            }
            if(cell < 32 && ((shape.invalid >> cell) & 1) != 0) {
                value = static_cast<std::int16_t>(0x100 + cell);
            }
            cells.push_back(value);
        }
        patterns.push_back(std::move(cells));
    }

    std::vector<PatternCells> views(patterns.begin(), patterns.end());
    const auto found = PatternSetSearch(views).find_all(bytes);
    FUZZ_CHECK(found.size() == patterns.size(), "one result a pattern");
    for(std::size_t index = 0; index < patterns.size(); index++) {
        std::vector<std::uint32_t> plain;
        plain_scan(patterns[index], bytes, plain);
        FUZZ_CHECK(found[index] == plain, "pattern %zu of %zu: the combined search finds %zu, the plain scan %zu",
                   index, patterns.size(), found[index].size(), plain.size());
        const PatternCheck check = check_pattern(patterns[index]);
        if(!check.has_wildcards && check.invalid_cells == 0) {
            std::vector<std::uint32_t> horspool;
            horspool_scan(patterns[index], bytes, horspool);
            FUZZ_CHECK(horspool == plain, "pattern %zu: Horspool's scan finds %zu, the plain scan %zu", index,
                       horspool.size(), plain.size());
        }
    }
    return 0;
}
