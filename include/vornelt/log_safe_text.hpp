// Text from outside (a map file's tag paths and names, another machine's chat and rcon messages, file
// names) as a line of a log shows it: one text stays one line, whatever characters it holds. The
// framework writes every such text into its log this way; a plugin that logs such texts does the same.
// No Windows headers.
#pragma once

#include <string>
#include <string_view>

#include "api.hpp"

namespace Vornelt::TextEncoding {

/// `text` (UTF-16 units) with each unit that fits one byte as that byte, except the control characters
/// (U+0000 to U+001F, U+007F to U+009F), and each other unit written as an escape: "\n", "\r" and "\t"
/// for their characters, "\xHH" for the other controls and "\uHHHH" for a unit above U+00FF (upper-case
/// hexadecimal digits). A backslash of the text stays as it is.
VORNELT_API std::string log_safe_text(std::u16string_view text);

/// `text` (bytes of a narrow text) with its control characters (bytes 0x00 to 0x1F and 0x7F) written as
/// the escapes above; every other byte, those of multi-byte characters included, stays as it is.
VORNELT_API std::string log_safe_text(std::string_view text);

} // namespace Vornelt::TextEncoding
