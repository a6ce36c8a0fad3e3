// What libvorbis's synthesis gives of a Vorbis stream, known without setting it up: the sample frames of
// its audio packets, from their block sizes alone, and whether it takes the stream's codebooks.
#pragma once

#include <cstdint>

namespace Gantrel::Vorbis {

/// The sample frames that the synthesis state returns for each audio packet that it takes, counted as
/// it counts them: each block but the first gives a quarter of its own size and of its predecessor's,
/// a stream's first granule position cuts its first samples (or, on its last page, its last ones), and a
/// last packet's granule position cuts what it gave beyond it; packets out of sequence lose the count.
class FrameCount {
public:
    FrameCount(long short_size, long long_size);

    long short_size() const { return block_sizes_[0]; }
    long long_size() const { return block_sizes_[1]; }

    /// The frames that a packet taken by the synthesis gives: whether its block is long, its granule
    /// position (-1 for none), its number in the stream and whether it ends the stream.
    int block(bool long_block, std::int64_t granule_position, std::int64_t packet_number, bool end_of_stream);

private:
    long block_sizes_[2];
    int window_ = 0;
    int center_;
    int returned_ = -1;
    int current_;
    std::int64_t sequence_ = -1;
    std::int64_t granule_position_ = -1;
    std::int64_t sample_count_ = -1;
};

/// Whether every codebook of the setup header (the stream's third header packet, one that libvorbis took)
/// describes a whole code tree, neither over- nor underpopulated, as setting up the synthesis requires.
bool codebooks_decodable(const unsigned char *packet, long size);

} // namespace Gantrel::Vorbis
