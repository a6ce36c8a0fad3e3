// The game's widget instance: the fields that its user interface code and its renderer use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Standin::Widget {

inline constexpr std::size_t size = 0x60;
inline constexpr std::size_t definition = 0x00;
inline constexpr std::size_t left = 0x0A;
inline constexpr std::size_t top = 0x0C;
inline constexpr std::size_t type = 0x0E;
inline constexpr std::size_t previous = 0x28;
inline constexpr std::size_t next = 0x2C;
inline constexpr std::size_t parent = 0x30;
inline constexpr std::size_t first_child = 0x34;
inline constexpr std::size_t focused_child = 0x38;
inline constexpr std::size_t bitmap_index = 0x58;

inline constexpr std::uint16_t type_container = 0;
inline constexpr std::uint16_t type_text_box = 1;

} // namespace Standin::Widget
