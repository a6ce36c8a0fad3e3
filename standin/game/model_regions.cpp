#include "model_regions.hpp"

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "../transcript.hpp"

extern "C" {
// tag_code.S: the reader as C++ calls it, what it noted (the region, the count, its stack pointer with
// its frame set up) and the size of its locals at the last call.
std::uint32_t game_read_region_permutations(const void *regions, std::uint32_t region_index);
extern std::uint32_t game_region_permutation_read[3];
extern std::uint32_t game_region_permutation_locals;
}

namespace Standin {

namespace {

// A region of a model: its flags, its permutation count and the address of its permutations.
struct ModelRegion {
    std::uint32_t flags;
    std::uint32_t permutation_count;
    const void *permutations;
};
static_assert(sizeof(ModelRegion) == 12);

} // namespace

void game_read_model_region_permutations() {
    static const std::byte permutations[5 * 88] = {};
    const ModelRegion regions[] = {{0, 2, permutations}, {0, 0, nullptr}, {0, 5, permutations}};
    for(std::uint32_t index = 0; index < std::size(regions); index++) {
        const bool found = game_read_region_permutations(regions, index) != 0;
        const auto read_at =
            static_cast<std::ptrdiff_t>(game_region_permutation_read[0] - reinterpret_cast<std::uintptr_t>(regions));
        transcript_printf("region permutations: region %u read at +%d of the block: %u permutations%s; 0x%X bytes of "
                          "locals",
                          index, static_cast<int>(read_at), game_region_permutation_read[1],
                          found ? "" : " (none found)", game_region_permutation_locals);
    }
}

} // namespace Standin
