// Xbox ADPCM written out from the format's description, apart from the framework's decoder: the IMA
// tables, a decoder that finds each code from the byte that holds it, and an encoder that lays blocks
// out as the game's tools do. Tests compare the framework's decoder with it; the benchmark encodes its
// sounds with it.
//
// A block is 36 bytes per channel: the first sample (signed 16-bit, little-endian), the step index
// (signed 8-bit), an unused byte, then 64 four-bit codes in eight little-endian words, lowest bits
// first, of which 63 are used. In stereo the headers come first, then the channels' words alternately.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace VorneltTest::XboxAdpcm {

constexpr int steps[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
                           25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
                           88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
                           307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
                           1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
                           3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
                           12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int index_changes[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

/// Where code n (0 … 62) of channel c lies in a block group: nibble n % 8 of word n / 8, the word lying at
/// 4 × (channels × word + c) after the headers, the lower nibble of a byte first.
inline std::size_t code_byte(unsigned channels, unsigned channel, int n) {
    return 4 * channels + 4 * (channels * static_cast<unsigned>(n / 8) + channel) + static_cast<unsigned>(n % 8) / 2;
}

/// The decoding step of one code: the new predictor and step index.
inline void decode_step(unsigned code, int &predictor, int &index) {
    int step = steps[index];
    int difference = step >> 3;
    if(code & 4) {
        difference += step;
    }
    if(code & 2) {
        difference += step >> 1;
    }
    if(code & 1) {
        difference += step >> 2;
    }
    if(code & 8) {
        difference = -difference;
    }
    predictor = std::clamp(predictor + difference, -32768, 32767);
    index = std::clamp(index + index_changes[code & 7], 0, 88);
}

/// The samples of a stream of `channels` (1 or 2), interleaved.
inline std::vector<std::int32_t> decode(const std::vector<std::byte> &data, unsigned channels) {
    std::size_t groups = data.size() / (36 * channels);
    std::vector<std::int32_t> samples(groups * 64 * channels);
    for(std::size_t g = 0; g < groups; g++) {
        const std::byte *group = data.data() + g * 36 * channels;
        for(unsigned c = 0; c < channels; c++) {
            auto header = [&](std::size_t i) { return static_cast<unsigned>(group[4 * c + i]); };
            int predictor = static_cast<std::int16_t>(header(0) | header(1) << 8);
            int index = std::clamp(static_cast<int>(static_cast<std::int8_t>(header(2))), 0, 88);
            samples[(g * 64) * channels + c] = predictor;
            for(int n = 0; n < 63; n++) {
                unsigned byte = static_cast<unsigned>(group[code_byte(channels, c, n)]);
                decode_step(n % 2 == 0 ? byte & 0xF : byte >> 4, predictor, index);
                samples[(g * 64 + static_cast<std::size_t>(n) + 1) * channels + c] = predictor;
            }
        }
    }
    return samples;
}

/// The code that brings `predictor` closest to `sample`, with the decoding step applied.
inline unsigned encode_step(int sample, int &predictor, int &index) {
    int step = steps[index];
    int difference = sample - predictor;
    unsigned code = 0;
    if(difference < 0) {
        code = 8;
        difference = -difference;
    }
    for(unsigned bit = 4; bit != 0; bit >>= 1) {
        if(difference >= step) {
            code |= bit;
            difference -= step;
        }
        step >>= 1;
    }
    decode_step(code, predictor, index);
    return code;
}

/// Blocks of `frames` / 64 groups of the interleaved 16-bit samples given by sample(frame, channel).
template <typename Sample>
std::vector<std::byte> encode(std::size_t groups, unsigned channels, Sample sample) {
    std::vector<std::byte> data(groups * 36 * channels);
    int predictor[2] = {};
    int index[2] = {};
    for(std::size_t g = 0; g < groups; g++) {
        std::byte *group = data.data() + g * 36 * channels;
        for(unsigned c = 0; c < channels; c++) {
            predictor[c] = std::clamp(sample(g * 64, c), -32768, 32767);
            group[4 * c] = static_cast<std::byte>(predictor[c] & 0xFF);
            group[4 * c + 1] = static_cast<std::byte>((predictor[c] >> 8) & 0xFF);
            group[4 * c + 2] = static_cast<std::byte>(index[c]);
            for(int n = 0; n < 63; n++) {
                unsigned code =
                    encode_step(sample(g * 64 + 1 + static_cast<std::size_t>(n), c), predictor[c], index[c]);
                group[code_byte(channels, c, n)] |= static_cast<std::byte>(n % 2 == 0 ? code : code << 4);
            }
        }
    }
    return data;
}

} // namespace VorneltTest::XboxAdpcm
