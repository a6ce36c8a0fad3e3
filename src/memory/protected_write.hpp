// The one way bytes are written into code: every write into the game's code, into a signature's
// location and over a hook site goes through it.
#pragma once

#include <cstddef>

namespace Vornelt::Memory {

/// Copies `count` bytes to `address`. The bytes written are made read-write-execute first, each
/// range of pages with its own previous protection, which is put back afterwards unless it already
/// was read-write-execute; then the instruction cache is flushed over them. When the protection
/// cannot be changed, nothing is written, every change made so far is undone and
/// std::runtime_error is thrown. A count of 0 does nothing.
void write_protected(void *address, const void *bytes, std::size_t count);

} // namespace Vornelt::Memory
