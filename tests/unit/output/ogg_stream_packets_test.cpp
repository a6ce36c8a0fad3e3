// The packets that Gantrel::Ogg::StreamPackets splits from pages, against libogg's stream state given the
// same pages and asked in the same order: every answer, packet number, granule position, flag and byte.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <ogg/ogg.h>

#include "engine/sound_decoding/ogg_page_layout.hpp"
#include "engine/sound_decoding/ogg_stream_packets.hpp"

namespace {

namespace PageHeader = Gantrel::Ogg::PageHeader;

constexpr int serial = 0x5EED;

/// A page as the stream state reads it: no checksum, which the pages' reader checks before.
struct Page {
    // Only the low 32 bits reach the header, so a number counted past 0xFFFFFFFF is written as 0.
    unsigned long number;
    unsigned flags; ///< 1 continued, 2 begins the stream, 4 ends it
    // Lacing values as Ogg defines them: 255 carries the packet on, a lower value ends it. {30, 0,
    // 255, 0} holds packets of 30, 0 and 255 bytes; a trailing 255 leaves one unfinished. The
    // count is written in one byte, so a page can have at most 255 of them.
    std::vector<unsigned char> segments;
    std::int64_t granule_position = 1000;
    int page_serial = serial;
    unsigned char version = 0;
};

constexpr unsigned continued = 1;
constexpr unsigned begins = 2;
constexpr unsigned ends = 4;

/// A step: a page taken in, or up to `packets` packets asked for (-1: until there is none).
struct Step {
    // Selects which of the other two members counts; the factories below leave the unused one
    // empty or 0.
    bool is_page;
    Page page;
    int packets;
};

Step page(unsigned long number, unsigned flags, std::vector<unsigned char> segments) {
    return {true, {number, flags, std::move(segments)}, 0};
}
Step drain(int packets = -1) {
    return {false, {}, packets};
}

/// The bytes of a page: the header's fields where libogg reads them, and a body of bytes that no other
/// page of the run has.
struct PageBytes {
    std::vector<unsigned char> header;
    std::vector<unsigned char> body;

    // The counter belongs to the caller and runs on from page to page, so a body picks up the byte
    // pattern where the last one stopped.
    PageBytes(const Page &page, unsigned &next_byte) : header(PageHeader::fixed_size + page.segments.size()) {
        std::memcpy(header.data(), "OggS", 4);
        header[4] = page.version;
        header[5] = static_cast<unsigned char>(page.flags);
        // Fields are little-endian. The position is made unsigned before the shifts, so −1 becomes
        // eight bytes of 0xFF. The first four rounds also write the serial number at 14 and the
        // page number at 18; the checksum after them stays zero.
        for(int i = 0; i < 8; i++) {
            header[PageHeader::granule_position_at + i] =
                static_cast<unsigned char>(static_cast<std::uint64_t>(page.granule_position) >> (8 * i));
            if(i < 4) {
                header[14 + i] = static_cast<unsigned char>(static_cast<unsigned>(page.page_serial) >> (8 * i));
                header[18 + i] = static_cast<unsigned char>(page.number >> (8 * i));
            }
        }
        header[PageHeader::segment_count_at] = static_cast<unsigned char>(page.segments.size());
        std::size_t body_size = 0;
        for(std::size_t i = 0; i < page.segments.size(); i++) {
            header[PageHeader::fixed_size + i] = page.segments[i];
            // The body is as long as its lacing values added up: {255, 17, 9} needs 281 bytes.
            body_size += page.segments[i];
        }
        body.resize(body_size);
        for(auto &byte : body) {
            // The product is shifted, then cut to its low byte: counters 0, 1, 2, 3 give 0, 16,
            // 32, 49. Neighbouring bytes differ by 16 or 17 (modulo 256), so a packet that starts
            // one byte off fails the comparison.
            byte = static_cast<unsigned char>(next_byte++ * 131 >> 3);
        }
    }

    ogg_page as_page() {
        // The pointers lead into this object's own vectors, so it has to outlive the use of the
        // page.
        return {header.data(), static_cast<long>(header.size()), body.data(), static_cast<long>(body.size())};
    }
};

// One text for all the fields, so that a mismatch prints both packets whole. The bytes themselves
// are compared apart from it.
std::string described(const ogg_packet &packet) {
    std::ostringstream text;
    text << "packet " << packet.packetno << ": " << packet.bytes << " bytes, granule " << packet.granulepos
         << ", b_o_s " << packet.b_o_s << ", e_o_s " << packet.e_o_s;
    return text.str();
}

/// Plays the steps on both and compares each answer; the pages' bytes stay until the end.
void expect_as_libogg(const std::vector<Step> &steps) {
    ogg_stream_state reference;
    ogg_stream_init(&reference, serial);
    Gantrel::Ogg::StreamPackets packets(serial);
    std::vector<PageBytes> pages;
    // Room for a page per step, so adding pages never moves the earlier ones.
    pages.reserve(steps.size());
    unsigned next_byte = 0;
    for(std::size_t index = 0; index < steps.size(); index++) {
        SCOPED_TRACE("step " + std::to_string(index));
        const Step &step = steps[index];
        if(step.is_page) {
            ogg_page page = pages.emplace_back(step.page, next_byte).as_page();
            // Both take the same page; libogg answers 0 when it accepts it and −1 when it refuses
            // it.
            ASSERT_EQ(packets.page_in(page), ogg_stream_pagein(&reference, &page));
            ASSERT_EQ(packets.ended(), ogg_stream_eos(&reference) != 0);
            continue;
        }
        // An answer of −1, a gap, counts as one asked and the loop goes on; only 0 ends a step
        // without a limit.
        for(int asked = 0; step.packets < 0 || asked < step.packets; asked++) {
            ogg_packet expected{}, got{};
            const int result = ogg_stream_packetout(&reference, &expected);
            ASSERT_EQ(packets.packet_out(got), result) << "packet " << asked << " of the step";
            // The packet's fields are compared only for an answer of 1, since with 0 or −1 there
            // is no packet to look at.
            if(result == 1) {
                ASSERT_EQ(described(got), described(expected));
                // The descriptions matched just before, so both packets have this length and the
                // comparison stays inside both.
                ASSERT_EQ(std::memcmp(got.packet, expected.packet, static_cast<std::size_t>(got.bytes)), 0)
                    << described(got);
            }
            if(result == 0) {
                break;
            }
        }
    }
    ogg_stream_clear(&reference);
}

TEST(OggStreamPackets, SplitsPagesAsLiboggDoes) {
    struct Case {
        const char *what;
        std::vector<Step> steps;
    };
    // Parentheses, not braces: 255 values of 255, the fullest page possible, with a body of 65025
    // bytes in which no packet ends.
    const std::vector<unsigned char> long_run(255, 255);
    // In the first case page 0 gives packets of 30, 0 and 255 bytes and begins one with 510. Page
    // 1 adds 255 and page 2 adds 255 + 17, so it comes out with 1037 bytes, followed by one of 9.
    const Case cases[] = {
        {"packets within a page and across three pages, zero bytes long or ending on 255",
         {page(0, begins, {30, 0, 255, 0, 255, 255}), drain(), page(1, continued, {255}), drain(),
          page(2, continued, {255, 17, 9}), drain(), page(3, ends, {4}), drain()}},
        {"a page out of sequence loses the packet begun before it and leaves a gap",
         {page(0, begins, {10, 255}), drain(), page(2, continued, {255, 3, 7}), drain(), page(3, 0, {5}), drain()}},
        {"a continued page with nothing begun before skips its first packet's rest",
         {page(0, begins | continued, {255, 255, 40, 12}), drain(), page(1, continued, {20, 30}), drain()}},
        {"a continued page whose segments all continue skips them all, its start flag too",
         {page(0, begins | continued, long_run), drain(), page(1, 0, {255, 1}), drain()}},
        {"a page not flagged as continued goes on with the packet begun before it",
         {page(0, begins, {255}), drain(), page(1, 0, {255, 1, 2}), drain()}},
        {"a page flagged as beginning the stream in the middle of a packet",
         {page(0, 0, {255}), page(1, begins, {2, 3}), drain()}},
        {"a first page numbered other than 0 begins with a gap",
         {page(5, begins, {8}), drain(), page(6, 0, {9}), drain()}},
        {"the page number counts as a long, and no gap follows a page one less than the first",
         {page(0xFFFFFFFD, begins, {255}), page(0xFFFFFFFE, 0, {255}), drain(), page(7, 0, {1, 255}), drain(),
          page(0xFFFFFFFF, 0, {2}), page(0, 0, {3}), drain(), page(0x7FFFFFFF, 0, {4}), page(0x80000000, 0, {5}),
          drain()}},
        {"an end page without segments flags the last packet not yet given",
         {page(0, begins, {6, 7, 8}), drain(1), page(1, ends, {}), drain()}},
        {"an end page flags a packet still running on, which ends on a later page",
         {page(0, begins, {5, 255}), drain(), page(1, ends, {255}), drain(), page(2, 0, {9}), drain()}},
        {"an end page after everything was given flags nothing",
         {page(0, begins, {6}), drain(), page(1, ends, {}), drain(), page(2, 0, {4}), drain()}},
        {"pages taken in before their packets are asked for, joined packets among them",
         {page(0, begins, {255, 1, 255}), page(1, continued, {255, 2, 255}), page(2, continued, {3, 255}), drain(2),
          page(3, continued, {4}), page(5, 0, {255}), page(6, continued, {6, 7}), drain()}},
        {"a packet that ends where it began a page after a gap",
         {page(0, begins, {255}), page(2, continued | ends, {255, 0}), drain()}},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Its fatal assertions leave only the helper, so the cases after a failed one still run.
        expect_as_libogg(c.steps);
    }
}

TEST(OggStreamPackets, RefusesAnotherStreamsPagesAndOtherVersionsAndGoesOn) {
    std::vector<Step> steps = {page(0, begins, {255, 9}), page(1, continued, {255})};
    // Both refused pages bear number 2. They must not count in the sequence, or the true page 2
    // that comes later would look out of order and leave a gap.
    Step other_serial = page(2, continued, {4});
    other_serial.page.page_serial = serial + 1;
    Step other_version = page(2, continued, {5});
    other_version.page.version = 1;
    steps.insert(steps.end(), {other_serial, other_version, drain(), page(2, continued | ends, {6}), drain()});
    expect_as_libogg(steps);
}

TEST(OggStreamPackets, RandomPagesAndAsksGiveLiboggsPackets) {
    // Pages mostly in sequence, with every flag, runs of 255 and all the lengths that end packets, asked
    // for at random moments.
    std::mt19937 random(0x0995);
    // The fixed seed makes the runs repeatable, but they share one generator: adding or removing a
    // draw changes everything after it.
    for(int run = 0; run < 3000; run++) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::vector<Step> steps;
        // One run in eight starts at an arbitrary 32-bit number, the others at 0.
        unsigned long number = random() % 8 == 0 ? random() : 0;
        const int page_count = static_cast<int>(random() % 12);
        for(int p = 0; p < page_count; p++) {
            std::vector<unsigned char> segments(random() % 9);
            for(auto &segment : segments) {
                const unsigned kind = random() % 4;
                // Half the values are 255, a quarter are 0 to 3 and a quarter 0 to 254, so packets
                // often cross pages and very short ones are common.
                segment = static_cast<unsigned char>(kind < 2 ? 255 : kind == 2 ? random() % 4 : random() % 255);
            }
            Step step = page(number, random() % 8, segments);
            step.page.granule_position = static_cast<std::int64_t>(random() % 3) - 1;
            // About one page in sixteen is another stream's and is refused. The number moves on
            // below all the same, so the next accepted page may follow a gap.
            if(random() % 16 == 0) {
                step.page.page_serial = serial ^ 1;
            }
            steps.push_back(step);
            const unsigned next = random() % 10;
            // Of ten draws, seven go to the next number, two skip one, as if a page were lost, and
            // one repeats the number.
            number = next < 7 ? number + 1 : next < 9 ? number + 2 : number;
            if(random() % 3 != 0) {
                // Half of these ask until nothing is left, the rest for 0 to 2 packets, so packets
                // can wait while further pages come in.
                steps.push_back(drain(random() % 2 == 0 ? -1 : static_cast<int>(random() % 3)));
            }
        }
        // Takes out whatever is still waiting, so that no packet goes uncompared; with no pages at
        // all it asks an empty stream.
        steps.push_back(drain());
        expect_as_libogg(steps);
        // A fatal failure in the helper does not end this function, so without the check the
        // remaining runs would go on after the first mismatch.
        if(testing::Test::HasFatalFailure()) {
            return;
        }
    }
}

} // namespace
