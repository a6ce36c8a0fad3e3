// The grammar of the sibling mod's ini lines and the typed reads of their values, on raw bytes. No
// Windows headers: the conversions of values and the error boxes belong to the reader (ini.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace Vornelt::Config::IniGrammar {

/// What counts of a line as read: the bytes before its first NUL, CR or LF.
std::string_view line_content(std::string_view line) noexcept;

enum class LineKind {
    ignored, ///< empty, only spaces and tabs, or a comment (';' as the very first byte)
    section, ///< '[' as the very first byte and a later ']': `section` is what lies between them
    entry,   ///< a key, '=' and a value: split at the first '=' after the first byte, nothing trimmed
    error,   ///< a section header without ']' or a key line without '='
};

struct Line {
    LineKind kind = LineKind::ignored;
    std::string_view section;
    std::string_view key;
    std::string_view value;
};

/// Classifies a line's content (see line_content) and splits it.
Line parse_line(std::string_view content) noexcept;

/// The key of an entry: "section.key" inside a section, the key itself outside one.
std::string full_key(std::string_view section, std::string_view key);

/// A line that cannot be parsed: its number (the first line is 1) and its whole text as read.
struct BadLine {
    std::size_t number;
    std::string text;
};

/// Reads a text line by line (lines end at LF) to its end, starting outside any section, and hands each
/// entry to `entry` with its full key and its value's bytes. Stops at the first line that cannot be
/// parsed and returns it.
std::optional<BadLine> read_entries(std::istream &stream,
                                    const std::function<void(std::string key, std::string_view value)> &entry);

/// True for exactly "1" or "true".
bool read_bool(std::string_view value) noexcept;

// The numbers as the C library reads them from the start of the text (leading blanks, a sign, trailing
// text ignored); nothing when no number starts the text or it is out of range.

/// strtod.
std::optional<double> read_real(const char *value) noexcept;
/// strtol in base 10.
std::optional<long> read_long(const char *value) noexcept;
/// strtoull in base 10 (a minus sign negates, modulo 2^64).
std::optional<std::uint64_t> read_size(const char *value) noexcept;

} // namespace Vornelt::Config::IniGrammar
