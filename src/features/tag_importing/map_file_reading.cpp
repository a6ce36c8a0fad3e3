/*
 * Reads a byte range or the size of a file, reporting failure through the return value instead of
 * throwing.
 */
#include "features/tag_importing/map_file_reading.hpp"

#include <fstream>
#include <system_error>

namespace Vornelt::Features {

std::uint32_t read_file_bytes(const std::filesystem::path &file, std::uint64_t offset, std::byte *buffer,
                              std::uint32_t size) {
    std::ifstream stream(file, std::ios::binary);
    if(!stream || !stream.seekg(static_cast<std::streamoff>(offset))) {
        return 0;
    }
    stream.read(reinterpret_cast<char *>(buffer), static_cast<std::streamsize>(size));
    // A read cut short by the end still counts: 20 bytes asked for at offset 90 of a 100-byte file
    // give 10.
    return static_cast<std::uint32_t>(stream.gcount());
}

std::optional<std::uint64_t> file_size_of(const std::filesystem::path &file) noexcept {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if(error) {
        return std::nullopt;
    }
    return size;
}

} // namespace Vornelt::Features
