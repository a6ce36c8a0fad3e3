// The two uncompressed-or-nearly decoders: 16-bit big-endian PCM and Xbox ADPCM.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

#include <vornelt/output/sound_decoding.hpp>

#include "output/xbox_adpcm_size.hpp"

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
        const std::uint32_t second_word = lanes == 2 ? read_u32_le(words + k * layout.word_stride + layout.header_distance) : 0;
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

/// Decodes `count` blocks of one channel, or block pairs of two, into `out`.
void decode_adpcm_run(const std::byte *input, std::size_t count, unsigned channel_count, std::byte *out) {
    const std::size_t output_block_size = adpcm_samples_per_block * 2 * channel_count;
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
    if(channel_count == 0) {
        throw std::runtime_error("Channel count is 0");
    }
    if(size % (2ull * channel_count) != 0) {
        throw std::runtime_error("Data length is not divisible by 2 x channel_count");
    }
    DecodedSound sound = sound_of_format(channel_count, sample_rate);
    sound.pcm.resize(size);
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
    const std::size_t blocks = total / (adpcm_samples_per_block * 2 * channel_count); // per channel
    const std::size_t output_block_size = adpcm_samples_per_block * 2 * channel_count;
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
