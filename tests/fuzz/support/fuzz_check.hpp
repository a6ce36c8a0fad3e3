// What the fuzz targets share: the check that turns a broken property into a finding, and the bytes of
// an input as the types the parsers take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

/// A broken property is a finding: the fuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition, ...)                                                                                     \
    do {                                                                                                               \
        if(!(condition)) {                                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #condition);                       \
            std::fprintf(stderr, __VA_ARGS__);                                                                         \
            std::fprintf(stderr, "\n");                                                                                \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while(false)

namespace VorneltFuzz {

inline std::span<const std::byte> bytes_of(const std::uint8_t *data, std::size_t size) {
    return {reinterpret_cast<const std::byte *>(data), size};
}

inline std::string_view text_of(const std::uint8_t *data, std::size_t size) {
    return {reinterpret_cast<const char *>(data), size};
}

} // namespace VorneltFuzz
