// The setup header as Gantrel::Vorbis::read_setup_header reads it, against libvorbis itself: whether it
// takes the header, whether its synthesis takes the codebooks, and which block each audio packet makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include "engine/sound_decoding/vorbis_setup_header.hpp"
#include "standin_runner.hpp"
#include "vorbis_setup_header_bits.hpp"

namespace {

using Gantrel::Vorbis::SetupHeader;
using VorneltTest::setup_of;
using VorneltTest::SetupHeaderBits;
using Packet = std::vector<unsigned char>;

const std::filesystem::path sound_files = VORNELT_SOUND_FILES;

/// The three header packets of an Ogg Vorbis file.
std::array<Packet, 3> headers_of(const std::string &name) {
    const std::string file = VorneltTest::read_text_file(sound_files / name);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char *buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
    std::copy(file.begin(), file.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(file.size()));
    ogg_stream_state stream;
    std::array<Packet, 3> headers;
    std::size_t found = 0;
    ogg_page page;
    for(bool first = true; found < headers.size() && ogg_sync_pageout(&sync, &page) == 1; first = false) {
        if(first) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
        }
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        while(found < headers.size() && ogg_stream_packetout(&stream, &packet) == 1) {
            headers[found++].assign(packet.packet, packet.packet + packet.bytes);
        }
    }
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    if(found != headers.size()) {
        throw std::runtime_error("no three headers in " + name);
    }
    return headers;
}

ogg_packet as_packet(const Packet &bytes, bool first = false) {
    return {const_cast<unsigned char *>(bytes.data()), static_cast<long>(bytes.size()), first ? 1 : 0, 0, 0, 0};
}

/// What libvorbis makes of a setup header after the identification and comment headers given.
struct Verdict {
    bool taken = false;
    bool decodable = false;
    /// Each first byte's block size in a packet of one byte and in one of two bytes (0: no block). The sizes
    /// come from vorbis_synthesis_trackonly where the synthesis can be set up, else from
    /// vorbis_packet_blocksize, which takes one-byte packets that the synthesis would not.
    std::array<std::array<long, 256>, 2> block_sizes{};
};

Verdict libvorbis_verdict(const std::array<Packet, 3> &headers, const Packet &setup) {
    Verdict verdict;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    ogg_packet identification = as_packet(headers[0], true), comments = as_packet(headers[1]),
               setup_packet = as_packet(setup);
    if(vorbis_synthesis_headerin(&info, &comment, &identification) != 0 ||
       vorbis_synthesis_headerin(&info, &comment, &comments) != 0) {
        throw std::runtime_error("libvorbis refuses the first headers");
    }
    verdict.taken = vorbis_synthesis_headerin(&info, &comment, &setup_packet) == 0;
    if(verdict.taken) {
        vorbis_dsp_state dsp;
        verdict.decodable = vorbis_synthesis_init(&dsp, &info) == 0;
        vorbis_block block;
        if(verdict.decodable) {
            vorbis_block_init(&dsp, &block);
        }
        for(unsigned first = 0; first < 256; first++) {
            for(long size = 1; size <= 2; size++) {
                const Packet bytes(static_cast<std::size_t>(size), static_cast<unsigned char>(first));
                ogg_packet packet = as_packet(bytes);
                long &block_size = verdict.block_sizes[static_cast<std::size_t>(size - 1)][first];
                if(verdict.decodable) {
                    block_size = vorbis_synthesis_trackonly(&block, &packet) == 0
                                     ? vorbis_info_blocksize(&info, static_cast<int>(block.W))
                                     : 0;
                }
                else {
                    block_size = std::max(vorbis_packet_blocksize(&info, &packet), 0L);
                }
            }
        }
        if(verdict.decodable) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return verdict;
}

/// The same from read_setup_header, with the block sizes of the identification header.
Verdict our_verdict(const std::array<Packet, 3> &headers, const Packet &setup, bool one_byte_blocks_checked) {
    const unsigned char channels = headers[0][11];
    const long sizes[2] = {1L << (headers[0][28] & 15), 1L << (headers[0][28] >> 4)};
    const std::optional<SetupHeader> header =
        Gantrel::Vorbis::read_setup_header(setup.data(), static_cast<long>(setup.size()), channels);
    Verdict verdict;
    verdict.taken = header.has_value();
    if(header) {
        verdict.decodable = header->codebooks_decodable;
        for(unsigned first = 0; first < 256; first++) {
            for(long size = 1; size <= 2; size++) {
                // vorbis_packet_blocksize takes a one-byte packet whose neighbours' flags it lacks.
                const long asked = size == 1 && !one_byte_blocks_checked ? 2 : size;
                const SetupHeader::Block block = header->block_of(static_cast<unsigned char>(first), asked);
                verdict.block_sizes[static_cast<std::size_t>(size - 1)][first] =
                    block == SetupHeader::Block::none ? 0 : sizes[block == SetupHeader::Block::long_block ? 1 : 0];
            }
        }
    }
    return verdict;
}

void expect_as_libvorbis(const std::array<Packet, 3> &headers, const Packet &setup, const std::string &what) {
    const Verdict expected = libvorbis_verdict(headers, setup);
    const Verdict got = our_verdict(headers, setup, expected.decodable);
    ASSERT_EQ(got.taken, expected.taken) << what;
    ASSERT_EQ(got.decodable, expected.decodable) << what;
    for(std::size_t size = 0; size < 2; size++) {
        for(std::size_t first = 0; first < 256; first++) {
            ASSERT_EQ(got.block_sizes[size][first], expected.block_sizes[size][first])
                << what << ": a packet of " << size + 1 << " bytes beginning with " << first;
        }
    }
}

TEST(VorbisSetupHeader, ReadsRealHeadersAndTheirDamageAsLibvorbisDoes) {
    // Headers of two encodings (mono at 22050 Hz; stereo at 44100 Hz, with coupling), cut at every length,
    // and with bits and bytes changed all over, the more in the floors, residues, mappings and modes that
    // follow the codebooks near the end.
    std::mt19937 random(0x5E7);
    for(const char *file : {"mono_22050.ogg", "stereo_44100.ogg"}) {
        SCOPED_TRACE(file);
        const std::array<Packet, 3> headers = headers_of(file);
        const Packet &setup = headers[2];
        expect_as_libvorbis(headers, setup, "the header itself");
        for(std::size_t size = 0; size < setup.size(); size++) {
            expect_as_libvorbis(headers, Packet(setup.begin(), setup.begin() + static_cast<std::ptrdiff_t>(size)),
                                "cut to " + std::to_string(size) + " bytes");
        }
        const std::size_t tail = setup.size() * 3 / 4;
        for(int change = 0; change < 1500; change++) {
            Packet changed = setup;
            const std::size_t at =
                random() % 2 == 0 ? tail + random() % (setup.size() - tail) : random() % setup.size();
            std::string what;
            if(random() % 4 == 0) {
                changed[at] = static_cast<unsigned char>(random());
                what = "byte " + std::to_string(at) + " set to " + std::to_string(changed[at]);
            }
            else {
                const unsigned bit = random() % 8;
                changed[at] ^= static_cast<unsigned char>(1U << bit);
                what = "bit " + std::to_string(bit) + " of byte " + std::to_string(at) + " flipped";
            }
            expect_as_libvorbis(headers, changed, what);
            if(testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }
}

using Piece = std::function<void(SetupHeaderBits &)>;

/// A dense codebook of the dimensions and lengths given, with a value map of one bit a value or none.
Piece dense_book(unsigned long dimensions, std::vector<int> lengths, bool values = false) {
    return [=](SetupHeaderBits &header) {
        header.put(0x564342, 24);
        header.put(dimensions, 16);
        header.put(lengths.size(), 24);
        header.put(0, 1), header.put(0, 1); // not ordered, not sparse
        for(const int length : lengths) {
            header.put(static_cast<unsigned long>(length - 1), 5);
        }
        header.put(values ? 1 : 0, 4);
        if(values) {
            header.put(0, 32), header.put(0, 32), header.put(0, 4), header.put(0, 1);
            // map type 1: the greatest count of values whose power of the dimensions fits the entries
            unsigned long count = 1;
            for(unsigned long next = 2; dimensions > 0; next++) {
                unsigned long power = 1;
                for(unsigned long d = 0; d < dimensions; d++) {
                    power *= next;
                }
                if(power > lengths.size()) {
                    break;
                }
                count = next;
            }
            header.put(0, static_cast<int>(dimensions == 0 ? 0 : count));
        }
    };
}

/// A setup header of the codebooks, floor, residue and mapping given (each written with its type), one
/// time backend, and one mode of short blocks.
Packet setup_with(const std::vector<Piece> &books, const Piece &floor, const Piece &residue, const Piece &mapping) {
    SetupHeaderBits header;
    header.put(static_cast<unsigned long>(books.size() - 1), 8);
    for(const Piece &book : books) {
        book(header);
    }
    header.put(0, 6), header.put(0, 16);
    header.put(0, 6), floor(header);
    header.put(0, 6), residue(header);
    header.put(0, 6), mapping(header);
    header.put(0, 6), header.put(0, 1), header.put(0, 16), header.put(0, 16), header.put(0, 8);
    header.put(1, 1);
    return header.bytes();
}

const Piece plain_floor = [](SetupHeaderBits &header) {
    header.put(1, 16), header.put(0, 5), header.put(0, 2), header.put(0, 4);
};
/// A residue of one partition with the partition book and the stage books (of the first stage) given.
Piece residue_of(unsigned long partitions, unsigned long group_book, std::vector<unsigned long> stage_books = {}) {
    return [=](SetupHeaderBits &header) {
        header.put(0, 16), header.put(0, 24), header.put(0, 24), header.put(0, 24);
        header.put(partitions - 1, 6), header.put(group_book, 8);
        for(unsigned long partition = 0; partition < partitions; partition++) {
            header.put(partition == 0 && !stage_books.empty() ? 1 : 0, 3), header.put(0, 1);
        }
        for(const unsigned long book : stage_books) {
            header.put(book, 8);
        }
    };
}
const Piece plain_residue = residue_of(1, 0);
/// A mapping of the submaps given (and each channel's submap where there are several), coupling steps
/// (magnitude and angle channels, one bit each for two channels), and the one floor and residue.
Piece mapping_of(unsigned long submaps, std::vector<unsigned long> channel_submaps,
                 std::vector<std::pair<unsigned long, unsigned long>> couplings) {
    return [=](SetupHeaderBits &header) {
        header.put(0, 16);
        header.put(submaps > 1 ? 1 : 0, 1);
        if(submaps > 1) {
            header.put(submaps - 1, 4);
        }
        header.put(couplings.empty() ? 0 : 1, 1);
        if(!couplings.empty()) {
            header.put(couplings.size() - 1, 8);
            for(const auto &[magnitude, angle] : couplings) {
                header.put(magnitude, 1), header.put(angle, 1);
            }
        }
        header.put(0, 2);
        if(submaps > 1) {
            for(const unsigned long submap : channel_submaps) {
                header.put(submap, 4);
            }
        }
        for(unsigned long submap = 0; submap < submaps; submap++) {
            header.put(0, 8), header.put(0, 8), header.put(0, 8);
        }
    };
}
const Piece plain_mapping = mapping_of(1, {}, {});

/// A floor of type 1 of partitions of one class of the dimensions given, and the posts given, in 7 bits.
Piece floor_1_of(unsigned long partitions, unsigned long dimensions, std::vector<unsigned long> posts) {
    return [=](SetupHeaderBits &header) {
        header.put(1, 16), header.put(partitions, 5);
        for(unsigned long partition = 0; partition < partitions; partition++) {
            header.put(0, 4);
        }
        if(partitions > 0) {
            header.put(dimensions - 1, 3), header.put(0, 2), header.put(0, 8);
        }
        header.put(0, 2), header.put(7, 4);
        for(const unsigned long post : posts) {
            header.put(post, 7);
        }
    };
}
std::vector<unsigned long> posts_from_1(std::size_t count) {
    std::vector<unsigned long> posts(count);
    std::iota(posts.begin(), posts.end(), 1UL);
    return posts;
}
/// A floor of type 0 of the one book given.
Piece floor_0_of(unsigned long book) {
    return [=](SetupHeaderBits &header) {
        header.put(0, 16), header.put(1, 8), header.put(1, 16), header.put(1, 16), header.put(0, 6), header.put(0, 8);
        header.put(0, 4), header.put(book, 8);
    };
}

TEST(VorbisSetupHeader, RefusesWhatLibvorbisRefusesOfEachPart) {
    // Each check of the header beside what it lets through, in headers that are whole otherwise.
    const Piece two_codes = dense_book(1, {1, 1});
    const Piece with_values = dense_book(1, {1, 1}, true);
    const Piece without_dimensions = dense_book(0, {1, 1}, true);
    const auto ordered = [](unsigned long entries, unsigned long count_bits, std::vector<unsigned long> counts) {
        return Piece([=](SetupHeaderBits &header) {
            header.put(0x564342, 24), header.put(1, 16), header.put(entries, 24), header.put(1, 1);
            header.put(0, 5); // the first length: 1
            unsigned long left = entries;
            for(const unsigned long count : counts) {
                int bits = 0;
                for(unsigned long value = left; value > 0; value >>= 1) {
                    bits++;
                }
                header.put(count, count_bits == 0 ? bits : static_cast<int>(count_bits));
                left -= std::min(count, left);
            }
            header.put(0, 4);
        });
    };
    struct Case {
        const char *what;
        Packet setup;
        bool stereo, taken;
    };
    const Case cases[] = {
        {"the least header", setup_with({two_codes}, plain_floor, plain_residue, plain_mapping), false, true},
        {"an ordered codebook of two codes of one bit",
         setup_with({ordered(2, 0, {2})}, plain_floor, plain_residue, plain_mapping), false, true},
        {"an ordered codebook of three codes of one bit",
         setup_with({ordered(3, 0, {3})}, plain_floor, plain_residue, plain_mapping), false, false},
        {"a codebook of 2^11 dimensions and 2^11 entries (24 bits of counts)",
         setup_with({two_codes, dense_book(1UL << 11, std::vector<int>(1UL << 11, 11))}, plain_floor, plain_residue,
                    plain_mapping),
         false, true},
        {"a codebook of 2^12 dimensions and 2^11 entries (25 bits)",
         setup_with({two_codes, dense_book(1UL << 12, std::vector<int>(1UL << 11, 11))}, plain_floor, plain_residue,
                    plain_mapping),
         false, false},
        {"63 posts of a floor",
         setup_with({two_codes}, floor_1_of(21, 3, posts_from_1(63)), plain_residue, plain_mapping), false, true},
        {"64 posts of a floor",
         setup_with({two_codes}, floor_1_of(16, 4, posts_from_1(64)), plain_residue, plain_mapping), false, false},
        {"a post given twice", setup_with({two_codes}, floor_1_of(1, 2, {5, 5}), plain_residue, plain_mapping), false,
         false},
        {"a post on the floor's start", setup_with({two_codes}, floor_1_of(1, 2, {0, 5}), plain_residue, plain_mapping),
         false, false},
        {"a floor of type 0 whose book has values",
         setup_with({two_codes, with_values}, floor_0_of(1), plain_residue, plain_mapping), false, true},
        {"a floor of type 0 whose book has no values",
         setup_with({two_codes}, floor_0_of(0), plain_residue, plain_mapping), false, false},
        {"a floor of type 0 whose book has no dimensions",
         setup_with({two_codes, without_dimensions}, floor_0_of(1), plain_residue, plain_mapping), false, false},
        {"a stage book with values",
         setup_with({two_codes, with_values}, plain_floor, residue_of(1, 0, {1}), plain_mapping), false, true},
        {"a stage book without values", setup_with({two_codes}, plain_floor, residue_of(1, 0, {0}), plain_mapping),
         false, false},
        {"two partitions of a partition book of two entries",
         setup_with({two_codes}, plain_floor, residue_of(2, 0), plain_mapping), false, true},
        {"three partitions of a partition book of two entries",
         setup_with({two_codes}, plain_floor, residue_of(3, 0), plain_mapping), false, false},
        {"a partition book without dimensions",
         setup_with({without_dimensions}, plain_floor, residue_of(1, 0), plain_mapping), false, false},
        {"a coupling of two channels", setup_with({two_codes}, plain_floor, plain_residue, mapping_of(1, {}, {{0, 1}})),
         true, true},
        {"a channel coupled with itself",
         setup_with({two_codes}, plain_floor, plain_residue, mapping_of(1, {}, {{1, 1}})), true, false},
        {"two submaps of the channels", setup_with({two_codes}, plain_floor, plain_residue, mapping_of(2, {1, 0}, {})),
         true, true},
        {"a channel of a submap beyond them",
         setup_with({two_codes}, plain_floor, plain_residue, mapping_of(2, {0, 2}, {})), true, false},
    };
    const std::array<Packet, 3> mono = headers_of("mono_22050.ogg");
    const std::array<Packet, 3> stereo = headers_of("stereo_44100.ogg");
    for(const Case &c : cases) {
        const std::array<Packet, 3> &headers = c.stereo ? stereo : mono;
        EXPECT_EQ(libvorbis_verdict(headers, c.setup).taken, c.taken) << c.what;
        expect_as_libvorbis(headers, c.setup, c.what);
    }
}

TEST(VorbisSetupHeader, TakesCodebooksWhoseUsedCodesFillTheirTreeExactly) {
    // Runs of unused entries longer and shorter than a 32-bit window, used codes at their ends; libvorbis's
    // synthesis must agree with each expectation.
    const auto with = [](std::size_t entries, std::vector<std::pair<std::size_t, int>> used) {
        std::vector<int> lengths(entries, 0);
        for(const auto &[entry, length] : used) {
            lengths[entry] = length;
        }
        return lengths;
    };
    struct Case {
        const char *what;
        std::vector<int> lengths;
        bool sparse, whole;
    };
    const Case cases[] = {
        {"two codes of one bit around 38 unused entries", with(40, {{0, 1}, {39, 1}}), true, true},
        {"a hole behind 38 unused entries", with(40, {{0, 1}, {39, 2}}), true, false},
        {"two codes of one bit around 98 unused entries", with(100, {{0, 1}, {99, 1}}), true, true},
        {"a hole behind 98 unused entries", with(100, {{0, 1}, {99, 2}}), true, false},
        {"codes of 1, 2 and 2 bits among unused entries", with(70, {{5, 2}, {33, 1}, {64, 2}}), true, true},
        {"one code too many among unused entries", with(70, {{5, 2}, {33, 1}, {40, 2}, {64, 2}}), true, false},
        {"a dense codebook of 1, 2 and 2 bits", {2, 1, 2}, false, true},
        {"a dense codebook with a hole", {2, 1, 3}, false, false},
        {"a dense codebook of sixteen codes of 4 bits", std::vector<int>(16, 4), false, true},
        {"a dense codebook of fifteen codes of 4 bits", std::vector<int>(15, 4), false, false},
        // One code alone is taken only as the one-bit code that stands for no bits at all.
        {"one code of one bit", {1}, false, true},
        {"one code of two bits", {2}, false, false},
        {"one code of one bit among unused entries", with(40, {{20, 1}}), true, true},
        {"one code of two bits among unused entries", with(40, {{20, 2}}), true, false},
    };
    const std::array<Packet, 3> headers = headers_of("mono_22050.ogg");
    for(const Case &c : cases) {
        const Packet setup = setup_of(c.lengths, c.sparse, {false});
        const std::optional<SetupHeader> header =
            Gantrel::Vorbis::read_setup_header(setup.data(), static_cast<long>(setup.size()), 1);
        ASSERT_TRUE(header.has_value()) << c.what;
        EXPECT_EQ(header->codebooks_decodable, c.whole) << c.what;
        const Verdict libvorbis = libvorbis_verdict(headers, setup);
        EXPECT_TRUE(libvorbis.taken) << c.what;
        EXPECT_EQ(libvorbis.decodable, c.whole) << c.what;
    }
}

TEST(VorbisSetupHeader, KnowsEachPacketsBlockFromItsModeAndSize) {
    // With up to 32 modes a one-byte packet holds a long block's flags of its neighbours; with more, its
    // mode takes six bits, and a one-byte packet of a long block is no block.
    const std::array<Packet, 3> headers = headers_of("mono_22050.ogg");
    for(const std::size_t modes : {1u, 2u, 3u, 32u, 33u, 64u}) {
        std::vector<bool> long_modes(modes);
        for(std::size_t mode = 0; mode < modes; mode++) {
            long_modes[mode] = mode % 3 == 1;
        }
        SCOPED_TRACE(std::to_string(modes) + " modes");
        expect_as_libvorbis(headers, setup_of({1, 1}, false, long_modes), "the header");
    }
    const Packet many = setup_of({1, 1}, false, std::vector<bool>(33, true));
    const SetupHeader header = *Gantrel::Vorbis::read_setup_header(many.data(), static_cast<long>(many.size()), 1);
    EXPECT_EQ(header.block_of(0x02, 1), SetupHeader::Block::none);
    EXPECT_EQ(header.block_of(0x02, 2), SetupHeader::Block::long_block);
    EXPECT_EQ(header.block_of(0x03, 2), SetupHeader::Block::none); // no audio packet
    EXPECT_EQ(header.block_of(0x42, 2), SetupHeader::Block::none); // mode 33 of 0 to 32
}

} // namespace
