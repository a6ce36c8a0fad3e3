#include "pattern_set_search.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>

namespace Vornelt::Memory {

namespace {

constexpr std::uint32_t max_stride = 8;
constexpr std::uint32_t longest_gram = 4;
// One position in so many is read to measure how often grams occur (not a power of two, since code
// is aligned to them).
constexpr std::size_t sample_step = 1021;
// What a position costs for each table it is looked up in (a long gram's lookup hashes it first), and what
// a candidate costs (its round of four positions is checked, with branches mispredicted), in about cycles.
constexpr std::uint64_t pair_lookup_cost = 2;
constexpr std::uint64_t long_lookup_cost = 3;
constexpr std::uint64_t candidate_cost = 140;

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

/// A gram of 2 to 4 fixed cells of a pattern that may anchor it, and how often it occurs in the sample.
struct PatternGram {
    std::uint32_t gram;
    std::uint32_t start;
    std::uint32_t size;
    std::uint32_t count = 0;
};

/// Every gram of 2 to 4 fixed cells of each pattern that has one, in one array: the grams of the i-th
/// pattern are those from `first[i]` to `first[i + 1]`.
struct PatternGrams {
    std::vector<std::uint32_t> patterns; ///< the patterns' indexes, those with the fewest grams first
    std::vector<PatternGram> grams;
    std::vector<std::uint32_t> first;

    std::span<const PatternGram> of(std::size_t member) const {
        return {grams.data() + first[member], grams.data() + first[member + 1]};
    }
};

PatternGrams pattern_grams(const std::vector<PatternCells> &patterns, std::span<const std::uint32_t> members) {
    // A plan that cannot anchor the patterns with the fewest grams is given up at once: they come first.
    const auto gram_count = [&](std::uint32_t index) {
        std::uint32_t count = 0;
        for(const FixedRun &run : fixed_runs(patterns[index])) {
            for(std::uint32_t size = 2; size <= std::min(run.length, longest_gram); ++size) {
                count += run.length - size + 1;
            }
        }
        return count;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order; // gram count, index
    order.reserve(members.size());
    for(std::uint32_t index : members) {
        order.emplace_back(gram_count(index), index);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &left, const auto &right) { return left.first < right.first; });
    PatternGrams all;
    all.first.push_back(0);
    for(const auto &[count, index] : order) {
        all.patterns.push_back(index);
        for(const FixedRun &run : fixed_runs(patterns[index])) {
            for(std::uint32_t size = 2; size <= longest_gram; ++size) {
                for(std::uint32_t start = run.start; start + size <= run.start + run.length; ++start) {
                    all.grams.push_back({gram_of(patterns[index], start, size), start, size});
                }
            }
        }
        all.first.push_back(static_cast<std::uint32_t>(all.grams.size()));
    }
    return all;
}

/// Counts how often the patterns' grams (and every single byte) occur in a sample of the bytes, exactly, and
/// writes each gram's count into `patterns`: this steers the choice of anchors and of the stride, never the
/// results.
class GramSample {
public:
    GramSample(std::span<const std::byte> bytes, PatternGrams &patterns) {
        for(const PatternGram &gram : patterns.grams) {
            tables_[gram.size - 2].keys.push_back(gram.gram);
        }
        for(GramTable &table : tables_) {
            table.build();
        }
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
        for(std::size_t position = 0; position + longest_gram <= bytes.size(); position += sample_step) {
            const std::uint32_t word = word_at(data, position);
            ++bytes_[word & 0xFF];
            for(std::uint32_t size = 2; size <= longest_gram; ++size) {
                if(std::uint32_t *count = tables_[size - 2].find(word & gram_mask(size))) {
                    ++*count;
                }
            }
        }
        for(PatternGram &gram : patterns.grams) {
            gram.count = *tables_[gram.size - 2].find(gram.gram);
        }
    }

    std::uint32_t byte_count(std::uint8_t byte) const noexcept { return bytes_[byte]; }

private:
    /// The grams of one size, in an open-addressing table behind a bitmap of their hashes, which turns away
    /// nearly every gram of the bytes at one test.
    struct GramTable {
        struct Slot {
            std::uint32_t key = 0;
            std::uint32_t count = 0;
            bool used = false;
        };
        std::vector<std::uint32_t> keys;
        std::vector<Slot> slots;
        std::array<std::uint32_t, 65536 / 32> hashes{};

        void build() {
            std::size_t size = 16;
            while(size < 2 * keys.size()) {
                size *= 2;
            }
            slots.assign(size, Slot{});
            for(std::uint32_t key : keys) {
                std::size_t at = mixed(key) & (size - 1);
                while(slots[at].used && slots[at].key != key) {
                    at = (at + 1) & (size - 1);
                }
                slots[at] = {key, 0, true};
                const std::uint32_t bit = mixed(key) >> 16;
                hashes[bit >> 5] |= 1U << (bit & 31);
            }
        }

        std::uint32_t *find(std::uint32_t key) {
            const std::uint32_t hash = mixed(key);
            const std::uint32_t bit = hash >> 16;
            if(((hashes[bit >> 5] >> (bit & 31)) & 1U) == 0) {
                return nullptr;
            }
            const std::size_t mask = slots.size() - 1;
            for(std::size_t at = hash & mask; slots[at].used; at = (at + 1) & mask) {
                if(slots[at].key == key) {
                    return &slots[at].count;
                }
            }
            return nullptr;
        }
    };

    std::array<GramTable, longest_gram - 1> tables_;
    std::array<std::uint32_t, 256> bytes_{};
};

/// One gram that anchors a pattern.
struct Anchor {
    std::uint32_t gram;       ///< the gram's bytes, the first in the lowest byte
    std::uint32_t pattern;    ///< index of the pattern
    std::uint32_t gram_start; ///< where the gram starts in the pattern
};

/// The anchors of a plan's patterns, by the size of their grams (1 to 4).
using AnchorSets = std::array<std::vector<Anchor>, longest_gram + 1>;

/// Four cells of a pattern compared in one load before the whole pattern is: most candidates that their
/// anchor lets through by chance fail here.
class QuickTest {
public:
    /// The four cells of the pattern with the most fixed cells (the first such); none (everything passes)
    /// for a pattern of fewer than four cells.
    explicit QuickTest(PatternCells pattern) {
        std::uint32_t most = 0;
        for(std::uint32_t at = 0; at + 4 <= pattern.size(); ++at) {
            std::uint32_t fixed = 0;
            std::uint32_t mask = 0;
            std::uint32_t value = 0;
            for(std::uint32_t cell = 0; cell < 4; ++cell) {
                if(pattern[at + cell] != any_byte) {
                    ++fixed;
                    mask |= 0xFFU << (8 * cell);
                    value |= std::uint32_t{static_cast<std::uint8_t>(pattern[at + cell])} << (8 * cell);
                }
            }
            if(fixed > most) {
                most = fixed;
                start_ = at;
                mask_ = mask;
                value_ = value;
            }
        }
    }

    /// Whether the pattern may match at `start` of `bytes`, which hold the whole pattern from there.
    bool passes(const unsigned char *bytes, std::size_t start) const noexcept {
        return mask_ == 0 || (word_at(bytes, start + start_) & mask_) == value_;
    }

private:
    std::uint32_t start_ = 0; ///< where the four cells start in the pattern
    std::uint32_t mask_ = 0;  ///< the fixed cells' bytes
    std::uint32_t value_ = 0;
};

/// For each remainder of a gram's start modulo a stride, the gram of each size that occurs least in the
/// sample (null: none of that size). Wherever the pattern matches, exactly one gram of each remainder
/// starts at a position that is read at that stride.
using RarestBySize = std::array<std::array<const PatternGram *, longest_gram - 1>, max_stride>;

RarestBySize rarest_grams(std::span<const PatternGram> grams, std::uint32_t stride) {
    RarestBySize rarest{};
    for(const PatternGram &gram : grams) {
        const PatternGram *&choice = rarest[gram.start % stride][gram.size - 2];
        if(choice == nullptr || gram.count < choice->count) {
            choice = &gram;
        }
    }
    return rarest;
}

/// The kinds of gram that a plan anchors on: pairs, longer grams of one size (3 or 4; 0 for none), or both.
struct GramKinds {
    bool pairs;
    std::uint32_t long_size;
};

/// The anchor of a remainder for these kinds: the rarest gram of an allowed size (of two that occur as
/// little, the longer); null when there is none.
const PatternGram *anchor_of(const std::array<const PatternGram *, longest_gram - 1> &rarest, GramKinds kinds) {
    const PatternGram *pair = kinds.pairs ? rarest[0] : nullptr;
    const PatternGram *longer = kinds.long_size != 0 ? rarest[kinds.long_size - 2] : nullptr;
    if(pair == nullptr || (longer != nullptr && longer->count <= pair->count)) {
        return longer;
    }
    return pair;
}

/// The anchor of a pattern without two adjacent fixed cells: its fixed byte that occurs least.
Anchor single_byte_anchor(PatternCells pattern, std::uint32_t index, const GramSample &sample) {
    std::uint32_t best = 0;
    std::uint32_t best_count = std::numeric_limits<std::uint32_t>::max();
    for(std::uint32_t start = 0; start < pattern.size(); ++start) {
        if(pattern[start] != any_byte) {
            const std::uint32_t count = sample.byte_count(static_cast<std::uint8_t>(pattern[start]));
            if(count < best_count) {
                best = start;
                best_count = count;
            }
        }
    }
    return {gram_of(pattern, best, 1), index, best};
}

/// A plan with the anchors it chose.
struct AnchoredPlan {
    PatternSetSearch::Plan plan;
    AnchorSets anchors;
};

/// The cheapest way to anchor `members` (patterns with two adjacent fixed cells) and `singles`: every
/// stride up to 8, with pairs, with one size of longer grams, or with both. Single bytes need a stride of
/// 1. The cost counts the positions read, each looked up in one to three tables, and the candidates: the
/// anchors' grams that the sample found (a read position sees one in `stride`) and the long grams whose
/// hash only is an anchor's.
AnchoredPlan cheapest_plan(const std::vector<PatternCells> &patterns, std::span<const std::uint32_t> members,
                           std::span<const std::uint32_t> singles, std::span<const std::byte> bytes) {
    PatternGrams grams = pattern_grams(patterns, members);
    const GramSample sample(bytes, grams);

    AnchoredPlan best;
    std::uint64_t single_occurrences = 0;
    for(std::uint32_t index : singles) {
        best.anchors[1].push_back(single_byte_anchor(patterns[index], index, sample));
        single_occurrences += sample.byte_count(static_cast<std::uint8_t>(best.anchors[1].back().gram));
    }

    constexpr GramKinds kinds[] = {{true, 0}, {false, 3}, {false, 4}, {true, 3}, {true, 4}};
    constexpr std::size_t kind_count = std::size(kinds);
    const std::uint32_t stride_limit = singles.empty() ? max_stride : 1;
    std::uint64_t best_cost = std::numeric_limits<std::uint64_t>::max();
    GramKinds best_kinds = kinds[0];
    std::vector<RarestBySize> rarest(grams.patterns.size());
    for(std::uint32_t stride = 1; stride <= stride_limit; ++stride) {
        std::array<std::uint64_t, kind_count> occurrences{};
        std::array<std::uint64_t, kind_count> long_anchors{};
        std::array<bool, kind_count> complete{};
        complete.fill(true);
        for(std::size_t member = 0; member < grams.patterns.size(); ++member) {
            rarest[member] = rarest_grams(grams.of(member), stride);
            for(std::size_t kind = 0; kind < kind_count; ++kind) {
                for(std::uint32_t remainder = 0; remainder < stride && complete[kind]; ++remainder) {
                    const PatternGram *anchor = anchor_of(rarest[member][remainder], kinds[kind]);
                    complete[kind] = anchor != nullptr;
                    if(anchor != nullptr) {
                        occurrences[kind] += anchor->count;
                        long_anchors[kind] += anchor->size != 2 ? 1 : 0;
                    }
                }
            }
            // Pairs start wherever longer grams do: without a pair for each remainder, no kind anchors this
            // pattern at this stride.
            if(!complete[0]) {
                break;
            }
        }
        if(!complete[0]) {
            continue;
        }
        const std::uint64_t positions = bytes.size() / stride;
        for(std::size_t kind = 0; kind < kind_count; ++kind) {
            if(!complete[kind]) {
                continue;
            }
            const std::uint64_t lookups = (kinds[kind].long_size != 0 ? long_lookup_cost : 0) +
                                          (kinds[kind].pairs ? pair_lookup_cost : 0) +
                                          (singles.empty() ? 0 : pair_lookup_cost);
            const std::uint64_t candidates = (occurrences[kind] + single_occurrences) * sample_step / stride +
                                             positions * long_anchors[kind] / 65536;
            const std::uint64_t cost = positions * lookups + candidates * candidate_cost;
            if(cost < best_cost) {
                best_cost = cost;
                best.plan = {stride, kinds[kind].long_size, kinds[kind].pairs, !singles.empty()};
                best_kinds = kinds[kind];
            }
        }
    }
    for(std::size_t member = 0; member < grams.patterns.size(); ++member) {
        const std::uint32_t index = grams.patterns[member];
        const RarestBySize chosen = rarest_grams(grams.of(member), best.plan.stride);
        for(std::uint32_t remainder = 0; remainder < best.plan.stride; ++remainder) {
            const PatternGram &anchor = *anchor_of(chosen[remainder], best_kinds);
            best.anchors[anchor.size].push_back({anchor.gram, index, anchor.start});
        }
    }
    return best;
}

/// The anchors of one kind of gram, in groups by the key of their gram in a filter table: the gram itself
/// for single bytes and pairs, a hash for longer grams. The table holds a byte a key rather than a bit,
/// since a load and a test cost less than the bit's shifts and the table is read at every position: the
/// number of the key's group (1 to 255), or 0 where no anchor has the key. Keys share a group when there
/// are more than 255 of them.
class AnchorGroups {
public:
    AnchorGroups(const std::vector<PatternCells> &patterns, const std::vector<QuickTest> &quick_tests,
                 std::vector<Anchor> anchors, std::uint32_t size)
        : patterns_(patterns), quick_tests_(quick_tests), size_(size), anchors_(std::move(anchors)) {
        if(anchors_.empty()) {
            return;
        }
        table_.assign(size_ == 1 ? 256 : 65536, 0);
        std::uint32_t groups = 0;
        for(const Anchor &anchor : anchors_) {
            std::uint8_t &entry = table_[key_of(anchor.gram)];
            if(entry == 0) {
                entry = static_cast<std::uint8_t>(groups++ % 255 + 1);
            }
        }
        std::stable_sort(anchors_.begin(), anchors_.end(), [&](const Anchor &left, const Anchor &right) {
            return group_of(left.gram) < group_of(right.gram);
        });
        for(const Anchor &anchor : anchors_) {
            ++group_start_[group_of(anchor.gram) + 1];
        }
        for(std::size_t group = 1; group < group_start_.size(); ++group) {
            group_start_[group] += group_start_[group - 1];
        }
    }

    bool empty() const noexcept { return anchors_.empty(); }
    std::uint32_t size() const noexcept { return size_; }
    const std::uint8_t *table() const noexcept { return table_.data(); }

    /// The key of the gram that opens `word`.
    std::uint32_t key_of(std::uint32_t word) const noexcept {
        const std::uint32_t gram = word & gram_mask(size_);
        return size_ <= 2 ? gram : mixed(gram) >> 16;
    }

    /// The group of the gram that opens `word`; 0 when no anchor has its key.
    std::uint32_t group_of(std::uint32_t word) const noexcept { return table_[key_of(word)]; }

    /// Compares each pattern of `group` whose gram opens `word` at `position` whole, and records its
    /// matches.
    void check(std::uint32_t group, std::uint32_t word, std::size_t position, std::span<const std::byte> bytes,
               Results &results) const {
        const std::uint32_t gram = word & gram_mask(size_);
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
        for(std::uint32_t entry = group_start_[group]; entry < group_start_[group + 1]; ++entry) {
            const Anchor &anchor = anchors_[entry];
            if(anchor.gram != gram || position < anchor.gram_start) {
                continue;
            }
            const std::size_t start = position - anchor.gram_start;
            const PatternCells pattern = patterns_[anchor.pattern];
            if(start + pattern.size() <= bytes.size() && quick_tests_[anchor.pattern].passes(data, start) &&
               pattern_matches(pattern, bytes.data() + start)) {
                results[anchor.pattern].push_back(static_cast<std::uint32_t>(start));
            }
        }
    }

private:
    const std::vector<PatternCells> &patterns_;
    const std::vector<QuickTest> &quick_tests_; ///< one a pattern
    std::uint32_t size_;
    std::vector<Anchor> anchors_;                     ///< by group
    std::vector<std::uint8_t> table_;                 ///< the group of each key
    std::array<std::uint32_t, 257> group_start_ = {}; ///< anchors of group g: [group_start_[g], group_start_[g + 1])
};

/// The kinds of anchor that a pass looks each position up for.
namespace Lookups {
constexpr unsigned long_grams = 1;
constexpr unsigned pairs = 2;
constexpr unsigned single_bytes = 4;
} // namespace Lookups

/// One pass over the bytes at a stride, a constant, so that the positions of a round lie at fixed offsets.
/// Each word read is looked up in the tables of the kinds of anchor in use; the rare rounds in which a
/// lookup finds a group are checked.
template <std::uint32_t stride, unsigned lookups>
class GramPass {
public:
    GramPass(const AnchorGroups &long_grams, const AnchorGroups &pairs, const AnchorGroups &singles)
        : long_grams_(long_grams), pairs_(pairs), singles_(singles) {}

    void scan(std::span<const std::byte> bytes, Results &results) const {
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
        const std::size_t count = bytes.size();
        std::size_t position = 0;
        // Four positions a round and one branch: nearly every round finds no group.
        for(; position + 3 * stride + 4 <= count; position += 4 * stride) {
            const unsigned char *const at = data + position;
            if((found(at) | found(at + stride) | found(at + 2 * stride) | found(at + 3 * stride)) != 0) {
                check_round(position, bytes, results);
            }
        }
        for(; position + 4 <= count; position += stride) {
            check(word_at(data, position), position, bytes, results);
        }
        // The last positions hold fewer than four bytes: only the grams that fit are checked.
        for(; position < count; position += stride) {
            const auto left = static_cast<std::uint32_t>(count - position);
            const std::uint32_t word = gram_at(data, position, left);
            for(const AnchorGroups *kind : {&long_grams_, &pairs_, &singles_}) {
                if(!kind->empty() && kind->size() <= left) {
                    if(const std::uint32_t group = kind->group_of(word); group != 0) {
                        kind->check(group, word, position, bytes, results);
                    }
                }
            }
        }
    }

private:
    /// Whether a lookup of the word at `at` finds a group (nonzero).
    std::uint32_t found(const unsigned char *at) const noexcept {
        std::uint32_t groups = 0;
        if constexpr((lookups & Lookups::long_grams) != 0) {
            groups |= long_table_[mixed(word_at(at, 0) & long_mask_) >> 16];
        }
        if constexpr((lookups & Lookups::pairs) != 0) {
            std::uint16_t pair;
            std::memcpy(&pair, at, sizeof(pair));
            groups |= pair_table_[pair];
        }
        if constexpr((lookups & Lookups::single_bytes) != 0) {
            groups |= single_table_[at[0]];
        }
        return groups;
    }

    /// Checks the word at `position` against the kinds of anchor in use.
    void check(std::uint32_t word, std::size_t position, std::span<const std::byte> bytes, Results &results) const {
        if constexpr((lookups & Lookups::long_grams) != 0) {
            if(const std::uint32_t group = long_table_[mixed(word & long_mask_) >> 16]; group != 0) {
                long_grams_.check(group, word, position, bytes, results);
            }
        }
        if constexpr((lookups & Lookups::pairs) != 0) {
            if(const std::uint32_t group = pair_table_[word & 0xFFFF]; group != 0) {
                pairs_.check(group, word, position, bytes, results);
            }
        }
        if constexpr((lookups & Lookups::single_bytes) != 0) {
            if(const std::uint32_t group = single_table_[word & 0xFF]; group != 0) {
                singles_.check(group, word, position, bytes, results);
            }
        }
    }

    /// Checks the four positions of a round in which a lookup found a group; kept out of the loop, which
    /// then holds nothing but the lookups.
    [[gnu::noinline]] void check_round(std::size_t position, std::span<const std::byte> bytes, Results &results) const {
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
        for(std::size_t at = position; at < position + 4 * stride; at += stride) {
            check(word_at(data, at), at, bytes, results);
        }
    }

    const AnchorGroups &long_grams_;
    const AnchorGroups &pairs_;
    const AnchorGroups &singles_;
    const std::uint8_t *const long_table_ = long_grams_.table();
    const std::uint32_t long_mask_ = gram_mask(long_grams_.size());
    const std::uint8_t *const pair_table_ = pairs_.table();
    const std::uint8_t *const single_table_ = singles_.table();
};

/// The anchor groups of a plan, by kind.
struct PlanGroups {
    const AnchorGroups &long_grams;
    const AnchorGroups &pairs;
    const AnchorGroups &singles;
};

template <std::uint32_t stride, unsigned lookups>
void run_pass(const PlanGroups &groups, std::span<const std::byte> bytes, Results &results) {
    GramPass<stride, lookups>(groups.long_grams, groups.pairs, groups.singles).scan(bytes, results);
}

/// Runs the pass of the plan's stride and lookups (single bytes come with a stride of 1 only).
template <std::uint32_t stride = 1>
void scan_at_stride(std::uint32_t wanted, unsigned lookups, const PlanGroups &groups, std::span<const std::byte> bytes,
                    Results &results) {
    using namespace Lookups;
    if(stride != wanted) {
        if constexpr(stride < max_stride) {
            scan_at_stride<stride + 1>(wanted, lookups, groups, bytes, results);
        }
        return;
    }
    switch(lookups) {
    case long_grams:
        return run_pass<stride, long_grams>(groups, bytes, results);
    case pairs:
        return run_pass<stride, pairs>(groups, bytes, results);
    case long_grams | pairs:
        return run_pass<stride, long_grams | pairs>(groups, bytes, results);
    default:
        break;
    }
    if constexpr(stride == 1) {
        switch(lookups) {
        case single_bytes:
            return run_pass<1, single_bytes>(groups, bytes, results);
        case single_bytes | long_grams:
            return run_pass<1, single_bytes | long_grams>(groups, bytes, results);
        case single_bytes | pairs:
            return run_pass<1, single_bytes | pairs>(groups, bytes, results);
        case single_bytes | long_grams | pairs:
            return run_pass<1, single_bytes | long_grams | pairs>(groups, bytes, results);
        default:
            break;
        }
    }
}

} // namespace

PatternSetSearch::PatternSetSearch(std::span<const PatternCells> patterns)
    : patterns_(patterns.begin(), patterns.end()) {
    for(std::uint32_t index = 0; index < patterns_.size(); ++index) {
        const PatternCells pattern = patterns_[index];
        if(pattern.empty() || check_pattern(pattern).invalid_cells != 0) {
            continue; // matches nowhere
        }
        const std::uint32_t longest = longest_run(pattern);
        if(longest >= 2) {
            anchored_.push_back(index);
        }
        else if(longest == 1) {
            single_bytes_.push_back(index);
        }
        else {
            wildcard_only_.push_back(index);
        }
    }
}

PatternSetSearch::Plan PatternSetSearch::plan(std::span<const std::byte> bytes) const {
    return cheapest_plan(patterns_, anchored_, single_bytes_, bytes).plan;
}

std::vector<std::vector<std::uint32_t>> PatternSetSearch::find_all(std::span<const std::byte> bytes) const {
    Results results(patterns_.size());
    if(!anchored_.empty() || !single_bytes_.empty()) {
        AnchoredPlan chosen = cheapest_plan(patterns_, anchored_, single_bytes_, bytes);
        std::vector<QuickTest> quick_tests;
        quick_tests.reserve(patterns_.size());
        for(const PatternCells pattern : patterns_) {
            quick_tests.emplace_back(pattern);
        }
        const std::uint32_t long_size = chosen.plan.long_gram_size != 0 ? chosen.plan.long_gram_size : 3;
        const AnchorGroups long_grams(patterns_, quick_tests, std::move(chosen.anchors[long_size]), long_size);
        const AnchorGroups pairs(patterns_, quick_tests, std::move(chosen.anchors[2]), 2);
        const AnchorGroups singles(patterns_, quick_tests, std::move(chosen.anchors[1]), 1);
        const unsigned lookups = (long_grams.empty() ? 0U : Lookups::long_grams) |
                                 (pairs.empty() ? 0U : Lookups::pairs) | (singles.empty() ? 0U : Lookups::single_bytes);
        scan_at_stride(chosen.plan.stride, lookups, PlanGroups{long_grams, pairs, singles}, bytes, results);
        // A pattern's anchors are found in the order of the positions read, not of its matches.
        for(std::vector<std::uint32_t> &offsets : results) {
            std::sort(offsets.begin(), offsets.end());
        }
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
