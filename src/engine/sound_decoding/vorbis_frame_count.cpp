#include "engine/sound_decoding/vorbis_frame_count.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include <ogg/ogg.h>

namespace Gantrel::Vorbis {

namespace {

/// Sums and differences that wrap, as the synthesis state's do in practice.
std::int64_t wrapped_sum(std::int64_t a, std::int64_t b) {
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
    : block_sizes_{short_size, long_size}, center_(static_cast<int>(long_size / 2)), current_(center_) {}

int FrameCount::block(bool long_block, std::int64_t granule_position, std::int64_t packet_number, bool end_of_stream) {
    // The synthesis state's own arithmetic, its types included (a long is 32 bits on the game's
    // platform): crafted granule positions give what they give there.
    const int previous_window = window_;
    window_ = long_block ? 1 : 0;
    if(sequence_ == -1 || sequence_ + 1 != packet_number) {
        granule_position_ = -1;
        sample_count_ = -1;
    }
    sequence_ = packet_number;

    const int half_long = static_cast<int>(block_sizes_[1] >> 1);
    const int this_center = center_ != 0 ? half_long : 0;
    const int previous_center = center_ != 0 ? 0 : half_long;
    center_ = center_ != 0 ? 0 : half_long;
    const long overlap = block_sizes_[previous_window] / 4 + block_sizes_[window_] / 4;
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

namespace {

/// libvorbis's own integer test for map type 1: the greatest count of values whose power of the
/// dimension fits the entries, from a floating-point guess.
long map_type_1_values(long entries, long dimensions) {
    if(entries < 1) {
        return 0;
    }
    long values =
        static_cast<long>(std::floor(std::pow(static_cast<float>(entries), 1.F / static_cast<float>(dimensions))));
    values = std::max(values, 1L);
    for(;;) {
        long product = 1;
        long next_product = 1;
        long i = 0;
        for(; i < dimensions; i++) {
            if(entries / values < product) {
                break;
            }
            product *= values;
            next_product = LONG_MAX / (values + 1) < next_product ? LONG_MAX : next_product * (values + 1);
        }
        if(i >= dimensions && product <= entries && next_product > entries) {
            return values;
        }
        values += i < dimensions || product > entries ? -1 : 1;
    }
}

/// Whether the code lengths (0 for an unused entry) fill a code tree exactly, as libvorbis assigns the
/// codewords: the lowest free one to each entry in turn. A code of one entry, of one bit, is allowed.
bool whole_code_tree(const unsigned char *lengths, long entries) {
    std::uint32_t marker[33] = {};
    long used = 0;
    for(long i = 0; i < entries; i++) {
        const int length = lengths[i];
        if(length == 0) {
            continue;
        }
        std::uint32_t entry = marker[length];
        if(length < 32 && (entry >> length) != 0) {
            return false; // overpopulated
        }
        used++;
        for(int j = length; j > 0; j--) {
            if((marker[j] & 1) != 0) {
                if(j == 1) {
                    marker[1]++;
                }
                else {
                    marker[j] = marker[j - 1] << 1;
                }
                break;
            }
            marker[j]++;
        }
        for(int j = length + 1; j < 33; j++) {
            if((marker[j] >> 1) != entry) {
                break;
            }
            entry = marker[j];
            marker[j] = marker[j - 1] << 1;
        }
    }
    if(used == 0 || (used == 1 && marker[2] == 2)) {
        return true;
    }
    for(int i = 1; i < 33; i++) {
        if((marker[i] & (0xFFFFFFFFU >> (32 - i))) != 0) {
            return false; // underpopulated
        }
    }
    return true;
}

int bits_for(long value) {
    int bits = 0;
    for(; value > 0; value >>= 1) {
        bits++;
    }
    return bits;
}

/// The bits of a packet, read as libvorbis reads them (-1 past the end).
class PacketBits {
public:
    PacketBits(const unsigned char *packet, long size) {
        oggpack_readinit(&buffer_, const_cast<unsigned char *>(packet), size);
    }
    long read(int bits) { return bits == 0 ? 0 : oggpack_read(&buffer_, bits); }
    void skip(long bits) {
        for(; bits > 0; bits -= 32) {
            read(static_cast<int>(std::min(bits, 32L)));
        }
    }

private:
    oggpack_buffer buffer_;
};

} // namespace

bool codebooks_decodable(const unsigned char *packet, long size) {
    constexpr int header_bits = 7 * 8; // the packet type and "vorbis"
    PacketBits bits(packet, size);
    bits.skip(header_bits);
    const long books = bits.read(8) + 1;
    for(long book = 0; book < books; book++) {
        // libvorbis took the header, so each field is there as it read it (what could not be read leaves
        // nothing to refuse).
        if(bits.read(24) != 0x564342) {
            return true;
        }
        const long dimensions = bits.read(16);
        const long entries = bits.read(24);
        if(entries < 0 || dimensions < 0) {
            return true;
        }
        std::vector<unsigned char> lengths(static_cast<std::size_t>(entries), 0);
        if(bits.read(1) == 0) {
            const bool sparse = bits.read(1) == 1;
            for(auto &length : lengths) {
                if(!sparse || bits.read(1) == 1) {
                    length = static_cast<unsigned char>(bits.read(5) + 1);
                }
            }
        }
        else {
            long length = bits.read(5) + 1;
            for(long i = 0; i < entries && length <= 32;) {
                const long count = bits.read(bits_for(entries - i));
                if(count < 0 || count > entries - i) {
                    return true;
                }
                std::fill_n(lengths.begin() + i, count, static_cast<unsigned char>(length));
                i += count;
                length++;
            }
        }
        const long map_type = bits.read(4);
        if(map_type == 1 || map_type == 2) {
            bits.skip(32 + 32);
            const long quantum_bits = bits.read(4) + 1;
            bits.skip(1);
            const long values =
                map_type == 1 ? (dimensions == 0 ? 0 : map_type_1_values(entries, dimensions)) : entries * dimensions;
            bits.skip(values * quantum_bits);
        }
        if(!whole_code_tree(lengths.data(), entries)) {
            return false;
        }
    }
    return true;
}

} // namespace Gantrel::Vorbis
