// The lines that the memory patching writes to the framework's log.
#pragma once

#include <string_view>

namespace Vornelt::Memory {

enum class MemoryLogLevel { debug, warning, error, fatal };

/// Writes one line to the stream of that level. Never throws.
void memory_log(MemoryLogLevel level, std::string_view line) noexcept;

} // namespace Vornelt::Memory
