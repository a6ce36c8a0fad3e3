// Reads of map files: each opens the file, reads and closes it again, so that no map file stays open
// between reads. No Windows headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace Vornelt::Features {

/// Reads up to `size` bytes at `offset` of a file into `buffer` and returns how many it read: fewer at
/// the end of the file, none when it cannot be opened.
std::uint32_t read_file_bytes(const std::filesystem::path &file, std::uint64_t offset, std::byte *buffer,
                              std::uint32_t size);

/// The size of a file, or nothing when it cannot be told.
std::optional<std::uint64_t> file_size_of(const std::filesystem::path &file) noexcept;

} // namespace Vornelt::Features
