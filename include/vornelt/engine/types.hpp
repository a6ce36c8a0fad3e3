// The engine's value types that cross the framework's interface: handles and tag class codes, and the
// value records (colours, points, vectors, angles, rectangles, planes, quaternions, matrices) that are
// generated, with every other engine record, from src/engine/engine_records.def.
#pragma once

#include <cstdint>

#include "resource_handle.hpp"

#include <vornelt/engine/engine_records.hpp>

namespace Vornelt::Engine {

/// A screen size: unsigned 16-bit height, then width.
struct Resolution {
    std::uint16_t height;
    std::uint16_t width;
};
static_assert(sizeof(Resolution) == 4);

} // namespace Vornelt::Engine
