// Copying the many small pieces of a tag's data tree (structures, element arrays, data blobs: mostly
// tens to hundreds of bytes, thousands of them in a tag import). A call of the C runtime's memcpy costs
// more than such a piece's bytes do under Wine, so pieces are copied inline: 16 bytes at a time where
// the processor has SSE2 (the framework is built for processors without it), a word at a time
// otherwise. Large pieces go to memcpy, which is as fast for them.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/processor_features.hpp"

namespace Vornelt {

namespace PieceCopy {

constexpr std::size_t memcpy_from = 4096;

/// At least 16 bytes, 16 at a time, the last 16 of the piece overlapping what the loop copied.
__attribute__((target("sse2"), noinline)) inline void copy_16_at_a_time(std::byte *to, const std::byte *from,
                                                                        std::size_t size) noexcept {
    const std::size_t last = size - 16;
    for(std::size_t at = 0; at < last; at += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + at),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + at)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to + last),
                     _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + last)));
}

/// At least 8 bytes, two words at a time, the last two words overlapping what the loop copied.
inline void copy_words(std::byte *to, const std::byte *from, std::size_t size) noexcept {
    using Word = std::uint32_t;
    const std::size_t last = size - 2 * sizeof(Word);
    auto copy_two = [&](std::size_t at) {
        Word first, second;
        std::memcpy(&first, from + at, sizeof(Word));
        std::memcpy(&second, from + at + sizeof(Word), sizeof(Word));
        // The loop must stay a loop: seen as a plain copy, it would become a call of memcpy again.
        asm("" : "+r"(first));
        std::memcpy(to + at, &first, sizeof(Word));
        std::memcpy(to + at + sizeof(Word), &second, sizeof(Word));
    };
    for(std::size_t at = 0; at < last; at += 2 * sizeof(Word)) {
        copy_two(at);
    }
    copy_two(last);
}

} // namespace PieceCopy

/// Copies `size` bytes from `from` to `to`; the two ranges do not overlap.
inline void copy_piece(std::byte *to, const std::byte *from, std::size_t size) noexcept {
    if(size >= PieceCopy::memcpy_from) {
        std::memcpy(to, from, size);
    }
    else if(size >= 16 && Processor::has_sse2) {
        PieceCopy::copy_16_at_a_time(to, from, size);
    }
    else if(size >= 8) {
        PieceCopy::copy_words(to, from, size);
    }
    else if(size >= 4) {
        std::uint32_t first, last;
        std::memcpy(&first, from, 4);
        std::memcpy(&last, from + size - 4, 4);
        std::memcpy(to, &first, 4);
        std::memcpy(to + size - 4, &last, 4);
    }
    else {
        for(std::size_t at = 0; at < size; at++) {
            to[at] = from[at];
        }
    }
}

} // namespace Vornelt
