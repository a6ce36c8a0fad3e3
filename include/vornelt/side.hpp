// Which program the framework runs in.
#pragma once

#include "api.hpp"

namespace Vornelt {

/// 0 in the game client, 1 in the dedicated server. Fixed once at start-up; 0 until then.
VORNELT_API int get_vornelt_side() noexcept;

} // namespace Vornelt
