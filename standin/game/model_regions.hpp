// The game's reading of the permutations of a model's regions (tag_code.S), whose stack frame limits how
// many permutations a region can have.
#pragma once

namespace Standin {

/// The game reads each region of a model of three regions (with 2, 0 and 5 permutations) through its
/// region permutation reader, and the transcript records what the reader found, where it read the
/// region, and the size of the reader's locals.
void game_read_model_region_permutations();

} // namespace Standin
