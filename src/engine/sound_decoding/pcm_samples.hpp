// Integer PCM samples: the conversion from the decoder's floats and the little-endian byte form, shared by
// the encoder's public functions and the Ogg Vorbis decoder's inner loop.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/sound_decoding/decoding_paths.hpp"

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

namespace Interleaving {

constexpr std::int32_t half_24 = 1 << 23;

/// Two samples as 24-bit integers in the two low lanes, exactly as float_to_int makes them: the
/// product of a float and 2^23 or 2^23 − 1 is exact in a double, and its conversion truncates.
__attribute__((target("sse2"))) inline __m128i two_to_24_bits(__m128d samples) noexcept {
    samples = _mm_and_pd(samples, _mm_cmpord_pd(samples, samples)); // NaN counts as silence
    const __m128d negative = _mm_cmplt_pd(samples, _mm_setzero_pd());
    const __m128d scale =
        _mm_or_pd(_mm_and_pd(negative, _mm_set1_pd(half_24)), _mm_andnot_pd(negative, _mm_set1_pd(half_24 - 1)));
    const __m128d product =
        _mm_min_pd(_mm_max_pd(_mm_mul_pd(samples, scale), _mm_set1_pd(-half_24)), _mm_set1_pd(half_24 - 1));
    return _mm_cvttpd_epi32(product);
}

/// Stores the two low lanes as 3 bytes each; writes one byte past them.
__attribute__((target("sse2"))) inline std::byte *store_two(__m128i samples, std::byte *out) noexcept {
    const auto first = static_cast<std::uint32_t>(_mm_cvtsi128_si32(samples));
    const auto second = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(samples, 4)));
    std::memcpy(out, &first, 4);
    std::memcpy(out + 3, &second, 4);
    return out + 6;
}

__attribute__((target("sse2"), noinline)) inline std::byte *mono_with_sse2(const float *samples, std::size_t frames,
                                                                           std::byte *out) noexcept {
    std::size_t frame = 0;
    for(; frame + 2 <= frames; frame += 2) {
        const __m128 two = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(samples + frame)));
        out = store_two(two_to_24_bits(_mm_cvtps_pd(two)), out);
    }
    for(; frame < frames; frame++) {
        store_little_endian(float_to_int(samples[frame], half_24), out, 3);
        out += 3;
    }
    return out;
}

__attribute__((target("sse2"), noinline)) inline std::byte *
stereo_with_sse2(const float *left, const float *right, std::size_t frames, std::byte *out) noexcept {
    std::size_t frame = 0;
    for(; frame + 2 <= frames; frame += 2) {
        const __m128 lefts = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(left + frame)));
        const __m128 rights = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(right + frame)));
        const __m128 frames_interleaved = _mm_unpacklo_ps(lefts, rights);
        out = store_two(two_to_24_bits(_mm_cvtps_pd(frames_interleaved)), out);
        out = store_two(two_to_24_bits(_mm_cvtps_pd(_mm_movehl_ps(frames_interleaved, frames_interleaved))), out);
    }
    for(; frame < frames; frame++) {
        store_little_endian(float_to_int(left[frame], half_24), out, 3);
        store_little_endian(float_to_int(right[frame], half_24), out + 3, 3);
        out += 6;
    }
    return out;
}

} // namespace Interleaving

/// The samples of `frames` frames of `channel_count` channels (one array of floats each) as 24-bit
/// integers, channels interleaved, into `out`, which has room for one byte more than they take; returns
/// where they end. The same samples as float_to_int gives, two at a time on the SSE2 path
/// (decoding_paths.hpp).
inline std::byte *interleave_24_bits(const float *const *channels, unsigned channel_count, std::size_t frames,
                                     std::byte *out) noexcept {
    const bool sse2 = sound_decoding_uses_sse2();
    if(sse2 && channel_count == 1) {
        return Interleaving::mono_with_sse2(channels[0], frames, out);
    }
    if(sse2 && channel_count == 2) {
        return Interleaving::stereo_with_sse2(channels[0], channels[1], frames, out);
    }
    for(std::size_t frame = 0; frame < frames; frame++) {
        for(unsigned channel = 0; channel < channel_count; channel++) {
            store_little_endian(float_to_int(channels[channel][frame], Interleaving::half_24), out, 3);
            out += 3;
        }
    }
    return out;
}

} // namespace Gantrel::Pcm
