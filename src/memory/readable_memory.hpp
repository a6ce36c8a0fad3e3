// Whether the process can read a range of its memory: for addresses that come from outside the
// framework's own data (a map file's pointers the game took for its own, among them) before they are
// followed.
#pragma once

#include <cstdint>

namespace Vornelt::Memory {

/// Whether the process can read `size` bytes from `address` on: every page committed and readable. Null
/// and a range that wraps are not; a range of no bytes at any other address is.
bool memory_is_readable(const void *address, std::uint64_t size) noexcept;

} // namespace Vornelt::Memory
