#include "pattern_set_search.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <tuple>

namespace Vornelt::Memory {

namespace {

constexpr std::uint32_t max_stride = 8;
constexpr std::uint32_t longest_gram = 4;
// One position in so many is read to measure how often grams occur (not a power of two, since code
// is aligned to them).
constexpr std::size_t sample_step = 61;
// What a candidate costs (finding its anchors and comparing the pattern), counted in read positions.
constexpr std::uint64_t candidate_cost = 32;

using Results = std::vector<std::vector<std::uint32_t>>;

struct FixedRun {
    std::uint32_t start;
    std::uint32_t length;
};

/// The runs of fixed cells (no wildcard) of a pattern whose cells are all valid.
std::vector<FixedRun> fixed_runs(PatternCells pattern) {
    std::vector<FixedRun> runs;
    for(std::uint32_t index = 0; index < pattern.size();) {
        if(pattern[index] == any_byte) {
            ++index;
            continue;
        }
        const std::uint32_t start = index;
        while(index < pattern.size() && pattern[index] != any_byte) {
            ++index;
        }
        runs.push_back({start, index - start});
    }
    return runs;
}

std::uint32_t longest_run(PatternCells pattern) {
    std::uint32_t longest = 0;
    for(const FixedRun &run : fixed_runs(pattern)) {
        longest = std::max(longest, run.length);
    }
    return longest;
}

/// The gram of `size` cells from `start`, the first in the lowest byte.
std::uint32_t gram_of(PatternCells pattern, std::uint32_t start, std::uint32_t size) noexcept {
    std::uint32_t gram = 0;
    for(std::uint32_t index = 0; index < size; ++index) {
        gram |= std::uint32_t{static_cast<std::uint8_t>(pattern[start + index])} << (8 * index);
    }
    return gram;
}

/// The `size` bytes from `position`, the first in the lowest byte.
std::uint32_t gram_at(const unsigned char *bytes, std::size_t position, std::uint32_t size) noexcept {
    std::uint32_t gram = 0;
    for(std::uint32_t index = 0; index < size; ++index) {
        gram |= std::uint32_t{bytes[position + index]} << (8 * index);
    }
    return gram;
}

/// The four bytes from `position` in one load (x86 is little-endian, so the first is the lowest).
std::uint32_t word_at(const unsigned char *bytes, std::size_t position) noexcept {
    std::uint32_t word;
    std::memcpy(&word, bytes + position, sizeof(word));
    return word;
}

constexpr std::uint32_t gram_mask(std::uint32_t size) noexcept {
    return size >= 4 ? 0xFFFFFFFFU : (1U << (8 * size)) - 1;
}

std::uint32_t mixed(std::uint32_t gram) noexcept {
    return gram * 0x9E3779B1U;
}

/// The bit of a gram in a bitmap of 65536 bits: single bytes and pairs have a bit each, longer grams are hashed.
std::uint32_t filter_bit(std::uint32_t gram, std::uint32_t size) noexcept {
    return size <= 2 ? gram : mixed(gram) >> 16;
}

using Bitmap = std::array<std::uint32_t, 65536 / 32>;

bool bit_set(const Bitmap &bitmap, std::uint32_t bit) noexcept {
    return ((bitmap[bit >> 5] >> (bit & 31)) & 1U) != 0;
}

/// How often single bytes and grams of 2 to 4 bytes occur in a sample of the bytes. Grams are
/// counted by hash (grams that share a hash share their count): this steers the choice of anchors
/// and of the stride, never the results.
class GramSample {
public:
    explicit GramSample(std::span<const std::byte> bytes) {
        for(auto &counts : counts_) {
            counts.assign(std::size_t{1} << count_bits, 0);
        }
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
        for(std::size_t position = 0; position + longest_gram <= bytes.size(); position += sample_step) {
            const std::uint32_t word = word_at(data, position);
            ++bytes_[word & 0xFF];
            for(std::uint32_t size = 2; size <= longest_gram; ++size) {
                ++counts_[size - 2][slot(word & gram_mask(size))];
            }
        }
    }

    std::uint32_t count(std::uint32_t gram, std::uint32_t size) const {
        return size == 1 ? bytes_[gram & 0xFF] : counts_[size - 2][slot(gram)];
    }

private:
    static constexpr std::uint32_t count_bits = 14;
    static std::uint32_t slot(std::uint32_t gram) noexcept { return mixed(gram) >> (32 - count_bits); }

    std::vector<std::uint32_t> counts_[longest_gram - 1];
    std::array<std::uint32_t, 256> bytes_{};
};

struct Window {
    std::uint32_t start = 0;
    std::uint64_t count = std::numeric_limits<std::uint64_t>::max(); ///< sampled occurrences of its grams
};

/// The window of `stride` grams of `size` fixed cells whose grams occur least in the sample.
Window rarest_window(PatternCells pattern, std::uint32_t stride, std::uint32_t size, const GramSample &sample) {
    Window best;
    const std::uint32_t cells = stride + size - 1;
    for(const FixedRun &run : fixed_runs(pattern)) {
        for(std::uint32_t start = run.start; start + cells <= run.start + run.length; ++start) {
            std::uint64_t count = 0;
            for(std::uint32_t gram = start; gram < start + stride; ++gram) {
                count += sample.count(gram_of(pattern, gram, size), size);
            }
            if(count < best.count) {
                best = {start, count};
            }
        }
    }
    return best;
}

struct Plan {
    std::uint32_t stride;
    std::uint32_t gram_size;
};

/// The stride and gram size for the patterns with long fixed runs that cost the least: the positions
/// read, and the candidates that the patterns' rarest windows let through by chance. `stride_limit`
/// is 1 when other patterns make the bytes be read at every position anyway.
Plan cheapest_plan(const std::vector<PatternCells> &patterns, std::span<const std::uint32_t> members,
                   std::uint32_t shortest_run, std::uint32_t stride_limit, std::size_t byte_count,
                   const GramSample &sample) {
    Plan best{1, 3};
    std::uint64_t best_cost = std::numeric_limits<std::uint64_t>::max();
    for(std::uint32_t size = 3; size <= longest_gram; ++size) {
        for(std::uint32_t stride = 1; stride <= stride_limit && stride + size - 1 <= shortest_run; ++stride) {
            std::uint64_t candidates = 0;
            for(std::uint32_t index : members) {
                candidates += rarest_window(patterns[index], stride, size, sample).count;
            }
            const std::uint64_t cost = (byte_count + candidates * sample_step * candidate_cost) / stride;
            if(cost < best_cost) {
                best_cost = cost;
                best = {stride, size};
            }
        }
    }
    return best;
}

/// The anchors of the patterns that share one gram size, each pattern with `stride` grams.
class GramTable {
public:
    GramTable(const std::vector<PatternCells> &patterns, std::span<const std::uint32_t> members, std::uint32_t stride,
              std::uint32_t size, const GramSample &sample)
        : patterns_(patterns), size_(size) {
        for(std::uint32_t index : members) {
            const Window window = rarest_window(patterns[index], stride, size, sample);
            for(std::uint32_t start = window.start; start < window.start + stride; ++start) {
                anchors_.push_back({gram_of(patterns[index], start, size), index, start});
            }
        }
        while((std::size_t{1} << bucket_bits_) < anchors_.size() * 2 && bucket_bits_ < 16) {
            ++bucket_bits_;
        }
        // Within a pattern the anchors starting later come first: at one position they give the
        // lower match positions, so every pattern's matches are found in rising order.
        const auto key = [&](const Anchor &anchor) {
            return std::make_tuple(bucket_of(anchor.gram), anchor.pattern,
                                   std::numeric_limits<std::uint32_t>::max() - anchor.gram_start);
        };
        std::sort(anchors_.begin(), anchors_.end(),
                  [&](const Anchor &left, const Anchor &right) { return key(left) < key(right); });
        bucket_start_.assign((std::size_t{1} << bucket_bits_) + 1, 0);
        for(const Anchor &anchor : anchors_) {
            const std::uint32_t bit = filter_bit(anchor.gram, size_);
            bitmap_[bit >> 5] |= 1U << (bit & 31);
            ++bucket_start_[bucket_of(anchor.gram) + 1];
        }
        for(std::size_t bucket = 1; bucket < bucket_start_.size(); ++bucket) {
            bucket_start_[bucket] += bucket_start_[bucket - 1];
        }
    }

    std::uint32_t size() const noexcept { return size_; }
    const std::uint32_t *bitmap() const noexcept { return bitmap_.data(); }

    /// Compares every pattern anchored on the gram that opens `word` at `position` whole, and
    /// records its matches.
    void check(std::uint32_t word, std::size_t position, std::span<const std::byte> bytes, Results &results) const {
        const std::uint32_t gram = word & gram_mask(size_);
        if(!bit_set(bitmap_, filter_bit(gram, size_))) {
            return;
        }
        const std::uint32_t bucket = bucket_of(gram);
        for(std::uint32_t entry = bucket_start_[bucket]; entry < bucket_start_[bucket + 1]; ++entry) {
            const Anchor &anchor = anchors_[entry];
            if(anchor.gram != gram || position < anchor.gram_start) {
                continue;
            }
            const std::size_t start = position - anchor.gram_start;
            const PatternCells pattern = patterns_[anchor.pattern];
            if(start + pattern.size() <= bytes.size() && pattern_matches(pattern, bytes.data() + start)) {
                results[anchor.pattern].push_back(static_cast<std::uint32_t>(start));
            }
        }
    }

private:
    struct Anchor {
        std::uint32_t gram;       ///< the gram's bytes, the first in the lowest byte
        std::uint32_t pattern;    ///< index of the pattern
        std::uint32_t gram_start; ///< where the gram starts in the pattern
    };

    std::uint32_t bucket_of(std::uint32_t gram) const noexcept {
        return bucket_bits_ == 0 ? 0 : mixed(gram) >> (32 - bucket_bits_);
    }

    const std::vector<PatternCells> &patterns_;
    std::uint32_t size_;
    Bitmap bitmap_{};                         ///< the filter bits of the anchors' grams
    std::vector<Anchor> anchors_;             ///< by bucket, then pattern, then gram_start falling
    std::vector<std::uint32_t> bucket_start_; ///< anchors of bucket b: [bucket_start_[b], bucket_start_[b + 1])
    std::uint32_t bucket_bits_ = 0;
};

/// The bitmap test of one table, kept in registers while the bytes are read: whether some anchor
/// may have the gram that opens `word` (the bytes from a position).
template <bool hashed>
struct Filter {
    const std::uint32_t *bitmap;
    std::uint32_t mask;

    bool may_match(std::uint32_t word) const noexcept {
        const std::uint32_t gram = word & mask;
        const std::uint32_t bit = hashed ? mixed(gram) >> 16 : gram;
        return ((bitmap[bit >> 5] >> (bit & 31)) & 1U) != 0;
    }
};

/// One pass over the bytes at a stride: the table of 3- or 4-byte grams, and at a stride of 1 the
/// tables of the patterns anchored on pairs and on single bytes. The pairs and the single bytes
/// share one bitmap of pairs (a single byte stands for every pair that it opens), so each position
/// costs two tests.
class GramPass {
public:
    GramPass(std::uint32_t stride, const GramTable &main, const GramTable *pairs, const GramTable *singles)
        : stride_(stride), main_(main), pairs_(pairs), singles_(singles) {
        if(pairs_ != nullptr) {
            for(std::size_t word = 0; word < short_bitmap_.size(); ++word) {
                short_bitmap_[word] |= pairs_->bitmap()[word];
            }
        }
        if(singles_ != nullptr) {
            for(std::uint32_t first = 0; first < 256; ++first) {
                if(((singles_->bitmap()[first >> 5] >> (first & 31)) & 1U) != 0) {
                    for(std::uint32_t second = 0; second < 256; ++second) {
                        const std::uint32_t pair = first | second << 8;
                        short_bitmap_[pair >> 5] |= 1U << (pair & 31);
                    }
                }
            }
        }
    }

    void scan(std::span<const std::byte> bytes, Results &results) const {
        if(pairs_ != nullptr || singles_ != nullptr) {
            scan<true>(bytes, results);
        }
        else {
            scan<false>(bytes, results);
        }
    }

private:
    template <bool short_anchors>
    void check(std::uint32_t word, std::size_t position, std::span<const std::byte> bytes, Results &results) const {
        main_.check(word, position, bytes, results);
        if(short_anchors) {
            for(const GramTable *table : {pairs_, singles_}) {
                if(table != nullptr) {
                    table->check(word, position, bytes, results);
                }
            }
        }
    }

    template <bool short_anchors>
    void scan(std::span<const std::byte> bytes, Results &results) const {
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
        const std::size_t count = bytes.size();
        const std::size_t stride = stride_;
        const Filter<true> main{main_.bitmap(), gram_mask(main_.size())};
        const Filter<false> shorter{short_bitmap_.data(), gram_mask(2)};
        const auto may_match = [&](std::uint32_t word) {
            return main.may_match(word) | (short_anchors && shorter.may_match(word));
        };
        std::size_t position = 0;
        // Four positions a round and one branch: nearly every round finds no anchor gram.
        for(; position + 3 * stride + 4 <= count; position += 4 * stride) {
            const std::uint32_t word0 = word_at(data, position);
            const std::uint32_t word1 = word_at(data, position + stride);
            const std::uint32_t word2 = word_at(data, position + 2 * stride);
            const std::uint32_t word3 = word_at(data, position + 3 * stride);
            if(may_match(word0) | may_match(word1) | may_match(word2) | may_match(word3)) {
                check<short_anchors>(word0, position, bytes, results);
                check<short_anchors>(word1, position + stride, bytes, results);
                check<short_anchors>(word2, position + 2 * stride, bytes, results);
                check<short_anchors>(word3, position + 3 * stride, bytes, results);
            }
        }
        for(; position + 4 <= count; position += stride) {
            check<short_anchors>(word_at(data, position), position, bytes, results);
        }
        // The last positions hold fewer than four bytes: only the grams that fit are checked.
        for(; position < count; position += stride) {
            const auto left = static_cast<std::uint32_t>(count - position);
            const std::uint32_t word = gram_at(data, position, left);
            for(const GramTable *table : {&main_, pairs_, singles_}) {
                if(table != nullptr && table->size() <= left) {
                    table->check(word, position, bytes, results);
                }
            }
        }
    }

    std::uint32_t stride_;
    const GramTable &main_;
    const GramTable *pairs_;
    const GramTable *singles_;
    Bitmap short_bitmap_{};
};

} // namespace

PatternSetSearch::PatternSetSearch(std::span<const PatternCells> patterns)
    : patterns_(patterns.begin(), patterns.end()) {
    for(std::uint32_t index = 0; index < patterns_.size(); ++index) {
        const PatternCells pattern = patterns_[index];
        if(pattern.empty() || check_pattern(pattern).invalid_cells != 0) {
            continue; // matches nowhere
        }
        const std::uint32_t longest = longest_run(pattern);
        if(longest >= 3) {
            long_runs_.push_back(index);
            shortest_long_run_ = long_runs_.size() == 1 ? longest : std::min(shortest_long_run_, longest);
        }
        else if(longest == 2) {
            pairs_.push_back(index);
        }
        else if(longest == 1) {
            single_bytes_.push_back(index);
        }
        else {
            wildcard_only_.push_back(index);
        }
    }
}

std::vector<std::vector<std::uint32_t>> PatternSetSearch::find_all(std::span<const std::byte> bytes) const {
    Results results(patterns_.size());
    const GramSample sample(bytes);
    // Patterns anchored on pairs or single bytes make the bytes be read at every position, and then
    // all patterns are read in that one pass.
    const bool short_anchors = !pairs_.empty() || !single_bytes_.empty();
    const Plan plan = long_runs_.empty() ? Plan{1, 3}
                                         : cheapest_plan(patterns_, long_runs_, shortest_long_run_,
                                                         short_anchors ? 1 : max_stride, bytes.size(), sample);
    const GramTable main(patterns_, long_runs_, plan.stride, plan.gram_size, sample);
    const GramTable pairs(patterns_, pairs_, 1, 2, sample);
    const GramTable singles(patterns_, single_bytes_, 1, 1, sample);
    if(!long_runs_.empty() || short_anchors) {
        GramPass(plan.stride, main, pairs_.empty() ? nullptr : &pairs, single_bytes_.empty() ? nullptr : &singles)
            .scan(bytes, results);
    }

    for(std::uint32_t index : wildcard_only_) {
        const std::size_t length = patterns_[index].size();
        for(std::size_t start = 0; start + length <= bytes.size(); ++start) {
            results[index].push_back(static_cast<std::uint32_t>(start));
        }
    }
    return results;
}

} // namespace Vornelt::Memory
