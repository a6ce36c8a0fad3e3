// The packets of one logical Ogg stream, split from its pages exactly as libogg's stream state splits
// them (ogg_stream_pagein and ogg_stream_packetout: the same packets, numbers, granule positions, flags
// and gaps for any pages, in any order), but without copying the pages: a packet that lies in one page
// is given where it lies in the caller's data, and only a packet that runs over pages is joined.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <ogg/ogg.h>

namespace Gantrel::Ogg {

class StreamPackets {
public:
    explicit StreamPackets(int serial) : serial_(serial) {}

    /// Takes in a whole page, whose bytes must stay where they are while the stream is read: 0 when taken,
    /// -1 for a page of another stream or of an Ogg version after 0 (which leaves the stream as it was).
    /// A page that is not the next one in number loses the packet begun before it and, but for the very
    /// first page numbered 0, makes a gap.
    int page_in(const ogg_page &page);

    /// The next whole packet taken in: 1 with the packet, 0 when there is none yet, -1 for a gap (which
    /// also counts as a packet). The packet's bytes stay good until the next page is taken in.
    int packet_out(ogg_packet &packet) {
        // Most packets lie within the page being split, with nothing before them.
        if(given_ == pending_.size() && !partial_ && segment_ < segment_count_) {
            int segment = segment_;
            unsigned value = 0;
            const long length = segment_run(segment, value);
            if(value < 255) {
                segment_ = segment;
                packet.packet = const_cast<unsigned char *>(body_); // libvorbis only reads a packet's bytes
                body_ += length;
                packet.bytes = length;
                packet.b_o_s = page_begins_ ? begins_stream : 0;
                page_begins_ = false;
                packet.e_o_s = page_ends_ && segment == segment_count_ ? ends_stream : 0;
                packet.granulepos = segment - 1 == last_whole_ ? page_granule_position_ : -1;
                packet.packetno = packet_number_++;
                return 1;
            }
        }
        return packet_out_of_others(packet);
    }

    /// Gives each of the next packets while it is a plain one, as packet_out would give it, to
    /// `take(bytes, size, number)`: a packet that lies within the page being split, with nothing before
    /// it, that does not begin the stream and ends before the page's last whole packet (so that it has no
    /// granule position and does not end the stream either). For reading many packets quickly; when
    /// `take` throws, the stream is not to be read on.
    template <class Take>
    void take_plain_packets(Take &&take) {
        if(given_ != pending_.size() || partial_ || page_begins_) {
            return;
        }
        while(segment_ < last_whole_) {
            int segment = segment_;
            unsigned value = 0;
            const long length = segment_run(segment, value);
            if(segment - 1 == last_whole_) {
                return;
            }
            const unsigned char *bytes = body_;
            segment_ = segment;
            body_ += length;
            take(bytes, length, packet_number_++);
        }
    }

    /// Whether a page that ends the stream was taken in.
    bool ended() const { return ended_; }

private:
    /// A packet taken in whole, or a gap.
    struct Packet {
        const unsigned char *data; ///< where it lies in a page, or nothing when it was joined
        std::size_t joined_at;     ///< where it lies in joined_ otherwise
        long bytes;
        std::int64_t granule_position;
        std::uint16_t flags;
    };
    static constexpr std::uint16_t begins_stream = 0x100;
    static constexpr std::uint16_t ends_stream = 0x200;
    static constexpr std::uint16_t gap = 0x400;

    /// The bytes of the segments from `segment` on up to one of less than 255 bytes or the page's end,
    /// with `segment` moved past them and `last` the last one's size.
    long segment_run(int &segment, unsigned &last) const {
        long length = 0;
        do {
            last = segments_[segment++];
            length += static_cast<long>(last);
        } while(last == 255 && segment < segment_count_);
        return length;
    }

    /// The next whole packet that the segments of the page being split end, false when they end none
    /// more (the rest of them then begins or goes on with the partial packet).
    bool next_of_page(Packet &packet);
    /// Adds the bytes of a packet's segments that a page holds to the partial packet.
    void add_to_partial(const unsigned char *bytes, std::size_t count);
    void give(const Packet &from, ogg_packet &packet);
    /// packet_out for the packets that pending ones precede or that run over pages.
    int packet_out_of_others(ogg_packet &packet);

    int serial_;
    /// The number that the next page should have (after a page numbered one less than the first, none).
    long next_page_number_ = 0;
    std::int64_t packet_number_ = 0;
    bool ended_ = false;

    // The page being split: its packets are found as they are asked for, after those pending before it.
    const unsigned char *segments_ = nullptr;
    int segment_count_ = 0;
    int segment_ = 0;
    const unsigned char *body_ = nullptr;
    /// The segment that ends the page's last whole packet, which has its granule position (-1: none).
    int last_whole_ = -1;
    std::int64_t page_granule_position_ = -1;
    /// Whether the next packet begun on the page begins the stream.
    bool page_begins_ = false;
    /// Whether the packet of the page's last segment ends the stream.
    bool page_ends_ = false;

    /// The whole packets of earlier pages not yet given, from pending_[given_] on, and gaps.
    std::vector<Packet> pending_;
    std::size_t given_ = 0;
    /// The packet begun on a page and not yet ended (granule_position unused).
    bool partial_ = false;
    Packet partial_packet_{};
    /// The bytes of the packets that run over pages.
    std::vector<unsigned char> joined_;
};

} // namespace Gantrel::Ogg
