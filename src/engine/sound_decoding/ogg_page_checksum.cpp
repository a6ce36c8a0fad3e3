#include "engine/sound_decoding/ogg_page_checksum.hpp"

#include <array>
#include <cstring>

#include <emmintrin.h>
#include <tmmintrin.h>
#include <wmmintrin.h>

#include "engine/sound_decoding/decoding_paths.hpp"
#include "engine/sound_decoding/ogg_page_layout.hpp"

namespace Gantrel::OggChecksum {

namespace {

constexpr std::uint32_t polynomial = 0x04C11DB7;
using Ogg::PageHeader::checksum_at;

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr Tables make_tables() {
    Tables tables{};
    for(std::uint32_t byte = 0; byte < 256; byte++) {
        std::uint32_t crc = byte << 24;
        for(int bit = 0; bit < 8; bit++) {
            crc = (crc & 0x80000000U) != 0 ? (crc << 1) ^ polynomial : crc << 1;
        }
        tables[0][byte] = crc;
    }
    for(std::size_t table = 1; table < tables.size(); table++) {
        for(std::size_t byte = 0; byte < 256; byte++) {
            const std::uint32_t previous = tables[table - 1][byte];
            tables[table][byte] = tables[0][previous >> 24] ^ (previous << 8);
        }
    }
    return tables;
}

constexpr Tables tables = make_tables();

/// The checksum of `crc`'s data followed by `size` bytes more.
std::uint32_t by_tables(std::uint32_t crc, const unsigned char *data, std::size_t size) noexcept {
    for(; size >= 8; data += 8, size -= 8) {
        crc ^= std::uint32_t{data[0]} << 24 | std::uint32_t{data[1]} << 16 | std::uint32_t{data[2]} << 8 | data[3];
        crc = tables[7][crc >> 24] ^ tables[6][(crc >> 16) & 0xFF] ^ tables[5][(crc >> 8) & 0xFF] ^
              tables[4][crc & 0xFF] ^ tables[3][data[4]] ^ tables[2][data[5]] ^ tables[1][data[6]] ^ tables[0][data[7]];
    }
    for(; size != 0; data++, size--) {
        crc = (crc << 8) ^ tables[0][(crc >> 24) ^ *data];
    }
    return crc;
}

/// x^power modulo the polynomial (its 32 low coefficients; bit i is the coefficient of x^i).
constexpr std::uint64_t power_modulo(unsigned power) {
    std::uint32_t remainder = 1;
    for(unsigned i = 0; i < power; i++) {
        remainder = (remainder & 0x80000000U) != 0 ? (remainder << 1) ^ polynomial : remainder << 1;
    }
    return remainder;
}

// A 128-bit remainder R = H·x^64 + L moved on by n bits is H·(x^(n+64) mod P) + L·(x^n mod P), less
// than 96 bits: four remainders (all that the eight vector registers of i686 hold beside what folding
// needs) run side by side, 512 bits apart, and are joined at the end 128 apart.
constexpr std::size_t stride = 4 * 16;
constexpr std::uint64_t fold_stride_high = power_modulo(stride * 8 + 64), fold_stride_low = power_modulo(stride * 8);
constexpr std::uint64_t fold_128_high = power_modulo(128 + 64), fold_128_low = power_modulo(128);

// Inlined into their one caller, so that no vector passes through a call of the i686 convention.
#define VORNELT_CARRYLESS __attribute__((target("pclmul,ssse3")))
#define VORNELT_CARRYLESS_INLINE __attribute__((target("pclmul,ssse3"), always_inline)) inline

VORNELT_CARRYLESS_INLINE __m128i fold(__m128i remainder, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(remainder, constants, 0x11),
                         _mm_clmulepi64_si128(remainder, constants, 0x00));
}

/// The byte order that turns 16 bytes into one number whose most significant byte is the first, and back.
VORNELT_CARRYLESS_INLINE __m128i load_order() {
    return _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

/// 16 bytes as one number, the first the most significant.
VORNELT_CARRYLESS_INLINE __m128i load(const unsigned char *at) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), load_order());
}

/// The checksum of a page of `size` bytes, at least `stride`.
VORNELT_CARRYLESS std::uint32_t carryless(const unsigned char *data, std::size_t size) noexcept {
    // The lanes are named rather than kept in an array, so that they stay in registers. The second holds
    // the page's own checksum field, taken as zeros.
    static_assert(checksum_at == 16 + 6); // bytes 6 to 9 of the second block
    const __m128i without_field = _mm_set_epi8(-1, -1, -1, -1, -1, -1, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1);
    __m128i r0 = load(data);
    __m128i r1 = _mm_shuffle_epi8(
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16)), without_field), load_order());
    __m128i r2 = load(data + 32);
    __m128i r3 = load(data + 48);
    data += stride;
    size -= stride;
    const __m128i by_stride =
        _mm_set_epi64x(static_cast<long long>(fold_stride_high), static_cast<long long>(fold_stride_low));
    for(; size >= stride; data += stride, size -= stride) {
        r0 = _mm_xor_si128(fold(r0, by_stride), load(data));
        r1 = _mm_xor_si128(fold(r1, by_stride), load(data + 16));
        r2 = _mm_xor_si128(fold(r2, by_stride), load(data + 32));
        r3 = _mm_xor_si128(fold(r3, by_stride), load(data + 48));
    }
    const __m128i by_128 = _mm_set_epi64x(static_cast<long long>(fold_128_high), static_cast<long long>(fold_128_low));
    __m128i joined = _mm_xor_si128(fold(r0, by_128), r1);
    joined = _mm_xor_si128(fold(joined, by_128), r2);
    joined = _mm_xor_si128(fold(joined, by_128), r3);
    for(; size >= 16; data += 16, size -= 16) {
        joined = _mm_xor_si128(fold(joined, by_128), load(data));
    }
    // The remainder's checksum is the data's so far, and the rest follows it.
    unsigned char bytes[16];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(bytes), _mm_shuffle_epi8(joined, load_order()));
    return by_tables(by_tables(0, bytes, sizeof bytes), data, size);
}

#undef VORNELT_CARRYLESS
#undef VORNELT_CARRYLESS_INLINE

} // namespace

std::uint32_t of_page(const unsigned char *page, std::size_t size) noexcept {
    if(size >= stride && sound_decoding_uses_carryless_multiply()) {
        return carryless(page, size);
    }
    static constexpr unsigned char zeros[4] = {};
    std::uint32_t crc = by_tables(0, page, checksum_at);
    crc = by_tables(crc, zeros, sizeof zeros);
    return by_tables(crc, page + checksum_at + sizeof zeros, size - checksum_at - sizeof zeros);
}

std::uint32_t recorded(const unsigned char *page) noexcept {
    std::uint32_t crc = 0;
    std::memcpy(&crc, page + checksum_at, sizeof crc); // little-endian, as is the machine
    return crc;
}

} // namespace Gantrel::OggChecksum
