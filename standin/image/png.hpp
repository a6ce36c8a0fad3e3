// PNG files of 8-bit RGB images: what the stand-in's screenshots are written as, and how tests read
// them back. The zlib stream is our own deflate (fixed Huffman codes over LZ77 matches), so flat
// screenshots stay small without a compression library; the reader takes any zlib stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

namespace Standin::Png {

/// An image of 8-bit red, green and blue samples, row by row from the top.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb; ///< width × height × 3 bytes

    /// The pixel at (x, y) as 0xRRGGBB; x and y must lie inside the image.
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const;
};

/// What the reader reports for a file it cannot read: not a PNG, a kind it does not take (only 8-bit
/// RGB without interlacing is read), a damaged chunk or zlib stream.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The whole file of `image`.
std::vector<std::uint8_t> encode(const Image &image);

/// The image of a PNG file; throws FormatError.
Image decode(std::span<const std::uint8_t> file);

/// The image of the PNG file at `path`; throws FormatError, also for a file that cannot be read.
Image read_file(const std::filesystem::path &path);

/// The zlib stream (RFC 1950) of `data`, compressed with fixed Huffman codes.
std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> data);

/// The data of a zlib stream with stored, fixed or dynamic Huffman blocks; throws FormatError.
std::vector<std::uint8_t> zlib_decompress(std::span<const std::uint8_t> stream);

/// The CRC-32 of PNG chunks and the Adler-32 of zlib streams.
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0);
std::uint32_t adler32(std::span<const std::uint8_t> data);

} // namespace Standin::Png
