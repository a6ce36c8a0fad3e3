// Integer PCM samples: the conversion from the decoder's floats and the little-endian byte form, shared by
// the encoder's public functions and the Ogg Vorbis decoder's inner loop.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace Gantrel::Pcm {

/// True for the bit depths that samples are written at.
constexpr bool is_supported_depth(unsigned bits) noexcept {
    return bits == 8 || bits == 16 || bits == 24;
}

/// A float sample as an integer of a depth whose half range is `half` (2^(bits − 1), at most 2^23):
/// negative samples are scaled by half, others by half − 1, truncated toward zero and clamped to
/// −half … half − 1; NaN counts as silence.
///
/// Worked out on the float's bits in integers: the product of the 24-bit significand and the scale is
/// exact in 64 bits, so the truncation is exact too, and no floating-point conversion is needed (on
/// x87 each one would switch the rounding mode twice, which costs more than the whole decoding step).
inline std::int32_t float_to_int(float sample, std::int32_t half) noexcept {
    auto bits = std::bit_cast<std::uint32_t>(sample);
    bool negative = (bits >> 31) != 0;
    int exponent = static_cast<int>((bits >> 23) & 0xFF);
    std::uint32_t fraction = bits & 0x7FFFFF;
    if(exponent == 0xFF && fraction != 0) {
        return 0; // NaN
    }
    if(exponent >= 127) {
        return negative ? -half : half - 1; // |sample| ≥ 1, infinities included
    }
    if(exponent < 127 - 24) {
        return 0; // |sample| < 2^-24: the product is below 1/2 (denormals and zeros included)
    }
    // |sample| = significand × 2^(exponent − 150), with the shift 150 − exponent from 24 to 47. The sign
    // is applied without a branch: audio changes sign all the time, which no predictor follows.
    auto sign = static_cast<std::uint32_t>(negative);
    std::uint64_t significand = fraction | 0x800000u;
    std::uint64_t product = significand * (static_cast<std::uint32_t>(half) - 1 + sign);
    auto magnitude = static_cast<std::uint32_t>(product >> 24) >> (150 - exponent - 24);
    return static_cast<std::int32_t>((magnitude ^ (0 - sign)) + sign);
}

/// Writes the lowest `bytes` bytes of the sample, little-endian.
inline void store_little_endian(std::int32_t sample, std::byte *out, unsigned bytes) noexcept {
    auto bits = static_cast<std::uint32_t>(sample);
    for(unsigned i = 0; i < bytes; i++) {
        out[i] = static_cast<std::byte>(bits >> (8 * i));
    }
}

} // namespace Gantrel::Pcm
