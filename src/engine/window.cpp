/*
 * Holds one atomic pointer to the window record: the setter stores it, and the getter throws for
 * as long as the stored pointer is null.
 */
#include "engine/window.hpp"

#include <atomic>
#include <stdexcept>

namespace Vornelt::Engine {

namespace {
std::atomic<WindowGlobals *> window_globals = nullptr;
} // namespace

WindowGlobals *get_window_globals() {
    WindowGlobals *globals = window_globals.load();
    if(globals == nullptr) {
        throw std::runtime_error("window_globals signature not found");
    }
    return globals;
}

void set_window_globals(WindowGlobals *globals) noexcept {
    window_globals.store(globals);
}

} // namespace Vornelt::Engine
