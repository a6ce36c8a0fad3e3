// The text of a chat line as the game's client chat takes it: wide characters in a buffer of 256. No
// Windows headers.
#pragma once

#include <array>

namespace Vornelt::Engine {

using ChatText = std::array<wchar_t, 256>;

/// Fills `wide` with `text` (UTF-8, zero-terminated; each maximal subpart of an ill-formed sequence
/// becomes U+FFFD, core/utf8_text.hpp), cut to the 255
/// wide characters before the terminating zero. The cut never falls inside a character: a surrogate
/// pair that would lose its second half is dropped whole. The rest of the buffer is zero.
void chat_text_from_utf8(const char *text, ChatText &wide) noexcept;

} // namespace Vornelt::Engine
