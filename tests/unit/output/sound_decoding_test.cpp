// The sound decoders against references made apart from them: PCM and Xbox ADPCM against samples worked
// out here from the format's description, Ogg Vorbis against vorbisfile's floats turned into 24-bit
// samples here and against oggdec's decode, of files made by oggenc (make_sound_files.py, run before
// this test).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <vornelt/output/sound_decoding.hpp>

#include "engine/sound_decoding/decoded_pcm_size.hpp"
#include "engine/sound_decoding/ogg_page_checksum.hpp"
#include "engine/sound_decoding/ogg_page_layout.hpp"
#include "engine/sound_decoding/pcm_samples.hpp"
#include "engine/sound_decoding/decoding_paths.hpp"
#include "runtime_error_of.hpp"
#include "standin_runner.hpp"
#include "vorbis_setup_header_bits.hpp"
#include "xbox_adpcm_reference.hpp"

namespace {

using Gantrel::DecodedSound;
using Gantrel::SoundEncoder;
using Gantrel::SoundReader;
using Bytes = std::vector<std::byte>;
using VorneltTest::runtime_error_of;
namespace PageHeader = Gantrel::Ogg::PageHeader;

const std::filesystem::path sound_files = VORNELT_SOUND_FILES;

/// Runs `check` on each path of the decoders: the vector paths (where the processor has what they need)
/// and the plain ones.
void on_each_path(const std::function<void()> &check) {
    for(const bool vector : {true, false}) {
        SCOPED_TRACE(vector ? "on the vector paths" : "on the plain paths");
        Gantrel::select_sound_decoding_vector_paths(vector);
        check();
    }
    Gantrel::select_sound_decoding_vector_paths(true);
}

Bytes bytes_of(std::initializer_list<int> values) {
    Bytes bytes;
    for(int value : values) {
        bytes.push_back(static_cast<std::byte>(value));
    }
    return bytes;
}

Bytes bytes_of(const std::string &text) {
    Bytes bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

Bytes sound_file(const std::string &name) {
    auto bytes = bytes_of(VorneltTest::read_text_file(sound_files / name));
    if(bytes.empty()) {
        throw std::runtime_error("missing test file " + name);
    }
    return bytes;
}

std::vector<std::int32_t> samples_of(const Bytes &pcm, unsigned bytes_per_sample) {
    std::vector<std::int32_t> samples;
    for(std::size_t i = 0; i + bytes_per_sample <= pcm.size(); i += bytes_per_sample) {
        std::uint32_t value = 0;
        for(unsigned b = 0; b < bytes_per_sample; b++) {
            value |= static_cast<std::uint32_t>(pcm[i + b]) << (8 * b);
        }
        unsigned shift = 32 - 8 * bytes_per_sample;
        samples.push_back(static_cast<std::int32_t>(value << shift) >> shift);
    }
    return samples;
}

// --- 16-bit big-endian PCM ------------------------------------------------------------------------

TEST(PcmDecoding, SwapsTheBytesOfEverySampleAndKeepsTheFormat) {
    Bytes input = bytes_of({0x12, 0x34, 0x56, 0x78});
    DecodedSound sound = SoundReader::sound_from_16_bit_pcm_big_endian(input.data(), 4, 1, 22050);
    EXPECT_EQ(sound.pcm, bytes_of({0x34, 0x12, 0x78, 0x56}));
    EXPECT_EQ(sound.sample_rate, 22050u);
    EXPECT_EQ(sound.input_sample_rate, 22050u);
    EXPECT_EQ(sound.channel_count, 1u);
    EXPECT_EQ(sound.input_channel_count, 1u);
    EXPECT_EQ(sound.bits_per_sample, 16u);
    EXPECT_EQ(sound.input_bits_per_sample, 16u);
    EXPECT_TRUE(sound.text.empty());
    EXPECT_EQ(sound.value, 0u);

    Bytes stereo = bytes_of({0x80, 0x00, 0x7F, 0xFF, 0x00, 0x01, 0xFF, 0xFE});
    EXPECT_EQ(SoundReader::sound_from_16_bit_pcm_big_endian(stereo.data(), 8, 2, 44100).pcm,
              bytes_of({0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00, 0xFE, 0xFF}));

    DecodedSound empty = SoundReader::sound_from_16_bit_pcm_big_endian(nullptr, 0, 2, 44100);
    EXPECT_TRUE(empty.pcm.empty());
    EXPECT_EQ(empty.channel_count, 2u);
    EXPECT_EQ(empty.sample_rate, 44100u);
}

// --- Xbox ADPCM -----------------------------------------------------------------------------------

/// A mono block: the header's sample and step index, every code the given one.
Bytes adpcm_block(int first_sample, int step_index, std::uint8_t code) {
    Bytes block(36, static_cast<std::byte>(code | code << 4));
    block[0] = static_cast<std::byte>(first_sample & 0xFF);
    block[1] = static_cast<std::byte>((first_sample >> 8) & 0xFF);
    block[2] = static_cast<std::byte>(step_index);
    block[3] = std::byte{0x5A}; // unused
    return block;
}

std::vector<std::int32_t> decode_adpcm(const Bytes &data, unsigned channels) {
    DecodedSound sound =
        SoundReader::sound_from_xbox_adpcm(data.data(), static_cast<unsigned>(data.size()), channels, 44100);
    EXPECT_EQ(sound.bits_per_sample, 16u);
    EXPECT_EQ(sound.input_bits_per_sample, 16u);
    EXPECT_EQ(sound.channel_count, channels);
    return samples_of(sound.pcm, 2);
}

TEST(XboxAdpcmDecoding, ZeroCodesRiseByAnEighthOfTheStepWhileTheIndexFallsToZero) {
    // Index 10 has step 19; every code 0 adds step / 8 and lowers the index by one: +2 +2 +2 +1 … until
    // the step of index 0 (7) adds nothing.
    std::vector<std::int32_t> expected = {1000, 1002, 1004, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013};
    expected.resize(64, 1013);
    EXPECT_EQ(decode_adpcm(adpcm_block(1000, 10, 0), 1), expected);
}

TEST(XboxAdpcmDecoding, StepIndicesOutsideTheTableAreClampedToItsEnds) {
    EXPECT_EQ(decode_adpcm(adpcm_block(-300, -5, 3), 1), decode_adpcm(adpcm_block(-300, 0, 3), 1));
    EXPECT_EQ(decode_adpcm(adpcm_block(0, 100, 0), 1), decode_adpcm(adpcm_block(0, 88, 0), 1));
    std::vector<std::int32_t> from_top = decode_adpcm(adpcm_block(0, 100, 0), 1);
    EXPECT_EQ(from_top[1], 32767 / 8);
    EXPECT_EQ(from_top[2], 32767 / 8 + 29794 / 8);
}

TEST(XboxAdpcmDecoding, TheLargestCodesSaturateWithoutOverflow) {
    std::vector<std::int32_t> up = decode_adpcm(adpcm_block(30000, 88, 7), 1);
    std::vector<std::int32_t> down = decode_adpcm(adpcm_block(-30000, 88, 15), 1);
    EXPECT_EQ(up.front(), 30000);
    EXPECT_EQ(down.front(), -30000);
    for(std::size_t i = 1; i < 64; i++) {
        EXPECT_EQ(up[i], 32767) << i;
        EXPECT_EQ(down[i], -32768) << i;
    }
}

TEST(XboxAdpcmDecoding, StereoPairsTheBlocksAndIgnoresAHalfPair) {
    std::mt19937 random(24);
    Bytes data(108);
    for(auto &byte : data) {
        byte = static_cast<std::byte>(random());
    }
    std::vector<std::int32_t> samples = decode_adpcm(data, 2);
    EXPECT_EQ(samples.size(), 128u); // 64 frames of two channels, 256 bytes
    EXPECT_EQ(samples, VorneltTest::XboxAdpcm::decode(data, 2));
    // The first frame holds the two header samples, left then right.
    EXPECT_EQ(samples[0],
              static_cast<std::int16_t>(static_cast<unsigned>(data[0]) | static_cast<unsigned>(data[1]) << 8));
    EXPECT_EQ(samples[1],
              static_cast<std::int16_t>(static_cast<unsigned>(data[4]) | static_cast<unsigned>(data[5]) << 8));
}

TEST(XboxAdpcmDecoding, RandomStreamsMatchTheReferenceSampleForSample) {
    on_each_path([] {
        std::mt19937 random(8105);
        for(unsigned channels : {1u, 2u}) {
            Bytes data(36 * channels * 41); // an odd count of mono blocks too
            for(auto &byte : data) {
                byte = static_cast<std::byte>(random());
            }
            // Step indices in and beyond the table (in stereo every other of these bytes is a code byte).
            for(std::size_t at = 2; at < data.size(); at += 36) {
                data[at] = static_cast<std::byte>(static_cast<int>(random() % 120) - 10);
            }
            EXPECT_EQ(decode_adpcm(data, channels), VorneltTest::XboxAdpcm::decode(data, channels))
                << channels << " channels";
        }
    });
}

TEST(XboxAdpcmDecoding, AnEncodedToneComesBackInItsChannels) {
    // A low tone on the left and a higher, quieter one on the right, encoded as the game's tools lay
    // blocks out: decoded, each channel follows its own tone closely.
    auto tone = [](std::size_t frame, unsigned channel) {
        double t = static_cast<double>(frame) / 22050;
        return static_cast<int>(channel == 0 ? 9000 * std::sin(2 * 3.14159265 * 180 * t)
                                             : -4000 * std::sin(2 * 3.14159265 * 700 * t));
    };
    Bytes data = VorneltTest::XboxAdpcm::encode(20, 2, tone);
    std::vector<std::int32_t> samples = decode_adpcm(data, 2);
    ASSERT_EQ(samples.size(), 20u * 64 * 2);
    EXPECT_EQ(samples, VorneltTest::XboxAdpcm::decode(data, 2));
    for(unsigned channel = 0; channel < 2; channel++) {
        double squares = 0;
        for(std::size_t frame = 0; frame < 20 * 64; frame++) {
            double error = samples[frame * 2 + channel] - tone(frame, channel);
            squares += error * error;
        }
        EXPECT_LT(std::sqrt(squares / (20 * 64)), 400.0) << "channel " << channel; // the other tone: thousands
    }
}

TEST(XboxAdpcmDecoding, EmptyInputGivesNoSamples) {
    DecodedSound empty = SoundReader::sound_from_xbox_adpcm(nullptr, 0, 2, 22050);
    EXPECT_TRUE(empty.pcm.empty());
    EXPECT_EQ(empty.sample_rate, 22050u);
    EXPECT_EQ(empty.channel_count, 2u);
}

/// Random blocks with step indices in and beyond the table (in stereo every other of these bytes is a
/// code byte).
Bytes random_adpcm(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes data(size);
    for(auto &byte : data) {
        byte = static_cast<std::byte>(random());
    }
    for(std::size_t at = 2; at < data.size(); at += 36) {
        data[at] = static_cast<std::byte>(static_cast<int>(random() % 120) - 10);
    }
    return data;
}

void expect_same_sound(const DecodedSound &sound, const DecodedSound &expected) {
    EXPECT_EQ(sound.sample_rate, expected.sample_rate);
    EXPECT_EQ(sound.channel_count, expected.channel_count);
    EXPECT_EQ(sound.bits_per_sample, expected.bits_per_sample);
    EXPECT_EQ(sound.input_sample_rate, expected.input_sample_rate);
    EXPECT_EQ(sound.input_channel_count, expected.input_channel_count);
    EXPECT_EQ(sound.input_bits_per_sample, expected.input_bits_per_sample);
    EXPECT_TRUE(sound.pcm == expected.pcm) << sound.pcm.size() << " bytes, expected " << expected.pcm.size();
    EXPECT_EQ(sound.text, expected.text);
    EXPECT_EQ(sound.value, expected.value);
}

TEST(XboxAdpcmDecoding, EveryCountOfBlocksMatchesTheReference) {
    // Blocks are decoded several at a time on the SSE2 path, the rest one or two at a time: every count
    // of blocks and of block pairs up to a few groups, and a long stream.
    on_each_path([] {
        unsigned seed = 100;
        for(unsigned channels : {1u, 2u}) {
            for(std::size_t blocks = 1; blocks <= 41; blocks += blocks < 20 ? 1 : 21) {
                const Bytes data = random_adpcm(36 * channels * blocks, ++seed);
                EXPECT_EQ(decode_adpcm(data, channels), VorneltTest::XboxAdpcm::decode(data, channels))
                    << blocks << " blocks in " << channels << " channels";
            }
            const Bytes data = random_adpcm(36 * channels * 1000, ++seed);
            EXPECT_EQ(decode_adpcm(data, channels), VorneltTest::XboxAdpcm::decode(data, channels)) << channels;
        }
    });
}

TEST(XboxAdpcmDecoding, ARecordDecodedIntoAgainHoldsOnlyTheNewSound) {
    // One record decoded into over and over: sounds larger and smaller than the one before, of either
    // channel count, odd counts of mono blocks, nothing; each time it is what a new record would be.
    struct Case {
        std::size_t blocks;
        unsigned channels;
        unsigned sample_rate;
    };
    DecodedSound sound;
    sound.text = "left by someone";
    sound.value = 7;
    sound.pcm.assign(100, std::byte{0xEE});
    unsigned seed = 0;
    for(const Case &c :
        {Case{3, 1, 22050}, Case{40, 2, 44100}, Case{41, 1, 44100}, Case{5, 2, 22050}, Case{0, 1, 22050},
         Case{77, 1, 44100}, Case{77, 1, 44100}, Case{38, 2, 22050}, Case{90, 2, 44100}}) {
        const Bytes data = random_adpcm(36 * c.blocks, ++seed);
        const auto size = static_cast<unsigned>(data.size());
        SoundReader::sound_from_xbox_adpcm(data.data(), size, c.channels, c.sample_rate, sound);
        expect_same_sound(sound, SoundReader::sound_from_xbox_adpcm(data.data(), size, c.channels, c.sample_rate));
        EXPECT_EQ(samples_of(sound.pcm, 2), VorneltTest::XboxAdpcm::decode(data, c.channels))
            << c.blocks << " blocks in " << c.channels << " channels";
    }
    // Data that is refused leaves the record as it was.
    const DecodedSound before = sound;
    const Bytes data(72);
    EXPECT_EQ(runtime_error_of([&] { SoundReader::sound_from_xbox_adpcm(data.data(), 71, 1, 22050, sound); }),
              "Data length is not divisible by Xbox ADPCM block size");
    EXPECT_EQ(runtime_error_of([&] { SoundReader::sound_from_xbox_adpcm(data.data(), 72, 3, 22050, sound); }),
              "Only mono or stereo streams are supported");
    expect_same_sound(sound, before);
}

TEST(XboxAdpcmDecoding, TheSizeOfTheSamplesIsKnownWithoutDecodingThem) {
    for(unsigned channels : {0u, 1u, 2u, 3u}) {
        for(unsigned size : {0u, 1u, 35u, 36u, 37u, 71u, 72u, 108u, 144u, 180u, 36u * 41, 36u * 41 + 18, 36u * 1001}) {
            SCOPED_TRACE(std::to_string(size) + " bytes in " + std::to_string(channels) + " channels");
            const Bytes data = random_adpcm(size, size);
            std::size_t decoded = 0;
            const std::string decoding_error = runtime_error_of(
                [&] { decoded = SoundReader::sound_from_xbox_adpcm(data.data(), size, channels, 22050).pcm.size(); });
            std::size_t counted = 0;
            EXPECT_EQ(runtime_error_of([&] { counted = Gantrel::xbox_adpcm_pcm_size(size, channels); }),
                      decoding_error);
            EXPECT_EQ(counted, decoded);
        }
    }
    // Blocks of 64 samples of 2 bytes in each channel; a stereo block without its pair counts for nothing.
    EXPECT_EQ(Gantrel::xbox_adpcm_pcm_size(36 * 41, 1), 41u * 128);
    EXPECT_EQ(Gantrel::xbox_adpcm_pcm_size(108, 2), 256u);
    EXPECT_EQ(Gantrel::xbox_adpcm_pcm_size(36, 2), 0u);
}

TEST(PcmDecoding, TheSizeOfTheSamplesIsTheirOwnWithTheDecodersErrors) {
    struct Case {
        unsigned size, channels;
        std::size_t pcm;
        const char *error;
    };
    const char *none = "(nothing thrown)";
    const Case cases[] = {
        {0, 1, 0, none},
        {66150, 1, 66150, none},
        {88200, 2, 88200, none},
        {0xFFFFFFFC, 2, 0xFFFFFFFC, none}, // counted, never allocated
        {3, 1, 0, "Data length is not divisible by 2 x channel_count"},
        {6, 2, 0, "Data length is not divisible by 2 x channel_count"},
        {4, 0, 0, "Channel count is 0"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes in " + std::to_string(c.channels) + " channels");
        std::size_t counted = 0;
        EXPECT_EQ(runtime_error_of([&] { counted = Gantrel::pcm_16_bit_big_endian_pcm_size(c.size, c.channels); }),
                  c.error);
        EXPECT_EQ(counted, c.pcm);
    }
}

TEST(SoundDecoding, DataOfTheWrongShapeIsRefused) {
    Bytes data(144);
    using Decoder = DecodedSound (*)(const std::byte *, unsigned, unsigned, unsigned);
    const Decoder pcm = &SoundReader::sound_from_16_bit_pcm_big_endian;
    const Decoder adpcm = &SoundReader::sound_from_xbox_adpcm;
    struct Case {
        Decoder decoder;
        unsigned size, channels;
        const char *error;
    };
    for(const Case &c :
        {Case{pcm, 3, 1, "Data length is not divisible by 2 x channel_count"},
         Case{pcm, 6, 2, "Data length is not divisible by 2 x channel_count"}, Case{pcm, 4, 0, "Channel count is 0"},
         Case{pcm, 0, 0, "Channel count is 0"}, Case{adpcm, 36, 0, "Only mono or stereo streams are supported"},
         Case{adpcm, 36, 3, "Only mono or stereo streams are supported"},
         Case{adpcm, 35, 1, "Data length is not divisible by Xbox ADPCM block size"},
         Case{adpcm, 37, 2, "Data length is not divisible by Xbox ADPCM block size"}}) {
        EXPECT_EQ(runtime_error_of([&] { c.decoder(data.data(), c.size, c.channels, 22050); }), c.error)
            << (c.decoder == pcm ? "PCM, " : "ADPCM, ") << c.size << " bytes, " << c.channels << " channels";
    }
}

// --- Integer samples ------------------------------------------------------------------------------

TEST(SoundEncoding, FloatsBecomeIntegersTruncatedAndClamped) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        unsigned bits;
        std::vector<float> samples;
        std::vector<std::int32_t> expected;
    };
    for(const Case &c : {
            Case{16, {0.5f, -0.5f, 2.0f, -2.0f, 0.0f, 1.0f, -1.0f}, {16383, -16384, 32767, -32768, 0, 32767, -32768}},
            Case{16, {nan, infinity, -infinity, 1e30f, -1e30f}, {0, 32767, -32768, 32767, -32768}},
            Case{24, {1.0f, -1.0f, 0.25f, -0.25f}, {8388607, -8388608, 2097151, -2097152}},
            Case{8, {0.5f, -0.5f, 1.5f, -0.999f}, {63, -64, 127, -127}},
        }) {
        Bytes bytes = SoundEncoder::convert_float_to_int(c.samples, c.bits);
        EXPECT_EQ(bytes.size(), c.samples.size() * c.bits / 8);
        EXPECT_EQ(samples_of(bytes, c.bits / 8), c.expected) << c.bits << " bits";
    }
}

TEST(SoundEncoding, SamplesAreWrittenLittleEndianAtTheirDepth) {
    Bytes out(4, std::byte{0xEE});
    SoundEncoder::write_sample(0x123456, out.data(), 24);
    EXPECT_EQ(out, bytes_of({0x56, 0x34, 0x12, 0xEE}));
    SoundEncoder::write_sample(-2, out.data(), 16);
    EXPECT_EQ(out, bytes_of({0xFE, 0xFF, 0x12, 0xEE}));
    SoundEncoder::write_sample(0x1FF, out.data(), 8);
    EXPECT_EQ(out, bytes_of({0xFF, 0xFF, 0x12, 0xEE}));
}

TEST(SoundEncoding, OtherDepthsAreInvalidArguments) {
    Bytes out(8);
    for(unsigned bits : {0u, 4u, 12u, 32u, 64u}) {
        EXPECT_THROW(SoundEncoder::convert_float_to_int({0.5f}, bits), std::invalid_argument) << bits;
        EXPECT_THROW(SoundEncoder::write_sample(1, out.data(), bits), std::invalid_argument) << bits;
    }
}

/// A float sample as a 24-bit integer: a negative sample times 2^23, any other times 2^23 − 1, truncated
/// toward zero and clamped to −2^23 … 2^23 − 1 (NaN, which the rule leaves open, as silence).
std::int32_t to_24_bits(float sample) {
    if(std::isnan(sample)) {
        return 0;
    }
    const double scaled = std::trunc(static_cast<double>(sample) * (sample < 0 ? 8388608.0 : 8388607.0));
    return static_cast<std::int32_t>(std::clamp(scaled, -8388608.0, 8388607.0));
}

TEST(SoundEncoding, TheDecodersBatchesGiveEverySampleByTheRule) {
    // Samples that the rule clamps, that truncate either way and that are too small for a step, in
    // batches of every channel count that the decoder converts apart, and odd frame counts.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 1.5f,
                                 -2.0f,
                                 0.5f,
                                 -0.5f,
                                 1e-9f,
                                 -1e-9f,
                                 0.999999f,
                                 -0.999999f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::denorm_min(),
                                 3.0e-8f,
                                 -6.0e-8f};
    std::mt19937 random(105);
    std::uniform_real_distribution<float> anywhere(-1.1f, 1.1f);
    while(values.size() < 301) {
        values.push_back(anywhere(random));
    }
    on_each_path([&] {
        for(unsigned channel_count : {1u, 2u, 3u}) {
            for(std::size_t frames :
                {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}, values.size() / channel_count}) {
                std::vector<std::vector<float>> channels(channel_count);
                std::vector<const float *> pointers;
                std::vector<std::int32_t> expected;
                for(std::size_t frame = 0; frame < frames; frame++) {
                    for(unsigned channel = 0; channel < channel_count; channel++) {
                        const float value = values[(frame * channel_count + channel) % values.size()];
                        channels[channel].push_back(value);
                        expected.push_back(to_24_bits(value));
                    }
                }
                for(const auto &channel : channels) {
                    pointers.push_back(channel.data());
                }
                Bytes out(expected.size() * 3 + 1, std::byte{0xEE});
                std::byte *end = Gantrel::Pcm::interleave_24_bits(pointers.data(), channel_count, frames, out.data());
                EXPECT_EQ(end, out.data() + expected.size() * 3)
                    << channel_count << " channels, " << frames << " frames";
                out.pop_back();
                EXPECT_EQ(samples_of(out, 3), expected) << channel_count << " channels, " << frames << " frames";
            }
        }
    });
}

// --- The vorbisfile callbacks ---------------------------------------------------------------------

TEST(OggVorbisContainer, ReadsWholeItemsSeeksInsideTheBlockAndTells) {
    using Container = SoundReader::OggVorbisContainer;
    Bytes data = bytes_of({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    Container container{data.data(), 10, 0};
    std::array<std::byte, 16> out{};

    EXPECT_EQ(Container::ov_read(out.data(), 3, 2, &container), 2u);
    EXPECT_EQ(container.position, 6u);
    EXPECT_EQ(out[5], std::byte{6});
    EXPECT_EQ(Container::ov_read(out.data(), 3, 5, &container), 1u); // a fourth item would not fit
    EXPECT_EQ(Container::ov_tell(&container), 9);
    EXPECT_EQ(Container::ov_read(out.data(), 1, 0, &container), 0u);
    EXPECT_EQ(Container::ov_read(out.data(), 2, 1, &container), 0u);

    EXPECT_EQ(Container::ov_seek(&container, 0, SEEK_END), 0);
    EXPECT_EQ(Container::ov_tell(&container), 10);
    EXPECT_EQ(Container::ov_seek(&container, 11, SEEK_SET), -1);
    EXPECT_EQ(Container::ov_seek(&container, -11, SEEK_END), -1);
    EXPECT_EQ(Container::ov_seek(&container, 1, SEEK_CUR), -1);
    EXPECT_EQ(Container::ov_seek(&container, std::numeric_limits<std::int64_t>::min(), SEEK_CUR), -1);
    EXPECT_EQ(Container::ov_seek(&container, std::numeric_limits<std::int64_t>::max(), SEEK_SET), -1);
    EXPECT_EQ(Container::ov_tell(&container), 10);
    EXPECT_EQ(Container::ov_seek(&container, -4, SEEK_CUR), 0);
    EXPECT_EQ(Container::ov_tell(&container), 6);
    EXPECT_EQ(Container::ov_seek(&container, 2, SEEK_SET), 0);
    EXPECT_EQ(Container::ov_tell(&container), 2);
    // vorbisfile's C code calls it: an unknown whence fails without an exception.
    EXPECT_EQ(Container::ov_seek(&container, 0, 7), -1);
    EXPECT_EQ(Container::ov_tell(&container), 2);
}

// --- Ogg Vorbis -----------------------------------------------------------------------------------

/// Compares 24-bit samples with oggdec's 16-bit ones (rounded to nearest): each within one step of 16 bits.
void expect_matches_reference(const DecodedSound &sound, const std::string &reference) {
    std::vector<std::int32_t> ours = samples_of(sound.pcm, 3);
    std::vector<std::int32_t> theirs = samples_of(sound_file(reference), 2);
    ASSERT_EQ(ours.size(), theirs.size()) << reference;
    std::size_t differing = 0;
    for(std::size_t i = 0; i < ours.size(); i++) {
        if(std::abs(ours[i] / 256.0 - theirs[i]) > 1.0) {
            if(differing++ < 5) {
                ADD_FAILURE() << reference << ": sample " << i << " is " << ours[i] << ", oggdec gives " << theirs[i];
            }
        }
    }
    EXPECT_EQ(differing, 0u) << reference;
}

DecodedSound decode_ogg(const Bytes &data) {
    return SoundReader::sound_from_ogg(data.data(), static_cast<unsigned>(data.size()));
}

TEST(OggVorbisDecoding, DecodesLikeOggdecAtTwentyFourBits) {
    struct Case {
        const char *name;
        std::uint32_t rate;
        std::uint16_t channels;
    };
    for(const Case &c : {Case{"mono_22050", 22050, 1}, Case{"stereo_44100", 44100, 2}}) {
        DecodedSound sound = decode_ogg(sound_file(std::string(c.name) + ".ogg"));
        EXPECT_EQ(sound.sample_rate, c.rate) << c.name;
        EXPECT_EQ(sound.input_sample_rate, c.rate) << c.name;
        EXPECT_EQ(sound.channel_count, c.channels) << c.name;
        EXPECT_EQ(sound.input_channel_count, c.channels) << c.name;
        EXPECT_EQ(sound.bits_per_sample, 24u) << c.name;
        EXPECT_EQ(sound.input_bits_per_sample, 32u) << c.name;
        expect_matches_reference(sound, std::string(c.name) + ".raw");
    }
}

/// What vorbisfile decodes of data in memory (every link in order, through callbacks of this test), with
/// each float made a 24-bit integer as the decoder must (to_24_bits).
struct VorbisfileDecode {
    std::vector<std::int32_t> samples;
    int channels = 0;
    long rate = 0;
};

VorbisfileDecode vorbisfile_decode(const Bytes &data) {
    struct Source {
        const Bytes &data;
        std::size_t at = 0;
    } source{data};
    ov_callbacks callbacks{};
    callbacks.read_func = [](void *out, std::size_t size, std::size_t count, void *from) -> std::size_t {
        auto &source = *static_cast<Source *>(from);
        std::size_t items = size == 0 ? 0 : std::min(count, (source.data.size() - source.at) / size);
        std::memcpy(out, source.data.data() + source.at, items * size);
        source.at += items * size;
        return items;
    };
    callbacks.seek_func = [](void *from, ogg_int64_t offset, int whence) -> int {
        auto &source = *static_cast<Source *>(from);
        ogg_int64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? static_cast<ogg_int64_t>(source.at)
                                                : static_cast<ogg_int64_t>(source.data.size());
        if(base + offset < 0 || base + offset > static_cast<ogg_int64_t>(source.data.size())) {
            return -1;
        }
        source.at = static_cast<std::size_t>(base + offset);
        return 0;
    };
    callbacks.tell_func = [](void *from) -> long { return static_cast<long>(static_cast<Source *>(from)->at); };
    OggVorbis_File file;
    if(ov_open_callbacks(&source, &file, nullptr, 0, callbacks) < 0) {
        throw std::runtime_error("vorbisfile cannot open the data");
    }
    VorbisfileDecode decode;
    decode.channels = ov_info(&file, -1)->channels;
    decode.rate = ov_info(&file, -1)->rate;
    float **pcm = nullptr;
    int link = 0;
    long frames = 0;
    while((frames = ov_read_float(&file, &pcm, 4096, &link)) > 0) {
        for(long frame = 0; frame < frames; frame++) {
            for(int channel = 0; channel < decode.channels; channel++) {
                decode.samples.push_back(to_24_bits(pcm[channel][frame]));
            }
        }
    }
    ov_clear(&file);
    if(frames < 0) {
        throw std::runtime_error("vorbisfile cannot decode the data");
    }
    return decode;
}

/// The 24-bit samples of the decode are vorbisfile's, exactly.
void expect_exactly_as_vorbisfile(const DecodedSound &sound, const Bytes &data, const std::string &what) {
    const VorbisfileDecode reference = vorbisfile_decode(data);
    EXPECT_EQ(sound.channel_count, reference.channels) << what;
    EXPECT_EQ(sound.sample_rate, static_cast<std::uint32_t>(reference.rate)) << what;
    const std::vector<std::int32_t> ours = samples_of(sound.pcm, 3);
    ASSERT_EQ(ours.size(), reference.samples.size()) << what;
    std::size_t differing = 0;
    for(std::size_t i = 0; i < ours.size(); i++) {
        if(ours[i] != reference.samples[i] && differing++ < 5) {
            ADD_FAILURE() << what << ": sample " << i << " is " << ours[i] << ", vorbisfile's float gives "
                          << reference.samples[i];
        }
    }
    EXPECT_EQ(differing, 0u) << what;
}

/// The files of make_sound_files.py that decode, with what they hold: every link's frames, all links of
/// one rate and channel count.
struct SoundFile {
    const char *name;
    std::uint32_t frames, rate;
    std::uint16_t channels;
};
constexpr SoundFile decodable_files[] = {
    {"mono_22050", 33075, 22050, 1},
    {"stereo_44100", 44100, 44100, 2},
    {"two_seconds", 88200, 44100, 1},
    {"chained", 44100 + 30000, 44100, 2},
    {"noisy", 88200, 44100, 1},
    // The links' bytes are whole, and stray bytes between them are skipped.
    {"stray_short", 88200 + 10, 44100, 1},
    {"stray_long", 88200 + 20000, 44100, 1},
    // A stream cut after its second page of audio, whose granule position is 60096, ends where the next
    // stream begins.
    {"no_end_page", 60096 + 60000, 44100, 1},
    // Stray bytes are skipped where the rest of the file is read in already, before a stream and between
    // two.
    {"stray_before_short", 10, 44100, 1},
    {"stray_chain_buffered", 88200 + 10, 44100, 1},
    // A stream that ends on its last page holds what it gave, even no samples at all.
    {"empty", 0, 44100, 1},
    {"empty_chained", 10, 44100, 1},
};

/// Runs a check on every decodable file and its decode; a file that fails to decode fails its case.
void for_each_decodable_file(const std::function<void(const SoundFile &, const Bytes &, const DecodedSound &)> &check) {
    for(const SoundFile &file : decodable_files) {
        SCOPED_TRACE(file.name);
        const Bytes data = sound_file(std::string(file.name) + ".ogg");
        try {
            check(file, data, decode_ogg(data));
        }
        catch(const std::exception &error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(OggVorbisDecoding, EveryLinkDecodesToVorbisfilesSamplesExactlyAtTwentyFourBits) {
    on_each_path([] {
        for_each_decodable_file([](const SoundFile &file, const Bytes &data, const DecodedSound &sound) {
            EXPECT_EQ(sound.pcm.size(), std::size_t{file.frames} * file.channels * 3);
            EXPECT_EQ(sound.sample_rate, file.rate);
            EXPECT_EQ(sound.channel_count, file.channels);
            expect_exactly_as_vorbisfile(sound, data, file.name);
        });
    });
}

TEST(OggVorbisMeasuring, AgreesWithWhatDecodingGives) {
    for_each_decodable_file([](const SoundFile &file, const Bytes &data, const DecodedSound &sound) {
        const auto size = static_cast<unsigned>(data.size());
        const std::size_t samples = sound.pcm.size() / 3;
        EXPECT_EQ(SoundReader::ogg_vorbis_sample_count(data.data(), size), samples);
        EXPECT_EQ(SoundReader::ogg_vorbis_samples_duration(data.data(), size),
                  static_cast<long double>(samples / file.channels) / file.rate);
    });
}

TEST(OggVorbisDecoding, AChainGivesTheSamplesOfEveryLinkInOrder) {
    DecodedSound sound = decode_ogg(sound_file("chained.ogg"));
    EXPECT_EQ(sound.sample_rate, 44100u);
    EXPECT_EQ(sound.channel_count, 2u);
    EXPECT_EQ(sound.pcm.size(), (44100u + 30000u) * 2 * 3);
    expect_matches_reference(sound, "chained.raw");
}

TEST(OggVorbisMeasuring, CountsSamplesAndSecondsWithoutDecoding) {
    Bytes two_seconds = sound_file("two_seconds.ogg");
    EXPECT_EQ(SoundReader::ogg_vorbis_samples_duration(two_seconds.data(), static_cast<unsigned>(two_seconds.size())),
              2.0L);
    EXPECT_EQ(SoundReader::ogg_vorbis_sample_count(two_seconds.data(), static_cast<unsigned>(two_seconds.size())),
              88200u);
    Bytes stereo = sound_file("stereo_44100.ogg");
    EXPECT_EQ(SoundReader::ogg_vorbis_sample_count(stereo.data(), static_cast<unsigned>(stereo.size())), 88200u);
    Bytes mono = sound_file("mono_22050.ogg");
    EXPECT_EQ(SoundReader::ogg_vorbis_samples_duration(mono.data(), static_cast<unsigned>(mono.size())), 1.5L);
    Bytes chained = sound_file("chained.ogg");
    EXPECT_EQ(SoundReader::ogg_vorbis_samples_duration(chained.data(), static_cast<unsigned>(chained.size())),
              74100.0L / 44100.0L);
}

// Ogg pages of a real file, to be changed one field at a time: header fields at their offsets, the
// segment table, then the body; the CRC (polynomial 0x04C11DB7, no reflection) over the page with its
// own field zeroed.
struct OggPage {
    Bytes bytes;

    std::size_t segment_count() const { return static_cast<std::size_t>(bytes[PageHeader::segment_count_at]); }
    /// The segment table's lacing values, from the first.
    Bytes::const_iterator lacing() const { return bytes.begin() + PageHeader::fixed_size; }
    std::size_t header_size() const { return PageHeader::fixed_size + segment_count(); }
    std::byte &body(std::size_t i) { return bytes[header_size() + i]; }

    void fix_crc() {
        constexpr std::size_t checksum = PageHeader::checksum_at;
        std::uint32_t crc = 0;
        for(std::size_t i = 0; i < bytes.size(); i++) {
            std::uint32_t byte = i >= checksum && i < checksum + 4 ? 0 : static_cast<std::uint32_t>(bytes[i]);
            crc ^= byte << 24;
            for(int bit = 0; bit < 8; bit++) {
                crc = crc & 0x80000000 ? crc << 1 ^ 0x04C11DB7 : crc << 1;
            }
        }
        for(int i = 0; i < 4; i++) {
            bytes[checksum + i] = static_cast<std::byte>(crc >> (8 * i));
        }
    }
};

std::vector<OggPage> pages_of(const Bytes &file) {
    std::vector<OggPage> pages;
    for(std::size_t at = 0; at + PageHeader::fixed_size <= file.size();) {
        const auto segments = static_cast<std::size_t>(file[at + PageHeader::segment_count_at]);
        std::size_t size = PageHeader::fixed_size + segments;
        for(std::size_t s = 0; s < segments; s++) {
            size += static_cast<std::size_t>(file[at + PageHeader::fixed_size + s]);
        }
        pages.push_back({Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                               file.begin() + static_cast<std::ptrdiff_t>(at + size))});
        at += size;
    }
    return pages;
}

Bytes joined(const std::vector<OggPage> &pages) {
    Bytes file;
    for(const auto &page : pages) {
        file.insert(file.end(), page.bytes.begin(), page.bytes.end());
    }
    return file;
}

/// The page with a granule position that claims other frames, its checksum made right.
OggPage with_granule(OggPage page, std::uint64_t granule) {
    for(int i = 0; i < 8; i++) {
        page.bytes[PageHeader::granule_position_at + i] = static_cast<std::byte>(granule >> (8 * i));
    }
    page.fix_crc();
    return page;
}

/// One page of the packets of two pages of a stream that follow one another, the first ending with a
/// whole packet: the first's sequence number and flags, the second's granule position and end flag.
OggPage merged(const OggPage &first, const OggPage &second) {
    OggPage page{Bytes(first.bytes.begin(), first.lacing())};
    page.bytes[5] = (first.bytes[5] & std::byte{3}) | (second.bytes[5] & std::byte{4});
    const std::ptrdiff_t granule = PageHeader::granule_position_at;
    std::copy(second.bytes.begin() + granule, second.bytes.begin() + granule + 8, page.bytes.begin() + granule);
    page.bytes[PageHeader::segment_count_at] = static_cast<std::byte>(first.segment_count() + second.segment_count());
    for(const OggPage *part : {&first, &second}) {
        page.bytes.insert(page.bytes.end(), part->lacing(),
                          part->lacing() + static_cast<std::ptrdiff_t>(part->segment_count()));
    }
    for(const OggPage *part : {&first, &second}) {
        page.bytes.insert(page.bytes.end(), part->bytes.begin() + static_cast<std::ptrdiff_t>(part->header_size()),
                          part->bytes.end());
    }
    page.fix_crc();
    return page;
}

TEST(OggVorbisDecoding, AudioOnThePageOfTheLastHeaderIsDecoded) {
    // The comment and codebook headers and the stream's only audio page, which ends it, as one page.
    const std::vector<OggPage> pages = pages_of(sound_file("ten_frames.ogg"));
    ASSERT_EQ(pages.size(), 3u);
    ASSERT_NE(pages[2].bytes[5] & std::byte{4}, std::byte{0});
    const Bytes data = joined({pages[0], merged(pages[1], pages[2])});
    const DecodedSound sound = decode_ogg(data);
    EXPECT_EQ(sound.pcm.size(), 10u * 3);
    EXPECT_EQ(sound.pcm, decode_ogg(sound_file("ten_frames.ogg")).pcm);
    // (vorbisfile measures it so too, but decodes none of it: it begins to decode at the page after the
    // headers' last.)
    EXPECT_EQ(SoundReader::ogg_vorbis_sample_count(data.data(), static_cast<unsigned>(data.size())), 10u);
}

TEST(OggVorbisDecoding, ALastPageThatClaimsTooManyFramesCostsNothing) {
    // A stream whose last page claims 800 million frames (2.4 GB of samples, no more than 64 times the
    // 40 MiB of data): the output is not sized for the claim, nor left holding memory for it.
    std::vector<OggPage> claiming = pages_of(sound_file("two_seconds.ogg"));
    claiming.back() = with_granule(claiming.back(), 800'000'000);
    const Bytes first = sound_file("noisy.ogg");
    Bytes small = first;
    const Bytes second = joined(claiming);
    small.insert(small.end(), second.begin(), second.end());
    Bytes large = first;
    large.resize(first.size() + (40u << 20));
    large.insert(large.end(), second.begin(), second.end());

    const DecodedSound expected = decode_ogg(small);
    EXPECT_GE(expected.pcm.size(), std::size_t{88200 + 88200} * 3);
    expect_exactly_as_vorbisfile(expected, small, "the claim after a stream");
    DecodedSound sound;
    EXPECT_NO_THROW(sound = decode_ogg(large));
    EXPECT_EQ(sound.pcm, expected.pcm);

    // A claim that the data could hold (64 times its size) is believed at first, but the output gives
    // back what it did not use: noisy.ogg decodes to 17 times its size.
    std::vector<OggPage> believable = pages_of(first);
    believable.back() = with_granule(believable.back(), 64 * first.size() / 3);
    const DecodedSound believed = decode_ogg(joined(believable));
    EXPECT_GE(believed.pcm.size(), std::size_t{88200} * 3);
    EXPECT_LT(believed.pcm.capacity(), 2 * believed.pcm.size());
}

/// A stream of stereo_44100.ogg's identification header, an empty comment header and a setup header of
/// one codebook of one entry of the length given, whose page ends the stream.
Bytes one_entry_codebook_stream(int length) {
    const OggPage identification = pages_of(sound_file("stereo_44100.ogg"))[0];
    std::vector<unsigned char> first(identification.bytes.size() - identification.header_size());
    std::memcpy(first.data(), identification.bytes.data() + identification.header_size(), first.size());
    std::vector<unsigned char> comments{3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::vector<unsigned char> setup = VorneltTest::setup_of({length}, false, {false});
    ogg_stream_state stream;
    ogg_stream_init(&stream, 7);
    Bytes file;
    const auto append = [&](const unsigned char *bytes, long size) {
        const auto *at = reinterpret_cast<const std::byte *>(bytes);
        file.insert(file.end(), at, at + size);
    };
    const auto flush = [&] {
        ogg_page page;
        while(ogg_stream_flush(&stream, &page) != 0) {
            append(page.header, page.header_len);
            append(page.body, page.body_len);
        }
    };
    std::int64_t number = 0;
    for(std::vector<unsigned char> *packet : {&first, &comments, &setup}) {
        ogg_packet bytes{
            packet->data(), static_cast<long>(packet->size()), number == 0 ? 1 : 0, packet == &setup ? 1 : 0, 0,
            number};
        ogg_stream_packetin(&stream, &bytes);
        if(number++ == 0) {
            flush(); // the identification header on a page of its own
        }
    }
    flush();
    ogg_stream_clear(&stream);
    return file;
}

TEST(OggVorbisDecoding, EachKindOfBadInputHasItsError) {
    const Bytes good = sound_file("stereo_44100.ogg");
    const std::vector<OggPage> pages = pages_of(good);
    ASSERT_GE(pages.size(), 4u);
    ASSERT_EQ(joined(pages), good);

    auto changed = [&](std::size_t page, auto change, bool fix_crc = true) {
        std::vector<OggPage> copy = pages;
        change(copy[page]);
        if(fix_crc) {
            copy[page].fix_crc();
        }
        return joined(copy);
    };
    // A first page that holds only the start of a packet (one full segment of 255 bytes).
    OggPage unfinished = pages[0];
    unfinished.bytes.resize(PageHeader::fixed_size);
    unfinished.bytes[PageHeader::segment_count_at] = std::byte{1};
    unfinished.bytes.push_back(std::byte{255});
    unfinished.bytes.insert(unfinished.bytes.end(), 255, std::byte{0x01});
    unfinished.fix_crc();

    // The first codebook with its first code one bit longer or shorter: libvorbis takes the header, but
    // the codes no longer fill their tree, which the synthesis refuses. (The setup header: its type and
    // "vorbis", the count of codebooks, then the first one's sync pattern, dimensions and entries; its
    // lengths follow the bits that tell whether they are ordered and sparse.)
    const auto codebook_hole = [&] {
        std::vector<OggPage> copy = pages;
        OggPage &setup = copy[1];
        const std::size_t body = setup.header_size();
        // The comment header comes first on the page: its packet's bytes are the first lacing values up to
        // one below 255.
        std::size_t comment = 0;
        for(auto lacing = setup.lacing();; lacing++) {
            comment += static_cast<std::size_t>(*lacing);
            if(*lacing != std::byte{255}) {
                break;
            }
        }
        const std::size_t books = body + comment;
        EXPECT_EQ(setup.bytes[books], std::byte{5});
        EXPECT_EQ(setup.bytes[books + 8], std::byte{'B'});
        const auto bit = [&](std::size_t at) {
            return (static_cast<unsigned>(setup.bytes[books + at / 8]) >> (at % 8)) & 1;
        };
        constexpr std::size_t flags = 128;
        EXPECT_EQ(bit(flags), 0u) << "the first codebook's lengths are not ordered";
        const std::size_t first_length = bit(flags + 1) != 0 ? flags + 3 : flags + 2;
        setup.bytes[books + first_length / 8] ^= static_cast<std::byte>(1u << (first_length % 8));
        setup.fix_crc();
        return joined(copy);
    };

    // A codebook of one entry: libvorbis's synthesis takes its code only where it is of one bit.
    const Bytes one_bit_code = one_entry_codebook_stream(1);
    EXPECT_TRUE(decode_ogg(one_bit_code).pcm.empty());
    EXPECT_EQ(SoundReader::ogg_vorbis_sample_count(one_bit_code.data(), static_cast<unsigned>(one_bit_code.size())),
              0u);

    // The measuring functions refuse what decoding refuses: with a text of their own where the data
    // holds no stream to read, else with the decoder's.
    constexpr const char *unreadable = "Invalid ogg vorbis input";
    struct Case {
        const char *what;
        Bytes data;
        const char *error, *measuring_error;
    };
    const Case cases[] = {
        {"empty", {}, "Ogg file is invalid (1)", unreadable},
        {"short text", bytes_of(std::string("RIFF\x24\0\0\0WAVEfmt ", 16)), "Ogg file is invalid (1)", unreadable},
        {"many bytes of no page", Bytes(10000, std::byte{0x55}), "Ogg file is invalid (1)", unreadable},
        {"the Ogg version 1", changed(0, [](OggPage &p) { p.bytes[4] = std::byte{1}; }),
         "Failed to read an Ogg page (Ogg file may be invalid)", unreadable},
        {"no whole first packet", unfinished.bytes, "Ogg file is invalid (2)", unreadable},
        {"no Vorbis identification", changed(0, [](OggPage &p) { p.body(1) = std::byte{'x'}; }),
         "Only Vorbis data is supported for now in Ogg files", unreadable},
        {"a bad comment header", changed(1, [](OggPage &p) { p.body(0) = std::byte{0x07}; }),
         "Secondary header is invalid", unreadable},
        {"the first page alone", pages[0].bytes, "Ogg file ended before all headers were read", unreadable},
        {"a codebook whose codes do not fill their tree", codebook_hole(), "Invalid or corrupt Ogg header", unreadable},
        {"a codebook of one entry of two bits", one_entry_codebook_stream(2), "Invalid or corrupt Ogg header",
         unreadable},
        {"a damaged audio page",
         changed(
             2, [](OggPage &p) { p.body(10) ^= std::byte{0xFF}; }, false),
         "Ogg file has missing or corrupt data", "Ogg file has missing or corrupt data"},
        {"links of other formats", sound_file("chained_mixed.ogg"),
         "Chained Ogg streams differ in sample rate or channel count",
         "Chained Ogg streams differ in sample rate or channel count"},
    };
    for(const Case &c : cases) {
        const auto size = static_cast<unsigned>(c.data.size());
        EXPECT_EQ(runtime_error_of([&] { decode_ogg(c.data); }), c.error) << c.what;
        EXPECT_EQ(runtime_error_of([&] { SoundReader::ogg_vorbis_samples_duration(c.data.data(), size); }),
                  c.measuring_error)
            << c.what;
        EXPECT_EQ(runtime_error_of([&] { SoundReader::ogg_vorbis_sample_count(c.data.data(), size); }),
                  c.measuring_error)
            << c.what;
    }
}

TEST(OggVorbisDecoding, DataCutShortOrWithoutSamplesIsDamagedAndMeasuredSo) {
    // noisy.ogg: the identification page, the comments and codebooks, then three pages of audio (30400,
    // 60096 and 88200 frames at their ends); ten_frames.ogg: two pages of headers and one of audio.
    const std::vector<OggPage> noisy = pages_of(sound_file("noisy.ogg"));
    const std::vector<OggPage> ten = pages_of(sound_file("ten_frames.ogg"));
    ASSERT_EQ(noisy.size(), 5u);
    ASSERT_EQ(ten.size(), 3u);
    const auto cut = [](std::vector<OggPage> pages, std::size_t bytes_of_the_last) {
        pages.back().bytes.resize(bytes_of_the_last);
        return joined(pages);
    };
    const auto then = [](Bytes first, const Bytes &second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    std::vector<OggPage> hole = noisy;
    hole.erase(hole.begin() + 3);
    const Bytes whole = joined(noisy);
    const Bytes start_of_a_page(ten[0].bytes.begin(), ten[0].bytes.begin() + 20);

    struct Case {
        const char *what;
        Bytes data;
    };
    const Case cases[] = {
        {"the last page cut in half", cut(noisy, noisy.back().bytes.size() / 2)},
        {"the last page cut inside its header", cut(noisy, 20)},
        {"the only audio page cut in half", cut(ten, ten.back().bytes.size() / 2)},
        {"a page missing inside the stream", joined(hole)},
        {"the headers alone", joined({ten[0], ten[1]})},
        {"a whole stream, then half the first page of another", then(whole, cut({ten[0]}, 29))},
        {"a whole stream, stray bytes, then the start of a page", then(then(whole, bytes_of({0xFF})), start_of_a_page)},
        {"a whole stream, then the headers of another alone", then(whole, joined({ten[0], ten[1]}))},
    };
    for(const Case &c : cases) {
        const auto size = static_cast<unsigned>(c.data.size());
        EXPECT_EQ(runtime_error_of([&] { decode_ogg(c.data); }), "Ogg file has missing or corrupt data") << c.what;
        EXPECT_EQ(runtime_error_of([&] { SoundReader::ogg_vorbis_samples_duration(c.data.data(), size); }),
                  "Ogg file has missing or corrupt data")
            << c.what;
        EXPECT_EQ(runtime_error_of([&] { SoundReader::ogg_vorbis_sample_count(c.data.data(), size); }),
                  "Ogg file has missing or corrupt data")
            << c.what;
    }

    // Bytes after the last stream that begin no page are no cut: the stream decodes whole.
    const Bytes trailing = then(whole, bytes_of(std::string("\0\0 no page here \xFF\xFE", 18)));
    const DecodedSound sound = decode_ogg(trailing);
    EXPECT_EQ(sound.pcm, decode_ogg(whole).pcm);
    EXPECT_EQ(SoundReader::ogg_vorbis_sample_count(trailing.data(), static_cast<unsigned>(trailing.size())), 88200u);
}

TEST(OggVorbisMeasuring, CountsWhatDecodingGivesWhereGranulePositionsCutTheSamples) {
    // The synthesis cuts samples by the granule positions: measuring, which does not run it, must cut them
    // alike. noisy.ogg's audio pages end at 30400, 60096 and 88200 frames; ten_frames.ogg's only one at 10.
    const std::vector<OggPage> noisy = pages_of(sound_file("noisy.ogg"));
    const std::vector<OggPage> ten = pages_of(sound_file("ten_frames.ogg"));
    ASSERT_EQ(noisy.size(), 5u);
    ASSERT_EQ(ten.size(), 3u);
    const auto with = [](std::vector<OggPage> pages, std::size_t page, std::int64_t granule) {
        pages[page] = with_granule(pages[page], static_cast<std::uint64_t>(granule));
        return joined(pages);
    };
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char *what;
        Bytes data;
    };
    const Case cases[] = {
        {"as encoded", joined(noisy)},
        // The first audio page's position says where the stream began: an earlier one cuts its first
        // samples.
        {"the first audio page ending earlier", with(noisy, 2, 30000)},
        {"the first audio page ending later", with(noisy, 2, 31000)},
        {"the first audio page at frame 0", with(noisy, 2, 0)},
        {"the first audio page before frame 0", with(noisy, 2, -5)},
        {"the first audio page without a position", with(noisy, 2, -1)},
        {"the first audio page ending at the largest position", with(noisy, 2, most)},
        {"the first audio page ending at the least position", with(noisy, 2, least)},
        // The last page's position cuts what its last packet gives beyond it, but no more than that packet
        // gave.
        {"the last page ending earlier", with(noisy, 4, 88000)},
        {"the last page ending at frame 0", with(noisy, 4, 0)},
        {"the last page ending later", with(noisy, 4, 90000)},
        {"the last page without a position", with(noisy, 4, -1)},
        {"the last page ending at the least position", with(noisy, 4, least)},
        {"a middle page without a position", with(noisy, 3, -1)},
        {"a middle page at the largest position", with(noisy, 3, most)},
        // A stream of one audio page: its position cuts the end, not the beginning.
        {"the only audio page ending earlier", with(ten, 2, 3)},
        {"the only audio page ending at frame 0", with(ten, 2, 0)},
        {"the only audio page ending later", with(ten, 2, 5000)},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto size = static_cast<unsigned>(c.data.size());
        std::uint32_t decoded = 0;
        try {
            decoded = static_cast<std::uint32_t>(decode_ogg(c.data).pcm.size() / 3);
        }
        catch(const std::runtime_error &error) {
            ADD_FAILURE() << error.what();
        }
        EXPECT_EQ(SoundReader::ogg_vorbis_sample_count(c.data.data(), size), decoded);
        EXPECT_EQ(SoundReader::ogg_vorbis_samples_duration(c.data.data(), size), decoded / 44100.0L);
    }
}

TEST(OggPageChecksum, BothPathsGiveLiboggsChecksumForPagesOfEverySize) {
    std::mt19937 random(0x4F676753);
    std::vector<unsigned char> page;
    std::vector<std::size_t> sizes;
    constexpr std::size_t header = PageHeader::fixed_size;
    for(std::size_t size = header; size < header + 300; size++) {
        sizes.push_back(size); // every tail after the blocks of 16 and of 64 bytes
    }
    for(std::size_t size : {std::size_t{4096}, std::size_t{4097 + 63}, header + 255 + 255 * 255}) {
        sizes.push_back(size);
    }
    for(const std::size_t size : sizes) {
        page.resize(size);
        for(auto &byte : page) {
            byte = static_cast<unsigned char>(random());
        }
        std::vector<unsigned char> reference = page;
        ogg_page header_and_body{reference.data(), header, reference.data() + header, static_cast<long>(size - header)};
        ogg_page_checksum_set(&header_and_body);
        const std::uint32_t expected = Gantrel::OggChecksum::recorded(reference.data());
        on_each_path(
            [&] { EXPECT_EQ(Gantrel::OggChecksum::of_page(page.data(), size), expected) << size << " bytes"; });
    }
}

TEST(OggVorbisMeasuring, RefusesDataWithoutAStreamAndChainsOfOtherFormats) {
    struct Case {
        const char *what;
        Bytes data;
        const char *error;
    };
    const Case cases[] = {
        {"empty", {}, "Invalid ogg vorbis input"},
        {"no Ogg", Bytes(5000, std::byte{0x55}), "Invalid ogg vorbis input"},
        {"links of other formats", sound_file("chained_mixed.ogg"),
         "Chained Ogg streams differ in sample rate or channel count"},
    };
    for(const Case &c : cases) {
        auto size = static_cast<unsigned>(c.data.size());
        EXPECT_EQ(runtime_error_of([&] { SoundReader::ogg_vorbis_samples_duration(c.data.data(), size); }), c.error)
            << c.what;
        EXPECT_EQ(runtime_error_of([&] { SoundReader::ogg_vorbis_sample_count(c.data.data(), size); }), c.error)
            << c.what;
    }
}

} // namespace
