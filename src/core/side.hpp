// The side the framework runs on, fixed by start-up.
#pragma once

#include <vornelt/side.hpp>

namespace Vornelt {

inline constexpr int side_client = 0;
inline constexpr int side_dedicated_server = 1;

/// Start-up stores the side it found here, once, before any hook exists.
void set_vornelt_side(int side) noexcept;

} // namespace Vornelt
