// The queue of texts that the game's next arrival at its text hook draws.
#pragma once

#include <vector>

#include <vornelt/output/text.hpp>

namespace Vornelt {

/// In the order of queuing; it keeps its capacity across frames.
std::vector<Text> &text_queue() noexcept;

} // namespace Vornelt
