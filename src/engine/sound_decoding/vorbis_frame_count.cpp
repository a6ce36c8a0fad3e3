/*
 * Counts the frames of each packet by moving the positions that the synthesis would move in its
 * buffer, with no samples involved. The header's inline block() settles a packet that plainly
 * follows the one before; any_block takes the rest: a first packet, a gap in the numbering, or a
 * packet with a granule position. Both paths update the same fields, so a change to one must be
 * matched in the other.
 */
#include "engine/sound_decoding/vorbis_frame_count.hpp"

#include <algorithm>

namespace Gantrel::Vorbis {

namespace {

/// Sums and differences that wrap, as the synthesis state's do in practice.
std::int64_t wrapped_sum(std::int64_t a, std::int64_t b) {
    // Unsigned arithmetic wraps, where signed overflow would be undefined.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}
std::int64_t wrapped_difference(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}
int wrapped_sum(int a, long b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace

FrameCount::FrameCount(long short_size, long long_size)
    : block_sizes_{short_size, long_size}, quarters_{static_cast<int>(short_size / 4), static_cast<int>(long_size / 4)},
      center_of_long_(static_cast<int>(long_size >> 1)), center_(static_cast<int>(long_size / 2)), current_(center_) {}

int FrameCount::any_block(bool long_block, std::int64_t granule_position, std::int64_t packet_number,
                          bool end_of_stream) {
    // The synthesis state's own arithmetic, its types included (a long is 32 bits on the game's
    // platform): crafted granule positions give what they give there.
    const int previous_window = window_;
    window_ = long_block ? 1 : 0;
    // A gap forgets both running positions but not returned_, so the packet still gives its
    // overlap.
    if(sequence_ == -1 || sequence_ + 1 != packet_number) {
        granule_position_ = -1;
        sample_count_ = -1;
    }
    sequence_ = packet_number;

    const int half_long = static_cast<int>(block_sizes_[1] >> 1);
    const int this_center = center_ != 0 ? half_long : 0;
    const int previous_center = center_ != 0 ? 0 : half_long;
    center_ = center_ != 0 ? 0 : half_long;
    // With sizes 256 and 2048, a short block followed by a long one gives 64 + 512 = 576 frames.
    const long overlap = block_sizes_[previous_window] / 4 + block_sizes_[window_] / 4;
    // A first block has nothing to overlap with: both ends start equal, so it gives 0 frames.
    if(returned_ == -1) {
        returned_ = this_center;
        current_ = this_center;
    }
    else {
        returned_ = previous_center;
        current_ = previous_center + static_cast<int>(overlap);
    }

    sample_count_ = sample_count_ == -1 ? 0 : sample_count_ + overlap;
    if(granule_position_ == -1) {
        if(granule_position != -1) {
            granule_position_ = granule_position;
            if(sample_count_ > granule_position_) {
                long extra = static_cast<long>(wrapped_difference(sample_count_, granule_position));
                extra = std::max(extra, 0L);
                // With 1024 samples counted and a position of 1000, 24 are surplus: the stream's
                // last packet drops them from its end, an earlier one from its start.
                if(end_of_stream) {
                    extra = std::min(extra, static_cast<long>(current_ - returned_));
                    current_ -= static_cast<int>(extra);
                }
                else {
                    returned_ = std::min(wrapped_sum(returned_, extra), current_);
                }
            }
        }
    }
    else {
        granule_position_ = wrapped_sum(granule_position_, std::int64_t{overlap});
        if(granule_position != -1 && granule_position_ != granule_position) {
            // Only the last packet is cut: a tracked 5000 against a stated 4900 turns 576 frames
            // into 476. Elsewhere the stated position just replaces the tracked one.
            if(granule_position_ > granule_position && end_of_stream) {
                long extra = static_cast<long>(wrapped_difference(granule_position_, granule_position));
                extra = std::max(std::min(extra, static_cast<long>(current_ - returned_)), 0L);
                current_ -= static_cast<int>(extra);
            }
            granule_position_ = granule_position;
        }
    }

    // All that the block gave is taken.
    const int frames = returned_ > -1 && returned_ < current_ ? current_ - returned_ : 0;
    returned_ += frames;
    return frames;
}

} // namespace Gantrel::Vorbis
