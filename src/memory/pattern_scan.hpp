// Byte patterns of 16-bit cells and the two scans of one pattern: Horspool's for patterns without
// wildcards, a plain scan for patterns with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Vornelt::Memory {

using PatternCells = std::span<const std::int16_t>;

/// The cell that matches any byte.
inline constexpr std::int16_t any_byte = -1;

/// 0 to 255 and -1 are cells; every other value is invalid and matches no byte.
constexpr bool is_valid_cell(std::int16_t cell) noexcept {
    return cell == any_byte || static_cast<std::uint16_t>(cell) <= 0xFF;
}

constexpr bool cell_matches(std::int16_t cell, std::byte byte) noexcept {
    return cell == any_byte || cell == static_cast<std::int16_t>(byte);
}

struct PatternCheck {
    std::uint32_t invalid_cells = 0;
    bool has_wildcards = false;
};

PatternCheck check_pattern(PatternCells pattern) noexcept;

/// True when the pattern matches the bytes at `at`, which hold at least as many bytes as it has cells.
bool pattern_matches(PatternCells pattern, const std::byte *at) noexcept;

/// Horspool's scan: appends the offset of every match in `bytes`, rising. Wildcard and invalid cells
/// match no byte here.
void horspool_scan(PatternCells pattern, std::span<const std::byte> bytes, std::vector<std::uint32_t> &offsets);

/// The plain scan: tries every start position in rising order, so overlapping matches are all found.
void plain_scan(PatternCells pattern, std::span<const std::byte> bytes, std::vector<std::uint32_t> &offsets);

} // namespace Vornelt::Memory
