// Patterns written as text: two hexadecimal digits a byte, "??" for any byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Vornelt::Memory {

/// The cells of a pattern text. A text of odd length throws std::runtime_error "Invalid signature "
/// and the text; each other piece of two characters is read as std::stoi reads base 16 (leading
/// blanks and a sign allowed, trailing characters ignored), so a piece without a number throws
/// std::invalid_argument and one out of range std::out_of_range.
std::vector<std::int16_t> parse_pattern_text(const std::string &text);

} // namespace Vornelt::Memory
