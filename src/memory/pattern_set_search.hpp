// The search of many byte patterns in one pass over the bytes, with the same results as searching
// each pattern on its own (every match, rising).
//
// The bytes are read at a stride. Each pattern is anchored on a window of fixed cells (no wildcard)
// that holds `stride` grams of the same size (3 or 4 bytes), starting one after another: wherever the
// pattern matches, exactly one of those grams starts at a multiple of the stride. So the gram found
// at every stride-th position is tested against a bitmap of the anchors' grams, and only the
// candidates that pass are compared whole. A sample of the bytes tells how often each gram occurs
// by chance; each pattern takes the window of the rarest grams, and the stride and gram size are
// chosen to make reading and comparing cost the least. Patterns whose fixed runs are shorter than
// three cells are anchored on a pair of bytes or on a single byte; they need every position read,
// and so everything is then read at a stride of 1, still in one pass. Patterns of wildcards only
// match everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pattern_scan.hpp"

namespace Vornelt::Memory {

class PatternSetSearch {
public:
    /// The patterns stay the caller's and must outlive the search.
    explicit PatternSetSearch(std::span<const PatternCells> patterns);

    /// The offsets of every match of every pattern in `bytes`: one vector a pattern, in the patterns'
    /// order, each rising. A pattern with an invalid cell, an empty pattern and one longer than the
    /// bytes have none.
    std::vector<std::vector<std::uint32_t>> find_all(std::span<const std::byte> bytes) const;

private:
    std::vector<PatternCells> patterns_;
    std::vector<std::uint32_t> long_runs_;     ///< patterns with a fixed run of at least 3 cells
    std::uint32_t shortest_long_run_ = 0;      ///< the shortest longest run among them
    std::vector<std::uint32_t> pairs_;         ///< patterns whose longest fixed run has 2 cells
    std::vector<std::uint32_t> single_bytes_;  ///< patterns whose fixed cells stand alone
    std::vector<std::uint32_t> wildcard_only_; ///< patterns of wildcards only
};

} // namespace Vornelt::Memory
