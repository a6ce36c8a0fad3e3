// The game's current font data: the 68-byte record that its text routines read, whose address the
// text hook's set-up keeps. The offsets of the fields that the framework reads and writes.
#pragma once

#include <cstddef>

namespace Vornelt::GameFontData {

inline constexpr std::size_t size = 68;
inline constexpr std::size_t font_tag = 0x00;          ///< 32 bits: the font tag handle
inline constexpr std::size_t justification = 0x0A;     ///< 16 bits: a FontAlignment
inline constexpr std::size_t color = 0x0C;             ///< 16 bytes: alpha, red, green, blue
inline constexpr std::size_t tab_stops = 0x1C;         ///< 16 bits each: tab stop k at 0x1C + 2 × k
inline constexpr std::size_t first_line_offset = 0x42; ///< 16 bits

/// The most characters that the game's text routines take, their terminating zero not counted: they
/// copy a text into a buffer of 1024 characters.
inline constexpr std::size_t text_capacity = 1023;

} // namespace Vornelt::GameFontData
