/*
 * Turns an image into PNG bytes and back, with its own deflate on both sides. On the way out, rows
 * with a leading filter byte go through MatchFinder and BitWriter into one zlib stream, which is
 * wrapped in chunks that each end in a CRC. On the way in, chunks are checked and their data
 * joined, BitReader and Huffman unpack the blocks, and the row filters are undone. Both bit
 * classes keep a partly used byte between calls, so bit fields must be written and read in exactly
 * the stream's order. Bad input is reported by throwing FormatError, never by a partial image.
 */
#include "png.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace Standin::Png {

namespace {

// The first byte is above 0x7F and the line endings come in both forms, so a transfer that strips
// the eighth bit or converts newlines spoils the signature and is noticed at once.
constexpr std::array<std::uint8_t, 8> png_signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Also the distance to the left neighbour when a row filter is undone, since red is predicted from
// red, green from green and blue from blue.
constexpr std::size_t bytes_per_pixel = 3;

// Nobody needs a screenshot this large; it keeps a damaged header from asking for gigabytes.
constexpr std::uint64_t largest_image_bytes = 256U << 20;

// ---------------------------------------------------------------------------------------------
// Deflate's tables (RFC 1951, 3.2.5)
// ---------------------------------------------------------------------------------------------
constexpr std::array<std::uint16_t, 29> length_base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// How many bits follow each length code, to be added to its base. Code 12 has base 19 and 2 extra
// bits, so it covers 19 to 22. The last code has none because it stands for 258 alone.
constexpr std::array<std::uint8_t, 29> length_extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> distance_base = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// The last code reaches 24577 + 8191 = 32768 with its 13 extra bits, exactly the largest window.
constexpr std::array<std::uint8_t, 30> distance_extra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the code lengths of its code length alphabet.
constexpr std::array<std::uint8_t, 19> code_length_order = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

// Serves both as the limit for match distances and as the number of slots in MatchFinder's ring of
// positions; the finder's reasoning about overwritten slots depends on these being the same
// number.
constexpr std::size_t window_size = 32768;
constexpr std::size_t shortest_match = 3;
constexpr std::size_t longest_match = 258;
constexpr unsigned end_of_block = 256;

void put_u32_big_endian(std::vector<std::uint8_t> &out, std::uint32_t value) {
    for(int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// The caller must have checked that four bytes are there. Each byte is widened before its shift,
// so a top byte of 0x80 or more does not run into the sign of an int.
std::uint32_t get_u32_big_endian(const std::uint8_t *bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// ---------------------------------------------------------------------------------------------
// Compression
// ---------------------------------------------------------------------------------------------
class BitWriter {
public:
    // Keeps a reference to `out`, so the caller may append to the same vector directly, but only
    // after flush(): until then up to seven bits are still waiting here.
    explicit BitWriter(std::vector<std::uint8_t> &out) : out(out) {}

    /// The `count` low bits of `bits`, least significant first.
    void put(std::uint32_t bits, unsigned count) {
        // New bits go above those still waiting. Nothing masks `bits`, so any bit set above
        // `count` would spoil the next field. Fewer than 8 bits are left over between calls, so
        // even a 32-bit field fits the 64-bit buffer.
        buffer |= std::uint64_t{bits} << filled;
        filled += count;
        while(filled >= 8) {
            out.push_back(static_cast<std::uint8_t>(buffer));
            buffer >>= 8;
            filled -= 8;
        }
    }

    /// A Huffman code, which deflate writes from its most significant bit on.
    void put_code(std::uint32_t code, unsigned length) {
        // Reverses the code so that put(), which sends the lowest bit first, sends its top bit
        // first: the 3-bit code 110 becomes 011. Extra bits after a code are plain numbers and go
        // through put() unreversed.
        std::uint32_t reversed = 0;
        for(unsigned bit = 0; bit < length; bit++) {
            reversed |= ((code >> bit) & 1U) << (length - 1 - bit);
        }
        put(reversed, length);
    }

    // Pads the last byte with zero bits. Calling it in the middle of a block would insert those
    // zeros into the code stream, so it belongs after the end-of-block code.
    void flush() {
        if(filled > 0) {
            out.push_back(static_cast<std::uint8_t>(buffer));
            buffer = 0;
            filled = 0;
        }
    }

private:
    std::vector<std::uint8_t> &out;
    std::uint64_t buffer = 0;
    unsigned filled = 0;
};

/// The fixed literal/length code of `symbol` (RFC 1951, 3.2.6).
void put_fixed_literal_or_length(BitWriter &writer, unsigned symbol) {
    // The four ranges have code lengths 8, 9, 7 and 8, and the start values keep the codes
    // prefix-free: 8-bit literals take 0x30 to 0xBF, 9-bit ones 0x190 to 0x1FF, 7-bit symbols 0 to
    // 0x17 and the last group starts at 0xC0. The letter 'A' (65) becomes 0x71 in 8 bits.
    // inflate_fixed must describe the same lengths.
    if(symbol < 144) {
        writer.put_code(0x30 + symbol, 8);
    }
    else if(symbol < 256) {
        writer.put_code(0x190 + symbol - 144, 9);
    }
    else if(symbol < 280) {
        writer.put_code(symbol - 256, 7);
    }
    else {
        writer.put_code(0xC0 + symbol - 280, 8);
    }
}

/// The index of the last entry of `bases` that is not above `value`.
template <std::size_t N>
std::size_t base_index(const std::array<std::uint16_t, N> &bases, std::size_t value) {
    // `value` must be at least the first base; below it upper_bound returns the beginning and the
    // subtraction wraps around.
    return static_cast<std::size_t>(std::upper_bound(bases.begin(), bases.end(), value) - bases.begin()) - 1;
}

// Writes length code, length extra bits, distance code and distance extra bits, the order in which
// inflate_codes reads them. For length 20 and distance 100: the length base is 19 at index 12, so
// symbol 269 is followed by 1 in 2 bits; the distance base is 97 at index 13, so code 13 in 5 bits
// is followed by 3 in 5 bits. Length 258 finds its own entry, index 28, and not the range starting
// at 227.
void put_match(BitWriter &writer, std::size_t length, std::size_t distance) {
    const std::size_t length_code = base_index(length_base, length);
    put_fixed_literal_or_length(writer, static_cast<unsigned>(257 + length_code));
    writer.put(static_cast<std::uint32_t>(length - length_base[length_code]), length_extra[length_code]);
    const std::size_t distance_code = base_index(distance_base, distance);
    writer.put_code(static_cast<std::uint32_t>(distance_code), 5);
    writer.put(static_cast<std::uint32_t>(distance - distance_base[distance_code]), distance_extra[distance_code]);
}

/// Finds earlier occurrences of the 3 bytes at a position through chains of positions per hash.
class MatchFinder {
public:
    // `previous` needs no special filling, because a slot is read only for a position that
    // insert() has already written there. `head` must start as `none`, since position 0 is a real
    // candidate.
    explicit MatchFinder(std::span<const std::uint8_t> data)
        : data(data), head(hash_size, none), previous(window_size) {}

    /// The longest match for the bytes at `position` within the window: its length (0 for none
    /// shorter than 3) and distance. Remembers the position.
    std::pair<std::size_t, std::size_t> longest_at(std::size_t position) {
        std::size_t best_length = 0;
        std::size_t best_distance = 0;
        if(position + shortest_match > data.size()) {
            return {0, 0};
        }
        // The comparison may run past `position` itself, so a match can overlap the bytes it
        // produces: in "aaaaa" the match at position 1 has distance 1 and length 4. Only the end
        // of the data and the format's 258 bound it.
        const std::size_t limit = std::min(longest_match, data.size() - position);
        std::size_t candidate = head[hash(position)];
        for(int chain = 0; candidate != none && chain < longest_chain; chain++) {
            // Candidates come newest first, so once one is too far back all later ones are too.
            // The bound of 32767 also guarantees that the candidate's slot in `previous` still
            // belongs to it: the slot is reused only by the position 32768 further on.
            if(position - candidate > window_size - 1) {
                break;
            }
            std::size_t length = 0;
            while(length < limit && data[candidate + length] == data[position + length]) {
                length++;
            }
            // Strictly longer, so among equal lengths the nearest candidate wins, which needs no
            // more distance bits than a farther one.
            if(length > best_length) {
                best_length = length;
                best_distance = position - candidate;
                if(length == limit) {
                    break;
                }
            }
            const std::size_t next = previous[candidate % window_size];
            // A chain must lead strictly backwards; anything else ends the search, so it cannot
            // circle.
            if(next == none || next >= candidate) {
                break;
            }
            candidate = next;
        }
        // Inserted only after the search, or the position would find itself at distance 0. The
        // caller must therefore not insert it a second time, which would link it to itself.
        insert(position);
        return best_length >= shortest_match ? std::pair{best_length, best_distance}
                                             : std::pair{std::size_t{0}, std::size_t{0}};
    }

    /// Remembers a position that a match covered.
    void insert(std::size_t position) {
        if(position + shortest_match > data.size()) {
            return;
        }
        const std::size_t key = hash(position);
        // The old head becomes this position's predecessor before the head is replaced; the other
        // way round the chain would be lost. Positions must be inserted in ascending order for the
        // chain to run from newest to oldest.
        previous[position % window_size] = head[key];
        head[key] = position;
    }

private:
    static constexpr std::size_t hash_size = 1U << 15;
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    // Bounds the work per position when a great many positions share a hash, as in repetitive
    // data. Raising it may find longer matches at the price of time; the output stays valid either
    // way.
    static constexpr int longest_chain = 64;

    // Reads three bytes, so callers first check that they exist. The product wraps at 32 bits and
    // its top 15 bits are the key, matching hash_size. Different bytes may share a key; longest_at
    // compares the real bytes, so that costs only time.
    std::size_t hash(std::size_t position) const {
        const std::uint32_t bytes = (std::uint32_t{data[position]} << 16) | (std::uint32_t{data[position + 1]} << 8) |
                                    std::uint32_t{data[position + 2]};
        return (bytes * 2654435761U) >> (32 - 15);
    }

    std::span<const std::uint8_t> data;
    std::vector<std::size_t> head;
    std::vector<std::size_t> previous;
};

// ---------------------------------------------------------------------------------------------
// Decompression
// ---------------------------------------------------------------------------------------------
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> data) : data(data) {}

    std::uint32_t get(unsigned count) {
        std::uint32_t value = 0;
        // The first bit read becomes bit 0 of the result, the mirror of BitWriter::put. A count of
        // 0 gives 0 even at the end of the data, which codes without extra bits rely on.
        for(unsigned bit = 0; bit < count; bit++) {
            if(position >= data.size()) {
                throw FormatError("the zlib stream ends inside a block");
            }
            value |= static_cast<std::uint32_t>((data[position] >> bit_in_byte) & 1U) << bit;
            if(++bit_in_byte == 8) {
                bit_in_byte = 0;
                position++;
            }
        }
        return value;
    }

    /// Skips to the next whole byte, where a stored block's data begins.
    void align() {
        if(bit_in_byte != 0) {
            bit_in_byte = 0;
            position++;
        }
    }

    std::size_t byte_position() const { return position; }
    void skip_bytes(std::size_t count) { position += count; }

private:
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
    unsigned bit_in_byte = 0;
};

/// A canonical Huffman code given by the code length of each symbol.
class Huffman {
public:
    // Lengths must be at most 15, the last index of `counts`; length 0 means the symbol is unused.
    // `symbols` is filled in order of code length and then of symbol, which is the order of
    // canonical codes. For lengths 2, 1, 2 it holds 1, 0, 2, and the codes are 10, 0 and 11.
    Huffman(const std::uint8_t *lengths, std::size_t symbol_count) {
        for(std::size_t symbol = 0; symbol < symbol_count; symbol++) {
            counts[lengths[symbol]]++;
        }
        // Unused symbols were counted too; without this reset they would push every offset up.
        counts[0] = 0;
        std::array<std::uint16_t, 16> offsets{};
        for(unsigned length = 1; length < 16; length++) {
            offsets[length] = static_cast<std::uint16_t>(offsets[length - 1] + counts[length - 1]);
        }
        symbols.resize(symbol_count);
        for(std::size_t symbol = 0; symbol < symbol_count; symbol++) {
            if(lengths[symbol] != 0) {
                symbols[offsets[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
            }
        }
    }

    // Walks one bit at a time, with `first` the lowest code of the current length and `index` the
    // place of its symbol in `symbols`. With lengths 2, 1, 2 and the bits 1, 1: at length 1 the
    // code 1 is not below the count 1, so `index` becomes 1 and `first` 2; at length 2 the code is
    // 3, and 3 - 2 = 1 picks symbols[2], which is symbol 2.
    unsigned decode(BitReader &reader) const {
        int code = 0;
        int first = 0;
        int index = 0;
        for(unsigned length = 1; length < 16; length++) {
            code |= static_cast<int>(reader.get(1));
            const int count = counts[length];
            if(code - first < count) {
                return symbols[static_cast<std::size_t>(index + code - first)];
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        throw FormatError("the zlib stream holds a code that its block does not define");
    }

private:
    std::array<std::uint16_t, 16> counts{};
    std::vector<std::uint16_t> symbols;
};

// `data` must be the very span that `reader` runs over, because the block is copied by byte
// position rather than bit by bit. The reader is then moved past the 4 header bytes and the
// contents, so the next block starts in the right place.
void inflate_stored(BitReader &reader, std::span<const std::uint8_t> data, std::vector<std::uint8_t> &out) {
    reader.align();
    const std::size_t at = reader.byte_position();
    if(at + 4 > data.size()) {
        throw FormatError("the zlib stream ends inside a stored block's header");
    }
    const unsigned length = data[at] | (data[at + 1] << 8);
    const unsigned complement = data[at + 2] | (data[at + 3] << 8);
    if((length ^ 0xFFFFU) != complement) {
        throw FormatError("a stored block's length does not match its complement");
    }
    if(at + 4 + length > data.size()) {
        throw FormatError("the zlib stream ends inside a stored block");
    }
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at + 4),
               data.begin() + static_cast<std::ptrdiff_t>(at + 4 + length));
    reader.skip_bytes(4 + length);
}

void inflate_codes(BitReader &reader, const Huffman &literals, const Huffman &distances,
                   std::vector<std::uint8_t> &out) {
    for(;;) {
        const unsigned symbol = literals.decode(reader);
        if(symbol < 256) {
            out.push_back(static_cast<std::uint8_t>(symbol));
            continue;
        }
        if(symbol == end_of_block) {
            return;
        }
        const unsigned length_code = symbol - 257;
        // Fixed blocks define codes for symbols 286 and 287, which have no length; they give 29
        // and 30 here and would read past the tables.
        if(length_code >= length_base.size()) {
            throw FormatError("the zlib stream holds an invalid length code");
        }
        const std::size_t length = length_base[length_code] + reader.get(length_extra[length_code]);
        const unsigned distance_code = distances.decode(reader);
        if(distance_code >= distance_base.size()) {
            throw FormatError("the zlib stream holds an invalid distance code");
        }
        const std::size_t distance = distance_base[distance_code] + reader.get(distance_extra[distance_code]);
        // `out` holds the output of all blocks so far, so a match may reach back into an earlier
        // block.
        if(distance > out.size()) {
            throw FormatError("the zlib stream refers to data before its start");
        }
        const std::size_t from = out.size() - distance;
        // Copied one byte at a time because the source may overlap what is being written: after
        // "ab", distance 2 and length 5 give "ababa". Indexing also stays valid when push_back
        // moves the vector's storage.
        for(std::size_t i = 0; i < length; i++) {
            out.push_back(out[from + i]);
        }
    }
}

void inflate_fixed(BitReader &reader, std::vector<std::uint8_t> &out) {
    std::array<std::uint8_t, 288> literal_lengths{};
    std::fill(literal_lengths.begin(), literal_lengths.begin() + 144, 8);
    std::fill(literal_lengths.begin() + 144, literal_lengths.begin() + 256, 9);
    std::fill(literal_lengths.begin() + 256, literal_lengths.begin() + 280, 7);
    std::fill(literal_lengths.begin() + 280, literal_lengths.end(), 8);
    // Only 30 of the 32 possible 5-bit codes are defined, so the remaining two end in decode()'s
    // error.
    std::array<std::uint8_t, 30> distance_lengths{};
    distance_lengths.fill(5);
    inflate_codes(reader, Huffman(literal_lengths.data(), literal_lengths.size()),
                  Huffman(distance_lengths.data(), distance_lengths.size()), out);
}

void inflate_dynamic(BitReader &reader, std::vector<std::uint8_t> &out) {
    const unsigned literal_count = reader.get(5) + 257;
    const unsigned distance_count = reader.get(5) + 1;
    const unsigned code_length_count = reader.get(4) + 4;
    if(literal_count > 286 || distance_count > 30) {
        throw FormatError("a dynamic block defines too many codes");
    }
    std::array<std::uint8_t, 19> code_length_lengths{};
    for(unsigned i = 0; i < code_length_count; i++) {
        code_length_lengths[code_length_order[i]] = static_cast<std::uint8_t>(reader.get(3));
    }
    const Huffman code_lengths(code_length_lengths.data(), code_length_lengths.size());
    // One array for both alphabets, because a repeat may start in the literal lengths and run on
    // into the distance lengths. It is split at `literal_count` only when complete.
    std::array<std::uint8_t, 286 + 30> lengths{};
    for(unsigned i = 0; i < literal_count + distance_count;) {
        const unsigned symbol = code_lengths.decode(reader);
        if(symbol < 16) {
            lengths[i++] = static_cast<std::uint8_t>(symbol);
            continue;
        }
        std::uint8_t repeated = 0;
        unsigned count = 0;
        // Symbol 16 repeats the previous length 3 to 6 times, 17 gives 3 to 10 zeros and the
        // remaining symbol, 18, gives 11 to 138 zeros.
        if(symbol == 16) {
            if(i == 0) {
                throw FormatError("a dynamic block repeats a code length before the first");
            }
            repeated = lengths[i - 1];
            count = 3 + reader.get(2);
        }
        else if(symbol == 17) {
            count = 3 + reader.get(3);
        }
        else {
            count = 11 + reader.get(7);
        }
        if(i + count > literal_count + distance_count) {
            throw FormatError("a dynamic block repeats code lengths past its codes");
        }
        std::fill_n(lengths.begin() + i, count, repeated);
        i += count;
    }
    inflate_codes(reader, Huffman(lengths.data(), literal_count),
                  Huffman(lengths.data() + literal_count, distance_count), out);
}

std::uint8_t paeth(std::uint8_t left, std::uint8_t up, std::uint8_t up_left) {
    // Computed as int, since the estimate may be negative or above 255. For left 10, up 20 and
    // up-left 10 it is 20, so `up` is chosen. Ties go to left, then up, then up-left; another
    // order would decode some rows wrongly.
    const int estimate = left + up - up_left;
    const int to_left = std::abs(estimate - left);
    const int to_up = std::abs(estimate - up);
    const int to_up_left = std::abs(estimate - up_left);
    if(to_left <= to_up && to_left <= to_up_left) {
        return left;
    }
    return to_up <= to_up_left ? up : up_left;
}

void put_chunk(std::vector<std::uint8_t> &out, const char (&type)[5], std::span<const std::uint8_t> data) {
    put_u32_big_endian(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers type and data but not the length before them. An offset is kept rather than
    // an iterator, because the insertions may move the storage.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_u32_big_endian(out, crc32(std::span(out).subspan(start)));
}

} // namespace

std::uint32_t Image::pixel(std::uint32_t x, std::uint32_t y) const {
    // at() throws std::out_of_range past the last sample, but an `x` beyond the width in an
    // earlier row silently lands in the next row.
    const std::size_t at = (std::size_t{y} * width + x) * bytes_per_pixel;
    return (std::uint32_t{rgb.at(at)} << 16) | (std::uint32_t{rgb.at(at + 1)} << 8) | rgb.at(at + 2);
}

// The inversion at the start and at the end lets a checksum be continued: passing the result for
// one piece as `crc` for the next gives the checksum of both together. The table is built once, on
// the first call.
std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> entries{};
        for(std::uint32_t n = 0; n < 256; n++) {
            std::uint32_t c = n;
            for(int bit = 0; bit < 8; bit++) {
                c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            entries[n] = c;
        }
        return entries;
    }();
    crc = ~crc;
    for(const std::uint8_t byte : data) {
        crc = table[(crc ^ byte) & 0xFFU] ^ (crc >> 8);
    }
    return ~crc;
}

std::uint32_t adler32(std::span<const std::uint8_t> data) {
    constexpr std::uint32_t modulus = 65521;
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for(const std::uint8_t byte : data) {
        // Reducing at each byte keeps both sums below 65521, so neither can overflow and `b` fits
        // the upper 16 bits. Empty data gives 1.
        a = (a + byte) % modulus;
        b = (b + a) % modulus;
    }
    return (b << 16) | a;
}

// Everything goes into a single block. Empty data gives just the block header and the end code, 03
// 00 after padding, so the stream is 78 01 03 00 00 00 00 01.
std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> out = {0x78, 0x01}; // deflate, 32 KiB window, check bits
    BitWriter writer(out);
    writer.put(1, 1); // the last block
    writer.put(1, 2); // fixed Huffman codes
    MatchFinder finder(data);
    for(std::size_t position = 0; position < data.size();) {
        const auto [length, distance] = finder.longest_at(position);
        if(length == 0) {
            put_fixed_literal_or_length(writer, data[position]);
            position++;
            continue;
        }
        put_match(writer, length, distance);
        // Starts at 1 because longest_at already inserted the match's first position. Without
        // these insertions later matches could not start inside this one.
        for(std::size_t covered = 1; covered < length; covered++) {
            finder.insert(position + covered);
        }
        position += length;
    }
    put_fixed_literal_or_length(writer, end_of_block);
    // Must come before the check value, which is appended to `out` as whole bytes.
    writer.flush();
    put_u32_big_endian(out, adler32(data));
    return out;
}

std::vector<std::uint8_t> zlib_decompress(std::span<const std::uint8_t> stream) {
    if(stream.size() < 6) {
        throw FormatError("the zlib stream is too short");
    }
    if((stream[0] & 0x0FU) != 8 || (stream[0] >> 4) > 7 || ((stream[0] << 8) | stream[1]) % 31 != 0) {
        throw FormatError("the zlib stream's header is not one of deflate");
    }
    if((stream[1] & 0x20U) != 0) {
        throw FormatError("the zlib stream asks for a preset dictionary");
    }
    // Leaves out the 2 header bytes and the 4 bytes of the check value, so a block that runs too
    // long hits the reader's end instead of taking the check value for data. The size test above
    // keeps the subtraction from wrapping.
    const std::span<const std::uint8_t> deflate = stream.subspan(2, stream.size() - 6);
    BitReader reader(deflate);
    std::vector<std::uint8_t> out;
    for(bool last = false; !last;) {
        last = reader.get(1) == 1;
        switch(reader.get(2)) {
        case 0:
            inflate_stored(reader, deflate, out);
            break;
        case 1:
            inflate_fixed(reader, out);
            break;
        case 2:
            inflate_dynamic(reader, out);
            break;
        default:
            throw FormatError("the zlib stream holds a block of the reserved type");
        }
    }
    if(get_u32_big_endian(stream.data() + stream.size() - 4) != adler32(out)) {
        throw FormatError("the zlib stream's check value does not match its data");
    }
    return out;
}

std::vector<std::uint8_t> encode(const Image &image) {
    const std::size_t stride = std::size_t{image.width} * bytes_per_pixel;
    // Checked first because the row copies below trust it: a shorter buffer would be read past its
    // end.
    if(image.rgb.size() != stride * image.height) {
        throw std::invalid_argument("the image's samples do not fill its width and height");
    }
    // Each row is preceded by its filter type: 0, none (flat screens compress well as they are).
    std::vector<std::uint8_t> rows;
    rows.reserve((stride + 1) * image.height);
    for(std::uint32_t y = 0; y < image.height; y++) {
        rows.push_back(0);
        const auto row = image.rgb.begin() + static_cast<std::ptrdiff_t>(y * stride);
        rows.insert(rows.end(), row, row + static_cast<std::ptrdiff_t>(stride));
    }

    std::vector<std::uint8_t> file(png_signature.begin(), png_signature.end());
    std::vector<std::uint8_t> header;
    put_u32_big_endian(header, image.width);
    put_u32_big_endian(header, image.height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, adaptive filters, no interlace
    put_chunk(file, "IHDR", header);
    put_chunk(file, "IDAT", zlib_compress(rows));
    put_chunk(file, "IEND", {});
    return file;
}

Image decode(std::span<const std::uint8_t> file) {
    if(file.size() < png_signature.size() || !std::equal(png_signature.begin(), png_signature.end(), file.begin())) {
        throw FormatError("not a PNG file");
    }
    Image image;
    bool header_seen = false;
    bool end_seen = false;
    std::vector<std::uint8_t> compressed;
    for(std::size_t at = png_signature.size(); !end_seen;) {
        // A chunk has 12 bytes besides its data: length, type and CRC of 4 each. Once these are
        // known to fit, the next test can subtract them without wrapping.
        if(at + 12 > file.size()) {
            throw FormatError("the PNG file ends inside a chunk");
        }
        const std::uint32_t length = get_u32_big_endian(file.data() + at);
        if(length > file.size() - at - 12) {
            throw FormatError("a PNG chunk is longer than the file");
        }
        const std::string type(reinterpret_cast<const char *>(file.data() + at + 4), 4);
        const std::span<const std::uint8_t> data = file.subspan(at + 8, length);
        if(crc32(file.subspan(at + 4, length + 4)) != get_u32_big_endian(file.data() + at + 8 + length)) {
            throw FormatError("the PNG chunk " + type + " is damaged");
        }
        // Moved on before the type is looked at, so chunk types not handled below are simply
        // skipped, though their CRC has been checked.
        at += 12 + std::size_t{length};
        if(type == "IHDR") {
            if(length != 13) {
                throw FormatError("the PNG header has the wrong size");
            }
            image.width = get_u32_big_endian(data.data());
            image.height = get_u32_big_endian(data.data() + 4);
            if(data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
                throw FormatError("only 8-bit RGB PNG files without interlacing are read");
            }
            if(image.width == 0 || image.height == 0 ||
               std::uint64_t{image.width} * image.height * bytes_per_pixel > largest_image_bytes) {
                throw FormatError("the PNG image's size is out of range");
            }
            header_seen = true;
        }
        else if(type == "IDAT") {
            // The zlib stream may be cut anywhere between IDAT chunks, even inside a code, so the
            // pieces are joined before anything is unpacked.
            compressed.insert(compressed.end(), data.begin(), data.end());
        }
        else if(type == "IEND") {
            end_seen = true;
        }
    }
    if(!header_seen) {
        throw FormatError("the PNG file has no header");
    }

    const std::vector<std::uint8_t> rows = zlib_decompress(compressed);
    const std::size_t stride = std::size_t{image.width} * bytes_per_pixel;
    // Each row brings one filter byte besides its samples. The loop below indexes `rows` without
    // further checks and relies on this exact size.
    if(rows.size() != (stride + 1) * image.height) {
        throw FormatError("the PNG image's data does not fill its width and height");
    }
    image.rgb.resize(stride * image.height);
    for(std::size_t y = 0; y < image.height; y++) {
        const std::uint8_t filter = rows[y * (stride + 1)];
        const std::uint8_t *in = rows.data() + y * (stride + 1) + 1;
        std::uint8_t *row = image.rgb.data() + y * stride;
        const std::uint8_t *up = y > 0 ? row - stride : nullptr;
        // Filters predict from samples already restored, not from the filtered input, so rows must
        // go from top to bottom and bytes from left to right. Neighbours outside the image count
        // as 0.
        for(std::size_t x = 0; x < stride; x++) {
            const std::uint8_t left = x >= bytes_per_pixel ? row[x - bytes_per_pixel] : 0;
            const std::uint8_t above = up != nullptr ? up[x] : 0;
            const std::uint8_t above_left = up != nullptr && x >= bytes_per_pixel ? up[x - bytes_per_pixel] : 0;
            std::uint8_t predicted = 0;
            switch(filter) {
            case 0:
                break;
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = above;
                break;
            case 3:
                // The sum is formed as int, so 200 and 100 average to 150 instead of wrapping
                // first.
                predicted = static_cast<std::uint8_t>((left + above) / 2);
                break;
            case 4:
                predicted = paeth(left, above, above_left);
                break;
            default:
                throw FormatError("a PNG row has an unknown filter type");
            }
            // The sum is meant to wrap at 256: a stored 250 with the prediction 10 gives 4.
            row[x] = static_cast<std::uint8_t>(in[x] + predicted);
        }
    }
    return image;
}

Image read_file(const std::filesystem::path &path) {
    // Binary mode keeps Windows from translating line endings, which would break the signature and
    // the compressed data. An empty file opens well and then fails in decode() as not being a PNG.
    std::ifstream file(path, std::ios::binary);
    if(!file) {
        throw FormatError("cannot read the file");
    }
    return decode(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {}));
}

} // namespace Standin::Png
