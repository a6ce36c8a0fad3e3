// The search of many byte patterns in one pass over the bytes, with the same results as searching
// each pattern on its own (every match, rising).
//
// The bytes are read at a stride: at every stride-th position. Each pattern is anchored on grams of its
// fixed cells (no wildcard), one gram for each remainder of its start modulo the stride, so that wherever
// the pattern matches, exactly one of its anchors starts at a position that is read. The anchors may lie
// anywhere in the pattern: each remainder takes the gram that occurs least often in a sample of the bytes.
// Each position read is looked up in a table of the anchors' pairs (two bytes) and one of their longer
// grams (three or four bytes, hashed); the rare positions that pass are compared with the patterns
// anchored there. The stride and the kinds of gram are chosen to make reading and comparing cost the
// least. Patterns without two adjacent fixed cells are anchored on single bytes, which needs every
// position read; patterns of wildcards only match everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "pattern_scan.hpp"

namespace Vornelt::Memory {

class PatternSetSearch {
public:
    /// How a search reads the bytes.
    struct Plan {
        std::uint32_t stride = 1;
        std::uint32_t long_gram_size = 0; ///< 3 or 4 when anchors of that size are used, else 0
        bool pairs = false;               ///< anchors of two bytes are used
        bool single_bytes = false;        ///< anchors of one byte are used (the stride is then 1)
    };

    /// The patterns stay the caller's and must outlive the search.
    explicit PatternSetSearch(std::span<const PatternCells> patterns);

    /// The offsets of every match of every pattern in `bytes`: one vector a pattern, in the patterns'
    /// order, each rising. A pattern with an invalid cell, an empty pattern and one longer than the
    /// bytes have none.
    std::vector<std::vector<std::uint32_t>> find_all(std::span<const std::byte> bytes) const;

    /// The plan that `find_all` follows for these bytes.
    Plan plan(std::span<const std::byte> bytes) const;

private:
    std::vector<PatternCells> patterns_;
    std::vector<std::uint32_t> anchored_;      ///< patterns with two adjacent fixed cells somewhere
    std::vector<std::uint32_t> single_bytes_;  ///< patterns whose fixed cells stand alone
    std::vector<std::uint32_t> wildcard_only_; ///< patterns of wildcards only
};

} // namespace Vornelt::Memory
