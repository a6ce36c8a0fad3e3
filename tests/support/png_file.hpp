// PNG files written by tests: 8-bit RGBA pixels, without compression (stored deflate blocks), so that
// a test can make an image of known pixels without an encoder library.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace VorneltTest {

namespace png_detail {

inline std::uint32_t crc32(const std::string &bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for(unsigned char byte : bytes) {
        crc ^= byte;
        for(int bit = 0; bit < 8; bit++) {
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
        }
    }
    return ~crc;
}

inline void append_u32_be(std::string &out, std::uint32_t value) {
    for(int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

inline std::string chunk(const char *kind, const std::string &data) {
    std::string body = std::string(kind, 4) + data;
    std::string out;
    append_u32_be(out, static_cast<std::uint32_t>(data.size()));
    out += body;
    append_u32_be(out, crc32(body));
    return out;
}

} // namespace png_detail

/// The bytes of a PNG of `width` × `height` pixels given as A8R8G8B8 values (alpha in the top byte),
/// row by row.
inline std::string png_bytes(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t> &pixels) {
    using namespace png_detail;
    std::string raw;
    for(std::uint32_t y = 0; y < height; y++) {
        raw += '\0'; // no filter
        for(std::uint32_t x = 0; x < width; x++) {
            std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
            for(int shift : {16, 8, 0, 24}) { // red, green, blue, alpha
                raw += static_cast<char>((pixel >> shift) & 0xFF);
            }
        }
    }
    // A zlib stream of stored blocks of at most 65535 bytes, then the Adler-32 of the raw bytes.
    std::string deflated = "\x78\x01";
    for(std::size_t at = 0; at < raw.size(); at += 65535) {
        std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
        deflated += static_cast<char>(at + length == raw.size() ? 1 : 0); // the last block
        deflated += static_cast<char>(length & 0xFF);
        deflated += static_cast<char>(length >> 8);
        deflated += static_cast<char>(~length & 0xFF);
        deflated += static_cast<char>((~length >> 8) & 0xFF);
        deflated += raw.substr(at, length);
    }
    std::uint32_t a = 1, b = 0;
    for(unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    append_u32_be(deflated, b << 16 | a);

    std::string header;
    append_u32_be(header, width);
    append_u32_be(header, height);
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter variant, no interlace
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) +
           chunk("IEND", "");
}

inline void write_file(const std::filesystem::path &path, const std::string &bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace VorneltTest
