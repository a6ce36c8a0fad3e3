// Text conversions between the code pages of Windows and wide (UTF-16) text: UTF-8 by the framework's
// own conversions (core/utf8_text.hpp), every other code page by Win32.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Vornelt::TextEncoding {

inline constexpr unsigned ansi_code_page = 0; // CP_ACP: the system's ANSI code page
inline constexpr unsigned utf8_code_page = 65001;

/// `text` decoded from `code_page`; empty when it holds a sequence that is not valid in that code page.
std::optional<std::wstring> decode(std::string_view text, unsigned code_page);

/// `text` decoded from `code_page`, with invalid sequences replaced (for names that must not be refused).
std::wstring decode_lossy(std::string_view text, unsigned code_page);

/// `text` encoded into `code_page`. A character that has no form there (no best-fit look-alike is used)
/// becomes `replacement` and clears `complete`.
std::string encode(std::wstring_view text, unsigned code_page, char replacement, bool &complete);

/// A path from text in `code_page` (invalid sequences replaced).
std::filesystem::path path_from(std::string_view text, unsigned code_page);

/// `text` in UTF-8, an unpaired surrogate written as U+FFFD.
std::string utf8_from_wide(std::wstring_view text);

/// The text of `path` in UTF-8, for names in log lines and Lua (an unpaired surrogate becomes U+FFFD).
std::string utf8_from(const std::filesystem::path &path);

} // namespace Vornelt::TextEncoding
