/*
 * Prints a log line to standard error behind its level's name, which the enumerator's value picks
 * by position.
 */
#include "memory_log.hpp"

#include <cstdio>

namespace Vornelt::Memory {

void memory_log(MemoryLogLevel level, std::string_view line) noexcept {
    static constexpr const char *names[] = {"DEBUG", "WARN", "ERROR", "FATAL"};
    std::fprintf(stderr, "%s [Vornelt] %.*s\n", names[static_cast<int>(level)], static_cast<int>(line.size()),
                 line.data());
}

} // namespace Vornelt::Memory
