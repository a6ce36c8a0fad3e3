// Conversions between the ANSI code page, in which the game's console text arrives, and UTF-8, in
// which the framework's files store text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Vornelt {

/// `text` in the ANSI code page, as UTF-8. Throws std::runtime_error when Windows cannot convert it.
std::string ansi_to_utf8(std::string_view text);

/// `text` in UTF-8, as the ANSI code page; empty when it is not valid UTF-8 or holds a character
/// that the code page lacks.
std::optional<std::string> utf8_to_ansi(std::string_view text);

} // namespace Vornelt
