// The Xbox ADPCM decoder over any data and any channel count: it refuses what is not mono or stereo or
// not whole blocks, and otherwise gives the samples of the decoder written out from the format's
// description (tests/support/xbox_adpcm_reference.hpp).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include <vornelt/output/sound_decoding.hpp>

#include "fuzz_check.hpp"
#include "xbox_adpcm_reference.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const unsigned channels =
        provider.ConsumeBool() ? provider.ConsumeIntegralInRange(1U, 2U) : provider.ConsumeIntegral<unsigned>();
    const std::vector<std::byte> blocks = provider.ConsumeRemainingBytes<std::byte>();
    const auto block_bytes = static_cast<unsigned>(blocks.size());

    const bool decodable = (channels == 1 || channels == 2) && block_bytes % 36 == 0;
    try {
        const Gantrel::DecodedSound sound =
            Gantrel::SoundReader::sound_from_xbox_adpcm(blocks.data(), block_bytes, channels, 22050);
        FUZZ_CHECK(decodable, "%u bytes in %u channels are decoded", block_bytes, channels);
        const std::vector<std::int32_t> expected = VorneltTest::XboxAdpcm::decode(blocks, channels);
        FUZZ_CHECK(sound.pcm.size() == 2 * expected.size(), "%zu bytes of samples, the reference has %zu samples",
                   sound.pcm.size(), expected.size());
        for(std::size_t i = 0; i < expected.size(); i++) {
            std::int16_t sample;
            std::memcpy(&sample, sound.pcm.data() + 2 * i, sizeof sample);
            FUZZ_CHECK(sample == expected[i], "sample %zu is %d, the reference gives %d", i, sample,
                       static_cast<int>(expected[i]));
        }
    }
    catch(const std::runtime_error &) {
        FUZZ_CHECK(!decodable, "mono or stereo blocks are decoded");
    }
    return 0;
}
