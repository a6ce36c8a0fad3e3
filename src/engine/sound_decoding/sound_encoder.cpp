/*
 * Turns samples into little-endian PCM bytes, a single integer or a whole float vector, and throws
 * on an unsupported depth before anything is written.
 */
#include <stdexcept>

#include <vornelt/output/sound_decoding.hpp>

#include "engine/sound_decoding/pcm_samples.hpp"

namespace Gantrel {

namespace {

void check_depth(unsigned bits) {
    if(!Pcm::is_supported_depth(bits)) {
        throw std::invalid_argument("Only 8, 16 and 24 bits per sample are supported");
    }
}

} // namespace

void SoundEncoder::write_sample(int sample, std::byte *out, unsigned bits) {
    check_depth(bits);
    // Higher bits are dropped, not clamped: 40000 at 16 bits is stored as 40 9C, which reads back
    // as −25536.
    Pcm::store_little_endian(sample, out, bits / 8);
}

std::vector<std::byte> SoundEncoder::convert_float_to_int(const std::vector<float> &samples, unsigned bits) {
    check_depth(bits);
    unsigned bytes = bits / 8;
    // At 16 bits this is 32768, so 1.0 becomes 32767 and −1.0 becomes −32768.
    auto half = static_cast<std::int32_t>(1) << (bits - 1);
    std::vector<std::byte> result(samples.size() * bytes);
    std::byte *out = result.data();
    for(float sample : samples) {
        Pcm::store_little_endian(Pcm::float_to_int(sample, half), out, bytes);
        out += bytes;
    }
    return result;
}

} // namespace Gantrel
