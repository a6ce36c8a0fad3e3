#include "core/ini_grammar.hpp"

namespace Vornelt::Config::IniGrammar {

std::string_view line_content(std::string_view line) noexcept {
    return line.substr(0, line.find_first_of(std::string_view("\0\r\n", 3)));
}

Line parse_line(std::string_view content) noexcept {
    Line line;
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

} // namespace Vornelt::Config::IniGrammar
