// The two uncompressed-or-nearly decoders: 16-bit big-endian PCM and Xbox ADPCM.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#include <vornelt/output/sound_decoding.hpp>

#include "engine/sound_decoding/decoded_pcm_size.hpp"
#include "engine/sound_decoding/decoding_paths.hpp"

namespace Gantrel {

namespace {

DecodedSound sound_of_format(unsigned channel_count, unsigned sample_rate) {
    DecodedSound sound;
    sound.sample_rate = sample_rate;
    sound.input_sample_rate = sample_rate;
    sound.channel_count = static_cast<std::uint16_t>(channel_count);
    sound.input_channel_count = channel_count;
    sound.bits_per_sample = 16;
    sound.input_bits_per_sample = 16;
    return sound;
}

// Xbox ADPCM is IMA ADPCM in blocks of 36 bytes per channel: a 4-byte header (the first sample, the step
// index, an unused byte), then 64 four-bit codes in eight little-endian words, lowest bits first. Only
// 63 codes are used: with the header's sample a block gives 64 samples.
constexpr std::size_t adpcm_block_size = 36;
constexpr std::size_t adpcm_header_size = 4;
constexpr std::size_t adpcm_words = 8;
constexpr std::size_t adpcm_samples_per_block = 64;
constexpr int adpcm_max_index = 88;

constexpr std::array<int, adpcm_max_index + 1> ima_step_table = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

constexpr std::array<int, 16> ima_index_table = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Every (step index, code) pair precomputed: the difference it adds to the predictor, and where the
// transitions of the step index that follows begin, as a byte offset into the table (16 transitions to
// a step index). The chain from one sample to the next is then a single load, whose address is that
// offset plus the code times the size of a transition.
struct StepTransition {
    std::int32_t difference;
    std::uint32_t next_row;
};

constexpr std::size_t adpcm_row_size = 16 * sizeof(StepTransition);

constexpr std::array<StepTransition, (adpcm_max_index + 1) * 16> make_step_transitions() {
    std::array<StepTransition, (adpcm_max_index + 1) * 16> table{};
    for(int index = 0; index <= adpcm_max_index; index++) {
        for(int code = 0; code < 16; code++) {
            int step = ima_step_table[index];
            int difference = step / 8;
            if(code & 4) {
                difference += step;
            }
            if(code & 2) {
                difference += step / 2;
            }
            if(code & 1) {
                difference += step / 4;
            }
            if(code & 8) {
                difference = -difference;
            }
            int next = index + ima_index_table[code];
            next = next < 0 ? 0 : next > adpcm_max_index ? adpcm_max_index : next;
            table[index * 16 + code] = {difference, static_cast<std::uint32_t>(next * adpcm_row_size)};
        }
    }
    return table;
}

constexpr std::array<StepTransition, (adpcm_max_index + 1) * 16> step_transitions = make_step_transitions();

/// The transition of a code from the row that begins `row` bytes into the table.
inline const StepTransition &step_transition(std::uint32_t row, std::uint32_t code) {
    const auto *table = reinterpret_cast<const unsigned char *>(step_transitions.data());
    return *reinterpret_cast<const StepTransition *>(table + row + code * sizeof(StepTransition));
}

std::uint32_t read_u32_le(const std::byte *at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

static_assert(std::endian::native == std::endian::little, "samples are stored in the machine's byte order");

/// Where two blocks that are decoded side by side lie: the second one's header, code words and output
/// are the first one's moved by a fixed distance, and within a block the code words and the output
/// samples lie a fixed stride apart.
struct BlockPairLayout {
    std::size_t header_distance;
    std::size_t words_offset; ///< from the first block's header to its first code word
    std::size_t word_stride;
    std::size_t output_distance;
    std::size_t output_stride;
};

/// The two channels of a stereo block pair: headers, then the words of the channels alternately; output
/// frames of left then right.
constexpr BlockPairLayout stereo_pair{adpcm_header_size, 2 * adpcm_header_size, 2 * adpcm_header_size, 2, 4};
/// Two consecutive mono blocks.
constexpr BlockPairLayout mono_pair{adpcm_block_size, adpcm_header_size, adpcm_header_size, 2 * adpcm_samples_per_block,
                                    2};

/// One channel's state: its predictor, which is its last sample, and the offset of its step index's row.
struct AdpcmChannel {
    std::int32_t predictor;
    std::uint32_t row;

    /// The state from a block's header; its first sample is the header's.
    explicit AdpcmChannel(const std::byte *header) {
        predictor = static_cast<std::int16_t>(static_cast<std::uint16_t>(header[0]) |
                                              static_cast<std::uint16_t>(header[1]) << 8);
        int index = static_cast<std::int8_t>(header[2]);
        index = index < 0 ? 0 : index > adpcm_max_index ? adpcm_max_index : index;
        row = static_cast<std::uint32_t>(index) * adpcm_row_size;
    }

    /// Decodes one code into the next sample.
    __attribute__((always_inline)) std::int16_t next(std::uint32_t code) {
        const StepTransition &step = step_transition(row, code);
        std::int32_t sample = predictor + step.difference;
        row = step.next_row;
        // Sounds rarely reach the limits, so a branch that is almost never taken costs less than two
        // conditional moves on every sample.
        if(sample != static_cast<std::int16_t>(sample)) [[unlikely]] {
            sample = sample < 0 ? -32768 : 32767;
        }
        predictor = sample;
        return static_cast<std::int16_t>(sample);
    }
};

/// Decodes `lanes` (1 or 2) blocks of the layout side by side, so that the two chains of table loads
/// overlap.
template <const BlockPairLayout &layout, int lanes>
void decode_adpcm_blocks(const std::byte *first_header, std::byte *out) {
    static_assert(lanes == 1 || lanes == 2);
    AdpcmChannel first(first_header);
    AdpcmChannel second(lanes == 2 ? first_header + layout.header_distance : first_header);
    auto store = [&](std::int16_t sample, std::size_t at) { std::memcpy(out + at, &sample, sizeof sample); };
    store(static_cast<std::int16_t>(first.predictor), 0);
    if constexpr(lanes == 2) {
        store(static_cast<std::int16_t>(second.predictor), layout.output_distance);
    }
    out += layout.output_stride;
    const std::byte *words = first_header + layout.words_offset;
#pragma GCC unroll 8
    for(std::size_t k = 0; k < adpcm_words; k++) {
        const std::uint32_t first_word = read_u32_le(words + k * layout.word_stride);
        const std::uint32_t second_word =
            lanes == 2 ? read_u32_le(words + k * layout.word_stride + layout.header_distance) : 0;
        const unsigned codes = k + 1 < adpcm_words ? 8 : 7; // the last code of a block is not used
#pragma GCC unroll 8
        for(unsigned n = 0; n < codes; n++) {
            store(first.next((first_word >> (4 * n)) & 0xF), 0);
            if constexpr(lanes == 2) {
                store(second.next((second_word >> (4 * n)) & 0xF), layout.output_distance);
            }
            out += layout.output_stride;
        }
    }
}

// With SSE2, eight blocks of one channel (or four block pairs of two) are decoded side by side in two
// passes. The first walks each block's chain of step indices, which is all that depends on the codes
// one after another, and notes the difference that each code adds. The second adds the differences to
// the eight predictors in two registers, where the clamping to 16 bits is the saturation of a pack, and
// turns the samples, which it holds one lane a block, into each block's output.
constexpr std::size_t sse2_lanes = 8;

/// What the passes read and write for one sample of every lane: the offset in a row of the transition
/// of the sample's code, and what the sample adds to the predictor (the first sample adds itself to 0).
struct AdpcmLaneStep {
    alignas(16) std::int32_t differences[sse2_lanes];
    std::uint8_t codes[sse2_lanes];
};

struct AdpcmLanes {
    /// The samples; one more for the unused last code.
    AdpcmLaneStep steps[adpcm_samples_per_block + 1];
    std::uint32_t rows[sse2_lanes];
};

/// Sixteen code bytes of each of eight lanes (`rows`), the bytes from `first_byte` on, as the offsets
/// of their 32 codes, which are turned so that each eight bytes hold one code of every lane.
__attribute__((target("sse2"))) inline void expand_codes(const __m128i (&rows)[8], AdpcmLanes &lanes,
                                                         std::size_t first_byte) {
    static_assert(sizeof(StepTransition) == 8);
    __m128i pairs[8]; // bytes 0 to 7 of two rows interleaved, then bytes 8 to 15
    for(std::size_t i = 0; i < 4; i++) {
        pairs[2 * i] = _mm_unpacklo_epi8(rows[2 * i], rows[2 * i + 1]);
        pairs[2 * i + 1] = _mm_unpackhi_epi8(rows[2 * i], rows[2 * i + 1]);
    }
    __m128i quads[8]; // four bytes of four rows interleaved: [m] bytes 4m to 4m + 3 of rows 0 to 3, [m + 4] of 4 to 7
    for(std::size_t half = 0; half < 2; half++) {
        quads[2 * half] = _mm_unpacklo_epi16(pairs[half], pairs[half + 2]);
        quads[2 * half + 1] = _mm_unpackhi_epi16(pairs[half], pairs[half + 2]);
        quads[2 * half + 4] = _mm_unpacklo_epi16(pairs[half + 4], pairs[half + 6]);
        quads[2 * half + 5] = _mm_unpackhi_epi16(pairs[half + 4], pairs[half + 6]);
    }
    const __m128i mask = _mm_set1_epi8(0x78); // a code times 8
    for(std::size_t m = 0; m < 4; m++) {
        for(std::size_t second = 0; second < 2; second++) {
            // Two bytes of every lane, each holding two codes, the lower first.
            const __m128i columns =
                second == 0 ? _mm_unpacklo_epi32(quads[m], quads[m + 4]) : _mm_unpackhi_epi32(quads[m], quads[m + 4]);
            const std::size_t code = 2 * (first_byte + 4 * m + 2 * second); // decoded into the sample code + 1
            const __m128i low = _mm_and_si128(_mm_slli_epi16(columns, 3), mask);
            const __m128i high = _mm_and_si128(_mm_srli_epi16(columns, 1), mask);
            // low holds the codes `code` and `code + 2` of every lane, high `code + 1` and `code + 3`.
            AdpcmLaneStep *steps = lanes.steps + code + 1;
            _mm_storel_epi64(reinterpret_cast<__m128i *>(steps[0].codes), low);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(steps[1].codes), high);
            _mm_storel_epi64(reinterpret_cast<__m128i *>(steps[2].codes), _mm_unpackhi_epi64(low, low));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(steps[3].codes), _mm_unpackhi_epi64(high, high));
        }
    }
}

/// The first pass for four lanes, whose chains overlap. Kept apart from the SSE2 code, so that it is
/// compiled as plain code whose four rows stay in registers.
template <std::size_t first>
__attribute__((noinline)) void walk_step_indices(AdpcmLanes &lanes) {
    const auto *table = reinterpret_cast<const unsigned char *>(step_transitions.data());
    std::uint32_t row0 = lanes.rows[first], row1 = lanes.rows[first + 1], row2 = lanes.rows[first + 2],
                  row3 = lanes.rows[first + 3];
    auto walk = [table](AdpcmLaneStep &step, std::size_t lane, std::uint32_t &row) {
        const auto &transition = *reinterpret_cast<const StepTransition *>(table + row + step.codes[lane]);
        step.differences[lane] = transition.difference;
        row = transition.next_row;
    };
    for(AdpcmLaneStep *step = lanes.steps + 1, *end = lanes.steps + adpcm_samples_per_block; step != end; step++) {
        walk(*step, first, row0);
        walk(*step, first + 1, row1);
        walk(*step, first + 2, row2);
        walk(*step, first + 3, row3);
    }
}

__attribute__((target("sse2"))) inline void store(std::byte *at, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(at), bytes);
}

/// Eight sample vectors of eight blocks (one lane a block) as each block's eight samples, stored a block
/// apart.
__attribute__((target("sse2"))) inline void store_mono_samples(const __m128i (&samples)[8], std::byte *out) {
    const __m128i a0 = _mm_unpacklo_epi16(samples[0], samples[1]), a1 = _mm_unpackhi_epi16(samples[0], samples[1]);
    const __m128i a2 = _mm_unpacklo_epi16(samples[2], samples[3]), a3 = _mm_unpackhi_epi16(samples[2], samples[3]);
    const __m128i a4 = _mm_unpacklo_epi16(samples[4], samples[5]), a5 = _mm_unpackhi_epi16(samples[4], samples[5]);
    const __m128i a6 = _mm_unpacklo_epi16(samples[6], samples[7]), a7 = _mm_unpackhi_epi16(samples[6], samples[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    const __m128i blocks[8] = {_mm_unpacklo_epi64(b0, b4), _mm_unpackhi_epi64(b0, b4), _mm_unpacklo_epi64(b1, b5),
                               _mm_unpackhi_epi64(b1, b5), _mm_unpacklo_epi64(b2, b6), _mm_unpackhi_epi64(b2, b6),
                               _mm_unpacklo_epi64(b3, b7), _mm_unpackhi_epi64(b3, b7)};
    store(out, blocks[0]);
    store(out + adpcm_samples_per_block * 2, blocks[1]);
    store(out + adpcm_samples_per_block * 4, blocks[2]);
    store(out + adpcm_samples_per_block * 6, blocks[3]);
    store(out + adpcm_samples_per_block * 8, blocks[4]);
    store(out + adpcm_samples_per_block * 10, blocks[5]);
    store(out + adpcm_samples_per_block * 12, blocks[6]);
    store(out + adpcm_samples_per_block * 14, blocks[7]);
}

/// Four sample vectors of four block pairs (lanes left, right of the first pair, then of the next) as
/// each pair's four frames, stored a pair apart.
__attribute__((target("sse2"))) inline void store_stereo_frames(const __m128i (&samples)[4], std::byte *out) {
    const __m128i a0 = _mm_unpacklo_epi32(samples[0], samples[1]), a1 = _mm_unpackhi_epi32(samples[0], samples[1]);
    const __m128i a2 = _mm_unpacklo_epi32(samples[2], samples[3]), a3 = _mm_unpackhi_epi32(samples[2], samples[3]);
    const __m128i pairs[4] = {_mm_unpacklo_epi64(a0, a2), _mm_unpackhi_epi64(a0, a2), _mm_unpacklo_epi64(a1, a3),
                              _mm_unpackhi_epi64(a1, a3)};
    store(out, pairs[0]);
    store(out + adpcm_samples_per_block * 4, pairs[1]);
    store(out + adpcm_samples_per_block * 8, pairs[2]);
    store(out + adpcm_samples_per_block * 12, pairs[3]);
}

__attribute__((target("sse2"))) inline __m128i load(const std::byte *at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

/// The eight lanes' predictors, which are their last samples: the sum of a sample and a difference fits
/// 32 bits, and its pack to 16 bits clamps it.
struct AdpcmPredictors {
    __m128i low, high;

    __attribute__((target("sse2"))) AdpcmPredictors() : low(_mm_setzero_si128()), high(_mm_setzero_si128()) {}

    /// The next samples: the predictors with the differences added.
    __attribute__((target("sse2"), always_inline)) __m128i next(const std::int32_t *differences) {
        low = _mm_add_epi32(low, _mm_load_si128(reinterpret_cast<const __m128i *>(differences)));
        high = _mm_add_epi32(high, _mm_load_si128(reinterpret_cast<const __m128i *>(differences + 4)));
        const __m128i samples = _mm_packs_epi32(low, high);
        low = _mm_srai_epi32(_mm_unpacklo_epi16(samples, samples), 16);
        high = _mm_srai_epi32(_mm_unpackhi_epi16(samples, samples), 16);
        return samples;
    }
};

/// Decodes eight mono blocks or four stereo block pairs.
template <unsigned channel_count>
__attribute__((target("sse2"), noinline)) void decode_adpcm_lanes(const std::byte *input, std::byte *out) {
    AdpcmLanes lanes;
    for(std::size_t lane = 0; lane < sse2_lanes; lane++) {
        const std::byte *header = channel_count == 1
                                      ? input + lane * adpcm_block_size
                                      : input + lane / 2 * 2 * adpcm_block_size + lane % 2 * adpcm_header_size;
        const AdpcmChannel channel(header);
        lanes.steps[0].differences[lane] = channel.predictor;
        lanes.rows[lane] = channel.row;
    }
    // Each lane's code bytes, sixteen at a time.
    for(std::size_t first_byte = 0; first_byte < 32; first_byte += 16) {
        __m128i rows[8];
        if constexpr(channel_count == 1) {
            for(std::size_t lane = 0; lane < sse2_lanes; lane++) {
                rows[lane] = load(input + lane * adpcm_block_size + adpcm_header_size + first_byte);
            }
        }
        else {
            for(std::size_t pair = 0; pair < sse2_lanes / 2; pair++) {
                // The words alternate between the channels: left, right, left, right in each sixteen bytes.
                const std::byte *words = input + pair * 2 * adpcm_block_size + 2 * adpcm_header_size + 2 * first_byte;
                const __m128i first = _mm_shuffle_epi32(load(words), _MM_SHUFFLE(3, 1, 2, 0));
                const __m128i second = _mm_shuffle_epi32(load(words + 16), _MM_SHUFFLE(3, 1, 2, 0));
                rows[2 * pair] = _mm_unpacklo_epi64(first, second);
                rows[2 * pair + 1] = _mm_unpackhi_epi64(first, second);
            }
        }
        expand_codes(rows, lanes, first_byte);
    }
    walk_step_indices<0>(lanes);
    walk_step_indices<4>(lanes);

    AdpcmPredictors predictors;
    constexpr std::size_t group = channel_count == 1 ? 8 : 4; // samples stored at a time
    for(std::size_t first = 0; first < adpcm_samples_per_block; first += group) {
        __m128i samples[group];
        for(std::size_t n = 0; n < group; n++) {
            samples[n] = predictors.next(lanes.steps[first + n].differences);
        }
        if constexpr(channel_count == 1) {
            store_mono_samples(samples, out + first * 2);
        }
        else {
            store_stereo_frames(samples, out + first * 4);
        }
    }
}

/// Decodes `count` blocks of one channel, or block pairs of two, into `out`.
void decode_adpcm_run(const std::byte *input, std::size_t count, unsigned channel_count, std::byte *out) {
    const std::size_t output_block_size = adpcm_samples_per_block * 2 * channel_count;
    if(sound_decoding_uses_sse2()) {
        const std::size_t group = sse2_lanes / channel_count;
        for(; count >= group; count -= group) {
            if(channel_count == 2) {
                decode_adpcm_lanes<2>(input, out);
            }
            else {
                decode_adpcm_lanes<1>(input, out);
            }
            input += group * adpcm_block_size * channel_count;
            out += group * output_block_size;
        }
    }
    if(channel_count == 2) {
        for(std::size_t b = 0; b < count; b++) {
            decode_adpcm_blocks<stereo_pair, 2>(input + b * 2 * adpcm_block_size, out + b * output_block_size);
        }
        return;
    }
    std::size_t b = 0;
    for(; b + 1 < count; b += 2) {
        decode_adpcm_blocks<mono_pair, 2>(input + b * adpcm_block_size, out + b * output_block_size);
    }
    if(b < count) {
        decode_adpcm_blocks<mono_pair, 1>(input + b * adpcm_block_size, out + b * output_block_size);
    }
}

} // namespace

DecodedSound SoundReader::sound_from_16_bit_pcm_big_endian(const std::byte *data, unsigned size, unsigned channel_count,
                                                           unsigned sample_rate) {
    DecodedSound sound = sound_of_format(channel_count, sample_rate);
    sound.pcm.resize(pcm_16_bit_big_endian_pcm_size(size, channel_count));
    for(std::size_t i = 0; i < size; i += 2) {
        sound.pcm[i] = data[i + 1];
        sound.pcm[i + 1] = data[i];
    }
    return sound;
}

DecodedSound SoundReader::sound_from_xbox_adpcm(const std::byte *data, unsigned size, unsigned channel_count,
                                                unsigned sample_rate) {
    DecodedSound sound;
    sound_from_xbox_adpcm(data, size, channel_count, sample_rate, sound);
    return sound;
}

void SoundReader::sound_from_xbox_adpcm(const std::byte *data, unsigned size, unsigned channel_count,
                                        unsigned sample_rate, DecodedSound &sound) {
    const std::size_t total = xbox_adpcm_pcm_size(size, channel_count);
    const std::size_t output_block_size = adpcm_samples_per_block * 2 * channel_count;
    const std::size_t blocks = total / output_block_size; // mono blocks or stereo block pairs
    std::vector<std::byte> pcm = std::move(sound.pcm);
    sound = sound_of_format(channel_count, sample_rate);
    // Samples that the storage holds already are written over in place. What it lacks is decoded into a
    // small buffer that stays in the cache and appended from there: so the fresh pages of new storage,
    // which the system hands out only when they are first touched, are written once and not filled with
    // zeros first.
    if(pcm.capacity() < total) {
        pcm = std::vector<std::byte>(); // given back before the larger storage is taken
        pcm.reserve(total);
    }
    const std::size_t in_place = std::min(pcm.size(), total) / output_block_size;
    pcm.resize(in_place * output_block_size);
    decode_adpcm_run(data, in_place, channel_count, pcm.data());
    constexpr std::size_t batch_blocks = 32; // even, so that mono blocks stay in pairs
    std::array<std::byte, batch_blocks * adpcm_samples_per_block * 2 * 2> batch;
    for(std::size_t first = in_place; first < blocks; first += batch_blocks) {
        const std::size_t count = std::min(batch_blocks, blocks - first);
        decode_adpcm_run(data + first * adpcm_block_size * channel_count, count, channel_count, batch.data());
        pcm.insert(pcm.end(), batch.data(), batch.data() + count * output_block_size);
    }
    sound.pcm = std::move(pcm);
}

std::size_t pcm_16_bit_big_endian_pcm_size(unsigned size, unsigned channel_count) {
    if(channel_count == 0) {
        throw std::runtime_error("Channel count is 0");
    }
    if(size % (2ull * channel_count) != 0) {
        throw std::runtime_error("Data length is not divisible by 2 x channel_count");
    }
    return size;
}

std::size_t xbox_adpcm_pcm_size(unsigned size, unsigned channel_count) {
    if(channel_count != 1 && channel_count != 2) {
        throw std::runtime_error("Only mono or stereo streams are supported");
    }
    if(size % adpcm_block_size != 0) {
        throw std::runtime_error("Data length is not divisible by Xbox ADPCM block size");
    }
    // A trailing half of a stereo pair is ignored.
    return std::size_t{size} / (adpcm_block_size * channel_count) * adpcm_samples_per_block * 2 * channel_count;
}

} // namespace Gantrel
