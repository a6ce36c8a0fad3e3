// The piece copy of the tag data: every length, at every alignment, copies its bytes and nothing else,
// on the path that the processor takes and on the one without SSE2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/piece_copy.hpp"

namespace {

using Copy = void (*)(std::byte *, const std::byte *, std::size_t);

/// Copies pieces of every length from `shortest` to `longest` with `copy`, from and to places at odd
/// offsets, and checks the bytes copied and the bytes on either side of the copy.
void expect_exact_copies(Copy copy, std::size_t shortest, std::size_t longest) {
    constexpr std::size_t margin = 24;
    std::vector<std::byte> source(longest + 2 * margin);
    for(std::size_t i = 0; i < source.size(); i++) {
        source[i] = static_cast<std::byte>(i * 7 + i / 251 + 1);
    }
    std::vector<std::byte> target(source.size());
    for(std::size_t size = shortest; size <= longest; size++) {
        for(const auto &[from, to] :
            {std::pair<std::size_t, std::size_t>{margin, margin}, {margin + 1, margin + 3}, {margin + 3, margin + 2}}) {
            std::fill(target.begin(), target.end(), std::byte{0xEE});
            copy(target.data() + to, source.data() + from, size);
            bool right = true;
            for(std::size_t i = 0; i < target.size(); i++) {
                const bool inside = i >= to && i < to + size;
                right = right && target[i] == (inside ? source[from + i - to] : std::byte{0xEE});
            }
            ASSERT_TRUE(right) << size << " bytes from offset " << from << " to offset " << to;
        }
    }
}

TEST(PieceCopy, CopiesEveryLengthExactlyAndNothingAroundIt) {
    // Up to past the length from which memcpy takes over.
    expect_exact_copies(Vornelt::copy_piece, 0, Vornelt::PieceCopy::memcpy_from + 40);
}

TEST(PieceCopy, CopiesWordByWordOnProcessorsWithoutSse2) {
    expect_exact_copies(Vornelt::PieceCopy::copy_words, 8, 1100);
}

} // namespace
