#include "engine/sound_decoding/vorbis_frame_count.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>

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

/// The code lengths of a codebook's entries, summed as the share of the code tree that each takes
/// (2^-length, in units of 2^-32). libvorbis gives each used entry in turn the lowest codeword still
/// free; that fills the tree exactly, neither running out of codewords nor leaving any free, just where
/// the shares sum to the whole tree. A code of one entry of one bit is allowed too.
class CodeTree {
public:
    void add(long length) {
        if(length > 0) {
            used_++;
            one_bit_ = length == 1;
            shares_ += std::uint64_t{1} << (32 - length);
        }
    }

    bool whole() const { return used_ == 0 || (used_ == 1 && one_bit_) || shares_ == std::uint64_t{1} << 32; }

private:
    long used_ = 0;
    bool one_bit_ = false;
    std::uint64_t shares_ = 0;
};

int bits_for(long value) {
    int bits = 0;
    for(; value > 0; value >>= 1) {
        bits++;
    }
    return bits;
}

/// The bits of a packet, least significant first, as libvorbis reads them: -1 for a field that runs past
/// the end, and from then on for every one.
class PacketBits {
public:
    PacketBits(const unsigned char *packet, long size)
        : packet_(packet), size_bits_(static_cast<std::uint64_t>(std::max(size, 0L)) * 8) {}

    /// A field of up to 32 bits.
    long read(int bits) {
        if(bits > 24) {
            const long low = read(16);
            const long high = read(bits - 16);
            return low < 0 || high < 0 ? -1 : static_cast<long>(static_cast<unsigned long>(high) << 16 | low);
        }
        if(bits == 0) {
            return 0;
        }
        if(bit_ + static_cast<unsigned>(bits) > size_bits_) {
            bit_ = size_bits_ + 1;
            return -1;
        }
        // Four bytes from the field's first on (fewer at the end) hold it whole.
        const auto first = static_cast<std::size_t>(bit_ / 8);
        const std::size_t size = static_cast<std::size_t>(size_bits_ / 8);
        std::uint32_t window = 0;
        if(first + 4 <= size) {
            std::memcpy(&window, packet_ + first, 4); // little-endian, as is the machine
        }
        else {
            for(std::size_t byte = first; byte < size; byte++) {
                window |= std::uint32_t{packet_[byte]} << (8 * (byte - first));
            }
        }
        const std::uint32_t value = (window >> (bit_ % 8)) & ((std::uint32_t{1} << bits) - 1);
        bit_ += static_cast<unsigned>(bits);
        return static_cast<long>(value);
    }

    void skip(std::uint64_t bits) { bit_ = std::min(bit_ + bits, size_bits_ + 1); }

    /// The next 32 bits, when the packet holds them all (for reading many small fields at once).
    bool peek_32(std::uint32_t &bits) const {
        const auto first = static_cast<std::size_t>(bit_ / 8);
        if(bit_ + 32 > size_bits_ || first + 8 > size_bits_ / 8) {
            return false;
        }
        std::uint64_t window = 0;
        std::memcpy(&window, packet_ + first, 8); // little-endian, as is the machine
        bits = static_cast<std::uint32_t>(window >> (bit_ % 8));
        return true;
    }

private:
    const unsigned char *packet_;
    std::uint64_t size_bits_;
    std::uint64_t bit_ = 0;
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
        CodeTree tree;
        if(bits.read(1) == 0) {
            const bool sparse = bits.read(1) == 1;
            for(long i = 0; i < entries;) {
                // Whole runs of unused entries (a flag of 0 each) at once, and lengths straight from the
                // window where it holds them.
                std::uint32_t window = 0;
                if(bits.peek_32(window)) {
                    if(sparse && (window & 1) == 0) {
                        const long unused = std::min(window == 0 ? 32L : static_cast<long>(std::countr_zero(window)),
                                                     entries - i);
                        bits.skip(static_cast<std::uint64_t>(unused));
                        i += unused;
                        continue;
                    }
                    const int flag = sparse ? 1 : 0;
                    tree.add(static_cast<long>((window >> flag) & 31) + 1);
                    bits.skip(static_cast<std::uint64_t>(flag + 5));
                    i++;
                    continue;
                }
                if(!sparse || bits.read(1) == 1) {
                    tree.add(bits.read(5) + 1);
                }
                i++;
            }
        }
        else {
            long length = bits.read(5) + 1;
            for(long i = 0; i < entries && length <= 32;) {
                const long count = bits.read(bits_for(entries - i));
                if(count < 0 || count > entries - i) {
                    return true;
                }
                for(long j = 0; j < count; j++) {
                    tree.add(length);
                }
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
        if(!tree.whole()) {
            return false;
        }
    }
    return true;
}

} // namespace Gantrel::Vorbis
