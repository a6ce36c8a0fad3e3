// The Windows clipboard's text, in UTF-8 on our side and as Unicode text (CF_UNICODETEXT) on the
// clipboard, so that every letter survives the trip through other programs.
#pragma once

#include <string>
#include <string_view>

namespace Vornelt::Clipboard {

/// Puts `text` (UTF-8; invalid sequences become U+FFFD) on the clipboard, replacing what it held. Throws
/// std::runtime_error "Cannot open clipboard", "Cannot empty clipboard", "Cannot allocate memory for
/// copying text" or "Cannot set clipboard data".
void copy_text(std::string_view text);

/// The clipboard's text in UTF-8; empty when it holds none. Throws std::runtime_error "Cannot open
/// clipboard".
std::string paste_text();

} // namespace Vornelt::Clipboard
