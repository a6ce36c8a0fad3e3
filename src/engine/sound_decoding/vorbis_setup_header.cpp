#include "engine/sound_decoding/vorbis_setup_header.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Gantrel::Vorbis {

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
            add_field(static_cast<std::uint32_t>(length - 1));
        }
    }

    /// `count` entries of one length.
    void add(long length, long count) {
        if(length > 0 && count > 0) {
            used_ += count;
            one_bit_ = length == 1;
            shares_ += static_cast<std::uint64_t>(count) << (32 - length);
        }
    }

    /// An entry whose 5-bit length field (the length less one) is `field`.
    void add_field(std::uint32_t field) {
        used_++;
        one_bit_ = field == 0;
        shares_ += share_of_field[field];
    }

    bool whole() const { return used_ == 0 || (used_ == 1 && one_bit_) || shares_ == std::uint64_t{1} << 32; }

private:
    static constexpr std::array<std::uint64_t, 32> share_of_field = [] {
        std::array<std::uint64_t, 32> shares{};
        for(std::size_t field = 0; field < shares.size(); field++) {
            shares[field] = std::uint64_t{1} << (31 - field);
        }
        return shares;
    }();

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

/// The bits of a packet, least significant first, as libvorbis reads them. A field that runs past the end
/// ends the reading: libvorbis reads every field after it as -1, the last one too, which must be 1, so
/// that it refuses the packet whatever came between.
class PacketBits {
public:
    /// Thrown for the end of the reading: a packet that libvorbis refuses.
    struct Refused {};

    PacketBits(const unsigned char *packet, long size)
        : packet_(packet), size_(static_cast<std::size_t>(std::max(size, 0L))), size_bits_(std::uint64_t{size_} * 8) {}

    /// A field of up to 24 bits.
    long read(int bits) {
        if(bits == 0) {
            return 0;
        }
        if(bit_ + static_cast<unsigned>(bits) > size_bits_) {
            throw Refused{};
        }
        // Four bytes from the field's first on (fewer at the end) hold it whole.
        const auto first = static_cast<std::size_t>(bit_ / 8);
        std::uint32_t window = 0;
        if(first + 4 <= size_) {
            std::memcpy(&window, packet_ + first, 4); // little-endian, as is the machine
        }
        else {
            for(std::size_t byte = first; byte < size_; byte++) {
                window |= std::uint32_t{packet_[byte]} << (8 * (byte - first));
            }
        }
        const std::uint32_t value = (window >> (bit_ % 8)) & ((std::uint32_t{1} << bits) - 1);
        bit_ += static_cast<unsigned>(bits);
        return static_cast<long>(value);
    }

    /// Skips fields that libvorbis reads without looking at them.
    void skip(std::uint64_t bits) {
        if(bits > size_bits_ - bit_) {
            throw Refused{};
        }
        bit_ += bits;
    }

    /// The next 32 bits, when the packet holds them all (for reading many small fields at once).
    bool peek_32(std::uint32_t &bits) const {
        const auto first = static_cast<std::size_t>(bit_ / 8);
        if(bit_ + 32 > size_bits_ || first + 8 > size_) {
            return false;
        }
        std::uint64_t window = 0;
        std::memcpy(&window, packet_ + first, 8); // little-endian, as is the machine
        bits = static_cast<std::uint32_t>(window >> (bit_ % 8));
        return true;
    }

private:
    const unsigned char *packet_;
    std::size_t size_;
    std::uint64_t size_bits_;
    std::uint64_t bit_ = 0;
};

void require(bool condition) {
    if(!condition) {
        throw PacketBits::Refused{};
    }
}

/// What the rest of the header asks of a codebook.
struct Codebook {
    long dimensions;
    long entries;
    long map_type;
};

/// The lengths of a codebook's entries, as vorbis_staticbook_unpack reads them, added to its code tree.
void read_lengths(PacketBits &bits, long entries, CodeTree &tree) {
    if(bits.read(1) == 0) {
        // (libvorbis first checks that the packet has at least a bit or five for each entry left; where it
        // has not, the fields after the lengths run past the packet's end all the same.)
        const bool sparse = bits.read(1) == 1;
        long i = 0;
        // The fields that lie whole in 32 bits of the packet are read from them at once: in a dense book
        // six lengths; in a sparse one a flag for each entry, followed by its length where set, and a run
        // of unused entries at a time. The packet's last bits are read a field at a time.
        std::uint32_t window = 0;
        if(!sparse) {
            for(; entries - i >= 6 && bits.peek_32(window); i += 6) {
                for(int field = 0; field < 6; field++, window >>= 5) {
                    tree.add_field(window & 31);
                }
                bits.skip(30);
            }
        }
        else {
            while(i < entries && bits.peek_32(window)) {
                unsigned taken = 0;
                while(i < entries && taken <= 32 - 6) {
                    if((window & 1) != 0) {
                        tree.add_field((window >> 1) & 31);
                        window >>= 6;
                        taken += 6;
                        i++;
                        continue;
                    }
                    // The window's bits above 32 - taken are the zeros that the shifts brought in.
                    const unsigned rest = 32 - taken;
                    const long unused =
                        std::min(static_cast<long>(std::min(static_cast<unsigned>(std::countr_zero(window)), rest)),
                                 entries - i);
                    window = unused < 32 ? window >> unused : 0;
                    taken += static_cast<unsigned>(unused);
                    i += unused;
                }
                bits.skip(taken);
            }
        }
        for(; i < entries; i++) {
            if(!sparse || bits.read(1) == 1) {
                tree.add(bits.read(5) + 1);
            }
        }
        return;
    }
    // Ordered: runs of entries of one length after another, each length one more than the last, no run
    // longer than the codewords of its length.
    long length = bits.read(5) + 1;
    for(long i = 0; i < entries;) {
        const long count = bits.read(bits_for(entries - i));
        require(length <= 32 && count <= entries - i && (count == 0 || (count - 1) >> (length - 1) <= 1));
        tree.add(length, count);
        i += count;
        length++;
    }
}

/// A codebook, as vorbis_staticbook_unpack reads it.
Codebook read_codebook(PacketBits &bits, bool &decodable) {
    require(bits.read(24) == 0x564342);
    Codebook book{};
    book.dimensions = bits.read(16);
    book.entries = bits.read(24);
    require(bits_for(book.dimensions) + bits_for(book.entries) <= 24);
    CodeTree tree;
    read_lengths(bits, book.entries, tree);
    decodable = decodable && tree.whole();

    book.map_type = bits.read(4);
    require(book.map_type <= 2);
    if(book.map_type != 0) {
        bits.skip(32 + 32); // the least value and the step
        const long quantum_bits = bits.read(4) + 1;
        bits.read(1); // whether the values add up
        const long values = book.map_type == 2     ? book.entries * book.dimensions
                            : book.dimensions == 0 ? 0
                                                   : map_type_1_values(book.entries, book.dimensions);
        // (Here too, where the packet's bytes left cannot hold the values, the fields after them run past
        // its end.)
        bits.skip(static_cast<std::uint64_t>(values) * static_cast<std::uint64_t>(quantum_bits));
    }
    return book;
}

/// A book number of the header.
long read_book(PacketBits &bits, const std::vector<Codebook> &books) {
    const long book = bits.read(8);
    require(book < static_cast<long>(books.size()));
    return book;
}

/// A floor of type 0 (line spectral pairs), as floor0_unpack reads it.
void read_floor_0(PacketBits &bits, const std::vector<Codebook> &books) {
    const long order = bits.read(8);
    const long rate = bits.read(16);
    const long bark_map = bits.read(16);
    bits.read(6); // amplitude bits
    bits.read(8); // amplitude offset
    const long book_count = bits.read(4) + 1;
    require(order >= 1 && rate >= 1 && bark_map >= 1);
    for(long i = 0; i < book_count; i++) {
        const Codebook &book = books[static_cast<std::size_t>(read_book(bits, books))];
        require(book.map_type != 0 && book.dimensions >= 1);
    }
}

/// A floor of type 1 (a piecewise linear curve), as floor1_unpack reads it.
void read_floor_1(PacketBits &bits, const std::vector<Codebook> &books) {
    constexpr long most_posts = 63;
    const long partitions = bits.read(5);
    long partition_classes[31];
    long class_count = 0;
    for(long i = 0; i < partitions; i++) {
        partition_classes[i] = bits.read(4);
        class_count = std::max(class_count, partition_classes[i] + 1);
    }
    long class_dimensions[16];
    for(long i = 0; i < class_count; i++) {
        class_dimensions[i] = bits.read(3) + 1;
        const long subclass_bits = bits.read(2);
        if(subclass_bits != 0) {
            read_book(bits, books);
        }
        for(long k = 0; k < 1L << subclass_bits; k++) {
            require(bits.read(8) - 1 < static_cast<long>(books.size())); // -1: none
        }
    }
    bits.read(2); // the multiplier
    const int range_bits = static_cast<int>(bits.read(4));
    // The posts of each partition, which with the two ends must all differ.
    std::array<long, most_posts + 2> posts{0, 1L << range_bits};
    long count = 0;
    for(long i = 0; i < partitions; i++) {
        const long first = count;
        count += class_dimensions[partition_classes[i]];
        require(count <= most_posts);
        for(long k = first; k < count; k++) {
            posts[static_cast<std::size_t>(k + 2)] = bits.read(range_bits);
        }
    }
    const auto end = posts.begin() + count + 2;
    std::sort(posts.begin(), end);
    require(std::adjacent_find(posts.begin(), end) == end);
}

/// A residue of any type, as res0_unpack reads it.
void read_residue(PacketBits &bits, const std::vector<Codebook> &books) {
    bits.skip(24 + 24); // the first and the last coefficient
    bits.read(24);      // the partition size
    const long partitions = bits.read(6) + 1;
    const long group_book = bits.read(8);
    long stage_books = 0;
    for(long i = 0; i < partitions; i++) {
        long cascade = bits.read(3);
        if(bits.read(1) != 0) {
            cascade |= bits.read(5) << 3;
        }
        stage_books += std::popcount(static_cast<unsigned long>(cascade));
    }
    for(long i = 0; i < stage_books; i++) {
        const Codebook &book = books[static_cast<std::size_t>(read_book(bits, books))];
        require(book.map_type != 0);
    }
    // The partition book can tell apart as many partition values as its dimensions make.
    require(group_book < static_cast<long>(books.size()));
    const Codebook &book = books[static_cast<std::size_t>(group_book)];
    require(book.dimensions >= 1);
    long values = 1;
    for(long dimension = 0; dimension < book.dimensions; dimension++) {
        values *= partitions;
        require(values <= book.entries);
    }
}

/// A mapping (of type 0), as mapping0_unpack reads it.
void read_mapping(PacketBits &bits, int channels, long floors, long residues) {
    const long submaps = bits.read(1) != 0 ? bits.read(4) + 1 : 1;
    if(bits.read(1) != 0) {
        const long steps = bits.read(8) + 1;
        const int channel_bits = bits_for(channels - 1);
        for(long i = 0; i < steps; i++) {
            const long magnitude = bits.read(channel_bits);
            const long angle = bits.read(channel_bits);
            require(magnitude != angle && magnitude < channels && angle < channels);
        }
    }
    require(bits.read(2) == 0);
    if(submaps > 1) {
        for(int i = 0; i < channels; i++) {
            require(bits.read(4) < submaps);
        }
    }
    for(long i = 0; i < submaps; i++) {
        bits.read(8); // the time submap, unused
        require(bits.read(8) < floors);
        require(bits.read(8) < residues);
    }
}

/// A count of what follows, stored less one: of 1 to 64 backends or modes, of 1 to 256 codebooks.
long read_count(PacketBits &bits, int count_bits) {
    return bits.read(count_bits) + 1;
}

/// A backend's type, which must be one of the first `types`.
long read_type(PacketBits &bits, long types) {
    const long type = bits.read(16);
    require(type < types);
    return type;
}

} // namespace

SetupHeader::Block SetupHeader::block_of(unsigned char first, long size) const {
    const int mode_bits = bits_for(mode_count - 1);
    const unsigned mode = (first >> 1) & ((1U << mode_bits) - 1);
    if(size <= 0 || (first & 1) != 0 || mode >= static_cast<unsigned>(mode_count)) {
        return Block::none;
    }
    if(!long_blocks[mode]) {
        return Block::short_block;
    }
    return size * 8 >= 1 + mode_bits + 2 ? Block::long_block : Block::none;
}

std::optional<SetupHeader> read_setup_header(const unsigned char *packet, long size, int channels) {
    SetupHeader header;
    PacketBits bits(packet, size);
    try {
        require(bits.read(8) == 5);
        for(const char letter : {'v', 'o', 'r', 'b', 'i', 's'}) {
            require(bits.read(8) == letter);
        }
        std::vector<Codebook> books(static_cast<std::size_t>(read_count(bits, 8)));
        for(Codebook &book : books) {
            book = read_codebook(bits, header.codebooks_decodable);
        }
        for(long times = read_count(bits, 6); times > 0; times--) {
            read_type(bits, 1); // time backends are placeholders of type 0
        }
        const long floors = read_count(bits, 6);
        for(long i = 0; i < floors; i++) {
            if(read_type(bits, 2) == 0) {
                read_floor_0(bits, books);
            }
            else {
                read_floor_1(bits, books);
            }
        }
        const long residues = read_count(bits, 6);
        for(long i = 0; i < residues; i++) {
            read_type(bits, 3);
            read_residue(bits, books);
        }
        const long mappings = read_count(bits, 6);
        for(long i = 0; i < mappings; i++) {
            read_type(bits, 1);
            read_mapping(bits, channels, floors, residues);
        }
        header.mode_count = static_cast<int>(read_count(bits, 6));
        for(int i = 0; i < header.mode_count; i++) {
            header.long_blocks[static_cast<std::size_t>(i)] = bits.read(1) != 0;
            require(bits.read(16) == 0); // the window type
            require(bits.read(16) == 0); // the transform type
            require(bits.read(8) < mappings);
        }
        require(bits.read(1) == 1); // the framing bit
    }
    catch(const PacketBits::Refused &) {
        return std::nullopt;
    }
    return header;
}

} // namespace Gantrel::Vorbis
