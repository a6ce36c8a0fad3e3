// Decoding of the game's sound data, held in memory, to interleaved little-endian PCM: 16-bit
// big-endian PCM, Xbox ADPCM and Ogg Vorbis; and the length of Ogg Vorbis data without decoding it.
//
// Everything here works on the caller's bytes, keeps no state and may run on any thread. Sound data
// comes from map files: every size is checked against the data it describes, and bad data gives a
// std::runtime_error with a short text, never a partial result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../api.hpp"

namespace Gantrel {

/// Decoded sound: the PCM bytes and their format, with the format of the data they came from.
struct DecodedSound {
    std::uint32_t sample_rate = 0;
    std::uint16_t channel_count = 0;
    std::uint32_t bits_per_sample = 0;
    std::uint32_t input_sample_rate = 0;
    std::uint32_t input_channel_count = 0;
    /// 16 for PCM and ADPCM, 32 for the floating-point output of the Vorbis decoder.
    std::uint32_t input_bits_per_sample = 0;
    /// Samples of `bits_per_sample`, little-endian two's complement, channels interleaved (left first).
    std::vector<std::byte> pcm;
    /// Left empty and 0 by every decoder.
    std::string text;
    std::uint32_t value = 0;
};

class VORNELT_API SoundReader {
public:
    /// The same samples with the two bytes of each swapped. Throws "Data length is not divisible by 2 x
    /// channel_count", and "Channel count is 0" for no channels.
    static DecodedSound sound_from_16_bit_pcm_big_endian(const std::byte *data, unsigned size, unsigned channel_count,
                                                         unsigned sample_rate);

    /// 16-bit PCM from 36-byte blocks of 64 samples per channel (stereo blocks come in pairs, a trailing
    /// half pair is ignored). Throws "Only mono or stereo streams are supported" and "Data length is not
    /// divisible by Xbox ADPCM block size".
    static DecodedSound sound_from_xbox_adpcm(const std::byte *data, unsigned size, unsigned channel_count,
                                              unsigned sample_rate);

    /// The same into `sound`, which afterwards equals what the function above returns, reusing the
    /// storage of its PCM bytes: sounds decoded one after another into one record take new memory only
    /// when one is larger than those before (the first touch of fresh memory can cost as much as the
    /// decoding). `data` must not lie in that storage. Data that it refuses leaves `sound` unchanged.
    static void sound_from_xbox_adpcm(const std::byte *data, unsigned size, unsigned channel_count,
                                      unsigned sample_rate, DecodedSound &sound);

    /// 24-bit PCM of every logical stream of the data in order. Bytes that belong to no page before or
    /// between the streams are skipped; a stream that lacks its last page ends where the next one
    /// begins, or with the data. Throws, for data that is not Ogg Vorbis: "Ogg file is invalid (1)" (no
    /// Ogg page at all), "Failed to read an Ogg page (Ogg file may be invalid)", "Ogg file is invalid
    /// (2)", "Only Vorbis data is supported for now in Ogg files", "Secondary header is invalid", "Ogg
    /// file ended before all headers were read", "Invalid or corrupt Ogg header", "Ogg file has missing
    /// or corrupt data" (a hole or a damaged page inside a stream, data that ends inside a page, or a
    /// stream that gives no samples), "Chained Ogg streams differ in sample rate or channel count", and
    /// "Ogg file decodes to more samples than memory can hold".
    static DecodedSound sound_from_ogg(const std::byte *data, unsigned size);

    /// Samples over all channels (channels × frames, in 32-bit arithmetic): as many as sound_from_ogg
    /// gives, counted without decoding them. Throws as the duration does.
    static std::uint32_t ogg_vorbis_sample_count(const std::byte *data, unsigned size);

    /// Playing time in seconds: frames ÷ sample rate, of what sound_from_ogg gives, counted without
    /// decoding it. Throws wherever sound_from_ogg does but for the lack of memory (none is needed for
    /// the samples): "Invalid ogg vorbis input" for data that holds no Ogg Vorbis stream to read (where
    /// the decoder throws one of its texts up to "Invalid or corrupt Ogg header"), else the decoder's
    /// text ("Ogg file has missing or corrupt data", the chain text).
    static long double ogg_vorbis_samples_duration(const std::byte *data, unsigned size);

    /// A memory data source for vorbisfile's ov_open_callbacks, with the callbacks that read it, for
    /// callers that use vorbisfile themselves.
    struct VORNELT_API OggVorbisContainer {
        const std::byte *data = nullptr;
        std::uint32_t size = 0;
        std::uint32_t position = 0;

        /// Copies whole items from the position while one still fits; returns how many were copied.
        static std::size_t ov_read(void *destination, std::size_t item_size, std::size_t item_count,
                                   void *container) noexcept;
        /// fseek over the block: 0, or −1 (position unchanged) for a target outside it or an unknown
        /// whence. Called by vorbisfile's C code, so it never throws.
        static int ov_seek(void *container, std::int64_t offset, int whence) noexcept;
        static long ov_tell(void *container) noexcept;
    };
};

class VORNELT_API SoundEncoder {
public:
    /// Writes the lowest bits ÷ 8 bytes of the sample, little-endian. Throws std::invalid_argument for
    /// bits other than 8, 16 or 24.
    static void write_sample(int sample, std::byte *out, unsigned bits);

    /// Samples from −1 to 1 as integers of `bits` bits: a negative sample times 2^(bits − 1), any other
    /// times 2^(bits − 1) − 1, truncated toward zero; out-of-range values are clamped, NaN becomes 0.
    /// Throws std::invalid_argument for bits other than 8, 16 or 24.
    static std::vector<std::byte> convert_float_to_int(const std::vector<float> &samples, unsigned bits);
};

} // namespace Gantrel
