/*
 * Turns raw ini text into full keys and values, and value text into booleans and numbers.
 * read_entries drives the first part: it cuts each line with line_content, classifies it with
 * parse_line, remembers the current section and passes entries to a callback. The number readers
 * share read_number, which reports failure as an empty result.
 */
#include "core/ini_grammar.hpp"

#include <cerrno>
#include <cstdlib>

namespace Vornelt::Config::IniGrammar {

std::string_view line_content(std::string_view line) noexcept {
    // The explicit length 3 is needed because the set starts with a NUL. Without any of the three
    // bytes the whole line is kept.
    return line.substr(0, line.find_first_of(std::string_view("\0\r\n", 3)));
}

// The views in the result point into `content` and are valid only as long as its bytes are.
Line parse_line(std::string_view content) noexcept {
    Line line;
    // Also catches empty content, for which front() below would be undefined.
    if(content.find_first_not_of(" \t") == std::string_view::npos) {
        return line;
    }
    // A '=' or ']' that is the very first byte does not count.
    std::size_t equals = content.find('=', 1);
    std::size_t bracket = content.find(']', 1);
    switch(content.front()) {
    case ';':
        return line;
    case '[':
        if(bracket == std::string_view::npos) {
            line.kind = LineKind::error;
            return line;
        }
        line.kind = LineKind::section;
        line.section = content.substr(1, bracket - 1);
        return line;
    default:
        if(equals == std::string_view::npos) {
            line.kind = LineKind::error;
            return line;
        }
        line.kind = LineKind::entry;
        line.key = content.substr(0, equals);
        // "a=b=c" gives key "a" and value "b=c"; "==x" gives key "=" and value "x".
        line.value = content.substr(equals + 1);
        return line;
    }
}

std::string full_key(std::string_view section, std::string_view key) {
    std::string full;
    if(!section.empty()) {
        full.reserve(section.size() + 1 + key.size());
        full += section;
        full += '.';
    }
    full += key;
    return full;
}

std::optional<BadLine> read_entries(std::istream &stream,
                                    const std::function<void(std::string key, std::string_view value)> &entry) {
    std::string section;
    std::size_t line_number = 0;
    for(std::string raw; std::getline(stream, raw);) {
        line_number++;
        Line line = parse_line(line_content(raw));
        switch(line.kind) {
        case LineKind::ignored:
            break;
        case LineKind::section:
            // Copied into a string, since the view points into `raw`, which the next getline
            // overwrites.
            section = line.section;
            break;
        case LineKind::error:
            // Entries before this line have already been handed to the callback and are not taken
            // back.
            return BadLine{line_number, std::move(raw)};
        case LineKind::entry:
            entry(full_key(section, line.key), line.value);
            break;
        }
    }
    return std::nullopt;
}

bool read_bool(std::string_view value) noexcept {
    return value == "1" || value == "true";
}

namespace {

/// The number that `convert` (a strto* function) reads from the start of the text.
template <typename Convert>
auto read_number(const char *value, Convert convert) noexcept -> std::optional<decltype(convert(value, nullptr))> {
    char *end = nullptr;
    // The strto* functions set errno on a range error but do not reset it on success, so an old
    // ERANGE would reject a good number. The returned value alone cannot tell, because LONG_MAX is
    // also a valid input.
    errno = 0;
    auto number = convert(value, &end);
    if(end == value || errno == ERANGE) {
        return std::nullopt;
    }
    return number;
}

} // namespace

std::optional<double> read_real(const char *value) noexcept {
    return read_number(value, [](const char *text, char **end) { return std::strtod(text, end); });
}

std::optional<long> read_long(const char *value) noexcept {
    return read_number(value, [](const char *text, char **end) { return std::strtol(text, end, 10); });
}

std::optional<std::uint64_t> read_size(const char *value) noexcept {
    return read_number(value,
                       [](const char *text, char **end) -> std::uint64_t { return std::strtoull(text, end, 10); });
}

} // namespace Vornelt::Config::IniGrammar
