/*
 * Checks byte patterns and finds their offsets in a byte range. Both scans append to the caller's
 * vector without clearing it, and add nothing when the pattern is empty or longer than the bytes.
 * One compares at every start, wildcards included; the other compares backwards from the window's
 * last byte and jumps ahead by a table, so it suits only patterns of fixed cells.
 */
#include "pattern_scan.hpp"

#include <array>

namespace Vornelt::Memory {

PatternCheck check_pattern(PatternCells pattern) noexcept {
    PatternCheck check;
    for(std::int16_t cell : pattern) {
        if(cell == any_byte) {
            check.has_wildcards = true;
        }
        else if(!is_valid_cell(cell)) {
            ++check.invalid_cells;
        }
    }
    return check;
}

bool pattern_matches(PatternCells pattern, const std::byte *at) noexcept {
    for(std::size_t index = 0; index < pattern.size(); ++index) {
        if(!cell_matches(pattern[index], at[index])) {
            return false;
        }
    }
    return true;
}

void horspool_scan(PatternCells pattern, std::span<const std::byte> bytes, std::vector<std::uint32_t> &offsets) {
    const std::size_t length = pattern.size();
    if(length == 0 || length > bytes.size()) {
        return;
    }
    // How far the window may move when its last byte is a given value: the distance from the
    // rightmost occurrence of that value before the last cell to the end of the pattern.
    std::array<std::uint32_t, 256> skip;
    skip.fill(static_cast<std::uint32_t>(length));
    // The last cell is left out: its distance would be 0 and the window would stop moving.
    for(std::size_t index = 0; index + 1 < length; ++index) {
        const std::int16_t cell = pattern[index];
        if(cell >= 0 && cell <= 0xFF) {
            // Later cells overwrite earlier ones, so the smallest distance stays: in 8B 0D 8B 40,
            // 8B gets 3, then 1, and 0D gets 2.
            skip[static_cast<std::size_t>(cell)] = static_cast<std::uint32_t>(length - 1 - index);
        }
    }
    const std::int16_t last = pattern[length - 1];
    for(std::size_t start = 0; start + length <= bytes.size();) {
        const std::byte window_last = bytes[start + length - 1];
        if(static_cast<std::int16_t>(window_last) == last) {
            std::size_t index = length - 1;
            while(index > 0 && static_cast<std::int16_t>(bytes[start + index - 1]) == pattern[index - 1]) {
                --index;
            }
            if(index == 0) {
                offsets.push_back(static_cast<std::uint32_t>(start));
            }
        }
        // Taken after a match too, so overlaps are kept: 90 90 moves by 1 and matches twice in 90
        // 90 90.
        start += skip[static_cast<std::size_t>(window_last)];
    }
}

void plain_scan(PatternCells pattern, std::span<const std::byte> bytes, std::vector<std::uint32_t> &offsets) {
    const std::size_t length = pattern.size();
    if(length == 0 || length > bytes.size()) {
        return;
    }
    for(std::size_t start = 0; start + length <= bytes.size(); ++start) {
        if(pattern_matches(pattern, bytes.data() + start)) {
            offsets.push_back(static_cast<std::uint32_t>(start));
        }
    }
}

} // namespace Vornelt::Memory
