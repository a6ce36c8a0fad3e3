// The Windows clipboard's plain text (CF_TEXT): bytes of the system's ANSI code page on both sides, as
// the game and the sibling mod's scripts hold their texts. Windows converts between that and the
// Unicode text of other programs.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace Vornelt::Clipboard {

/// Puts `text` on the clipboard as plain text, its bytes as they are (up to a first zero byte, where
/// plain text ends), replacing what the clipboard held. Throws std::runtime_error "Cannot open
/// clipboard", "Cannot empty clipboard", "Cannot allocate memory for copying text" or "Cannot set
/// clipboard data".
void copy_text(std::string_view text);

/// A movable global memory block holding `text` and a terminating zero, the form in which the clipboard
/// takes plain text (SetClipboardData); the caller owns it. Throws std::runtime_error "Cannot allocate
/// memory for copying text".
HGLOBAL text_block(std::string_view text);

/// The clipboard's plain text; empty when it holds none. Throws std::runtime_error "Cannot open
/// clipboard".
std::string paste_text();

} // namespace Vornelt::Clipboard
