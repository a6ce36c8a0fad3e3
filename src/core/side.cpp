#include "core/side.hpp"

namespace Vornelt {

namespace {
// Written once at start-up before anything reads it from another thread.
int vornelt_side = side_client;
} // namespace

int get_vornelt_side() noexcept {
    return vornelt_side;
}

void set_vornelt_side(int side) noexcept {
    vornelt_side = side;
}

} // namespace Vornelt
