// PNG files of 8-bit RGBA pixels written by tests (the stand-in's own PNG code writes RGB only), so that
// a test can make an image of known pixels, translucent ones included.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/png.hpp"

namespace VorneltTest {

/// The bytes of a PNG of `width` × `height` pixels given as A8R8G8B8 values (alpha in the top byte),
/// row by row.
inline std::string rgba_png(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t> &pixels) {
    auto append_u32 = [](std::vector<std::uint8_t> &out, std::uint32_t value) {
        for(int shift = 24; shift >= 0; shift -= 8) {
            out.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    };
    auto chunk = [&](std::vector<std::uint8_t> &out, const char *kind, const std::vector<std::uint8_t> &data) {
        std::vector<std::uint8_t> body(kind, kind + 4);
        body.insert(body.end(), data.begin(), data.end());
        append_u32(out, static_cast<std::uint32_t>(data.size()));
        out.insert(out.end(), body.begin(), body.end());
        append_u32(out, Standin::Png::crc32(body));
    };
    std::vector<std::uint8_t> rows;
    for(std::uint32_t y = 0; y < height; y++) {
        rows.push_back(0); // no filter
        for(std::uint32_t x = 0; x < width; x++) {
            std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * width + x];
            for(int shift : {16, 8, 0, 24}) { // red, green, blue, alpha
                rows.push_back(static_cast<std::uint8_t>(pixel >> shift));
            }
        }
    }
    std::vector<std::uint8_t> header;
    append_u32(header, width);
    append_u32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA, deflate, standard filters, not interlaced
    std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", Standin::Png::zlib_compress(rows));
    chunk(file, "IEND", {});
    return std::string(file.begin(), file.end());
}

inline void write_file(const std::filesystem::path &path, const std::string &bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace VorneltTest
