// The size of decoded Xbox ADPCM, worked out from the data's size alone.
#pragma once

#include <cstddef>

namespace Gantrel {

/// The number of PCM bytes that SoundReader::sound_from_xbox_adpcm gives for `size` bytes of data in
/// `channel_count` channels, with its errors: "Only mono or stereo streams are supported" and "Data
/// length is not divisible by Xbox ADPCM block size".
std::size_t xbox_adpcm_pcm_size(unsigned size, unsigned channel_count);

} // namespace Gantrel
