// Value types of the game that cross the framework's interface.
#pragma once

namespace Vornelt::Engine {

/// A colour as the game keeps it: four floats from 0 to 1, alpha first.
struct ColorARGB {
    float alpha;
    float red;
    float green;
    float blue;
};

} // namespace Vornelt::Engine
