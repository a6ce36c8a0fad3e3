// The size of decoded 16-bit PCM and Xbox ADPCM, worked out from the data's size alone: what measures
// a sound needs none of its samples.
#pragma once

#include <cstddef>

namespace Gantrel {

/// The number of PCM bytes that SoundReader::sound_from_16_bit_pcm_big_endian gives for `size` bytes of
/// data in `channel_count` channels (as many as the data holds), with its errors: "Channel count is 0"
/// and "Data length is not divisible by 2 x channel_count".
std::size_t pcm_16_bit_big_endian_pcm_size(unsigned size, unsigned channel_count);

/// The number of PCM bytes that SoundReader::sound_from_xbox_adpcm gives for `size` bytes of data in
/// `channel_count` channels, with its errors: "Only mono or stereo streams are supported" and "Data
/// length is not divisible by Xbox ADPCM block size".
std::size_t xbox_adpcm_pcm_size(unsigned size, unsigned channel_count);

} // namespace Gantrel
