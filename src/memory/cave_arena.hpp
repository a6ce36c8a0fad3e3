// Executable memory for code caves: pages of their own, taken from the system with VirtualAlloc and
// handed out in small blocks, so that no data shares a page with code.
#pragma once

#include <cstddef>

namespace Vornelt::Memory {

/// A zero-filled block of at least `size` bytes of read-write-execute memory, aligned to 16 bytes.
/// Throws std::runtime_error when the system gives no memory. A size of 0 gives null.
std::byte *allocate_cave_memory(std::size_t size);

/// Gives a block back for reuse. The pages stay mapped and executable for the life of the process:
/// the game may still be running in a cave while the process ends.
void release_cave_memory(std::byte *block, std::size_t size) noexcept;

} // namespace Vornelt::Memory
