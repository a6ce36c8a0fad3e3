// The grammar of the sibling mod's ini lines, on raw bytes.
#pragma once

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

} // namespace Vornelt::Config::IniGrammar
