// Vorbis setup headers written bit by bit, for the tests of what the decoder and libvorbis make of them.
#pragma once

#include <vector>

namespace VorneltTest {

/// A setup header written bit by bit, as the stream packs it (the least significant bit of each byte
/// first).
class SetupHeaderBits {
public:
    SetupHeaderBits() : bytes_{5, 'v', 'o', 'r', 'b', 'i', 's'} {}

    void put(unsigned long value, int bits) {
        for(int i = 0; i < bits; i++, bit_++) {
            if(bit_ % 8 == 0) {
                bytes_.push_back(0);
            }
            bytes_.back() = static_cast<unsigned char>(bytes_.back() | ((value >> i) & 1) << (bit_ % 8));
        }
    }

    const std::vector<unsigned char> &bytes() const { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
    unsigned bit_ = 0;
};

/// A setup header of one codebook of one dimension whose entries have the lengths given (0: unused), with
/// no value map, and of the least of everything else (a floor of type 1 without partitions, a residue
/// without stage books, one mapping), with modes of the block flags given.
inline std::vector<unsigned char> setup_of(const std::vector<int> &lengths, bool sparse,
                                           const std::vector<bool> &long_modes) {
    SetupHeaderBits header;
    header.put(0, 8); // one codebook
    header.put(0x564342, 24);
    header.put(1, 16);
    header.put(lengths.size(), 24);
    header.put(0, 1); // not ordered
    header.put(sparse ? 1 : 0, 1);
    for(const int length : lengths) {
        if(sparse) {
            header.put(length != 0 ? 1 : 0, 1);
        }
        if(length != 0) {
            header.put(static_cast<unsigned long>(length - 1), 5);
        }
    }
    header.put(0, 4);                                     // no value map
    header.put(0, 6), header.put(0, 16);                  // a time backend
    header.put(0, 6), header.put(1, 16);                  // a floor of type 1:
    header.put(0, 5), header.put(0, 2), header.put(0, 4); // no partitions, multiplier 1, no range bits
    header.put(0, 6), header.put(0, 16);                  // a residue of type 0:
    header.put(0, 24), header.put(0, 24), header.put(0, 24);
    header.put(0, 6), header.put(0, 8);                   // one partition, book 0 as the partition book
    header.put(0, 3), header.put(0, 1);                   // no stage books
    header.put(0, 6), header.put(0, 16);                  // a mapping of type 0:
    header.put(0, 1), header.put(0, 1), header.put(0, 2); // one submap, no coupling
    header.put(0, 8), header.put(0, 8), header.put(0, 8); // its floor and residue
    header.put(static_cast<unsigned long>(long_modes.size() - 1), 6);
    for(const bool long_blocks : long_modes) {
        header.put(long_blocks ? 1 : 0, 1);
        header.put(0, 16), header.put(0, 16), header.put(0, 8);
    }
    header.put(1, 1); // the framing bit
    return header.bytes();
}

} // namespace VorneltTest
