#include <vornelt/engine/core.hpp>

#include <atomic>

#include "engine/console_sink.hpp"

namespace Vornelt::Engine {

namespace {
std::atomic<ConsoleSink> console_sink = nullptr;
} // namespace

ConsoleSink set_console_sink(ConsoleSink sink) noexcept {
    return console_sink.exchange(sink);
}

void console_print(std::string text, ColorARGB color) {
    if(ConsoleSink sink = console_sink.load()) {
        sink(text, color);
    }
}

} // namespace Vornelt::Engine
