// The sample frames that libvorbis's synthesis gives of a Vorbis stream's audio packets, known from their
// block sizes alone, without setting it up.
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

    /// The frames that a packet taken by the synthesis gives: whether its block is long, its granule
    /// position (-1 for none), its number in the stream and whether it ends the stream.
    int block(bool long_block, std::int64_t granule_position, std::int64_t packet_number, bool end_of_stream) {
        // Most packets follow the one before and have no granule position: they give the overlap of their
        // block with the one before, where nothing can cut it.
        if(granule_position == -1 && returned_ != -1 && sequence_ != -1 && sequence_ + 1 == packet_number) {
            const int overlap = quarters_[window_] + quarters_[long_block ? 1 : 0];
            window_ = long_block ? 1 : 0;
            sequence_ = packet_number;
            const int previous_center = center_ != 0 ? 0 : center_of_long_;
            center_ = center_ != 0 ? 0 : center_of_long_;
            sample_count_ += overlap;
            if(granule_position_ != -1) {
                granule_position_ = static_cast<std::int64_t>(static_cast<std::uint64_t>(granule_position_) +
                                                              static_cast<std::uint64_t>(overlap));
            }
            current_ = previous_center + overlap;
            returned_ = current_;
            return overlap;
        }
        return any_block(long_block, granule_position, packet_number, end_of_stream);
    }

private:
    int any_block(bool long_block, std::int64_t granule_position, std::int64_t packet_number, bool end_of_stream);

    long block_sizes_[2];
    /// A quarter of each block size, and half the long one.
    int quarters_[2];
    int center_of_long_;
    int window_ = 0;
    int center_;
    int returned_ = -1;
    int current_;
    std::int64_t sequence_ = -1;
    std::int64_t granule_position_ = -1;
    std::int64_t sample_count_ = -1;
};

} // namespace Gantrel::Vorbis
