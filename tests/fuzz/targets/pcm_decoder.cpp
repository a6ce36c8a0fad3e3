// The 16-bit big-endian PCM decoder over any data and any channel count: it refuses exactly the data
// that does not divide into whole frames, and otherwise gives every sample with its two bytes swapped.
#include <fuzzer/FuzzedDataProvider.h>

#include <stdexcept>
#include <vector>

#include <vornelt/output/sound_decoding.hpp>

#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const unsigned channels =
        provider.ConsumeBool() ? provider.ConsumeIntegralInRange(0U, 8U) : provider.ConsumeIntegral<unsigned>();
    const unsigned rate = provider.ConsumeIntegral<unsigned>();
    const std::vector<std::byte> samples = provider.ConsumeRemainingBytes<std::byte>();
    const auto sample_bytes = static_cast<unsigned>(samples.size());

    const bool whole_frames = channels != 0 && sample_bytes % (2ULL * channels) == 0;
    try {
        const Gantrel::DecodedSound sound =
            Gantrel::SoundReader::sound_from_16_bit_pcm_big_endian(samples.data(), sample_bytes, channels, rate);
        FUZZ_CHECK(whole_frames, "data of %u bytes in %u channels is decoded", sample_bytes, channels);
        FUZZ_CHECK(sound.pcm.size() == samples.size() && sound.channel_count == static_cast<std::uint16_t>(channels) &&
                       sound.sample_rate == rate && sound.bits_per_sample == 16,
                   "the format is the data's");
        for(std::size_t i = 0; i + 1 < samples.size(); i += 2) {
            FUZZ_CHECK(sound.pcm[i] == samples[i + 1] && sound.pcm[i + 1] == samples[i], "sample %zu is swapped",
                       i / 2);
        }
    }
    catch(const std::runtime_error &) {
        FUZZ_CHECK(!whole_frames, "data of whole frames is decoded");
    }
    return 0;
}
