// UTF-8 and UTF-16 (the wide text of Windows, here as char16_t units), converted by the framework
// itself: text from outside (chat lines, settings files, plugins' names and paths) is read by this one
// decoder, whatever the platform's own conversions do with ill-formed bytes. No Windows headers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Vornelt::TextEncoding {

/// `text` as UTF-16; empty when it is not well-formed UTF-8: a byte that starts no character, a
/// sequence cut short, an overlong form, an encoded surrogate or a code point above U+10FFFF.
std::optional<std::u16string> decode_utf8(std::string_view text);

/// `text` as UTF-16, every maximal subpart of an ill-formed sequence replaced by one U+FFFD (the
/// Unicode Standard's recommended practice: "\xE1\x80\xE2" gives two, "\xC0\xAF" two, "\xF0\x9F\x98" one).
std::u16string decode_utf8_lossy(std::string_view text);

/// `text` as UTF-8; empty when it holds a surrogate that is not half of a pair.
std::optional<std::string> encode_utf8(std::u16string_view text);

/// `text` as UTF-8, every surrogate that is not half of a pair written as U+FFFD.
std::string encode_utf8_lossy(std::u16string_view text);

} // namespace Vornelt::TextEncoding
