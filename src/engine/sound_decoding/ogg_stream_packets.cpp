#include "engine/sound_decoding/ogg_stream_packets.hpp"

#include <climits>
#include <cstring>
#include <stdexcept>

#include "engine/sound_decoding/ogg_page_layout.hpp"

namespace Gantrel::Ogg {

int StreamPackets::page_in(const ogg_page &page) {
    if(ogg_page_serialno(&page) != serial_ || ogg_page_version(&page) != 0) {
        return -1;
    }

    // What the page before holds is found now, in order, so that this page's packets follow it.
    for(Packet packet; next_of_page(packet);) {
        pending_.push_back(packet);
    }
    // Once every packet is given, the joined bytes are only those of a packet still running on.
    if(given_ == pending_.size()) {
        pending_.clear();
        given_ = 0;
        if(partial_ && partial_packet_.data == nullptr) {
            const auto bytes = static_cast<std::size_t>(partial_packet_.bytes);
            std::memmove(joined_.data(), joined_.data() + partial_packet_.joined_at, bytes);
            joined_.resize(bytes);
            partial_packet_.joined_at = 0;
        }
        else {
            joined_.clear();
        }
    }

    // Page numbers count as a long does, wrapping as it does where the numbers reach its limit.
    const long page_number = ogg_page_pageno(&page);
    if(page_number != next_page_number_) {
        partial_ = false;
        if(next_page_number_ != -1) {
            pending_.push_back({nullptr, 0, 0, -1, gap});
        }
    }
    next_page_number_ = static_cast<long>(static_cast<unsigned long>(page_number) + 1);

    segments_ = page.header + PageHeader::fixed_size;
    segment_count_ = page.header[PageHeader::segment_count_at];
    segment_ = 0;
    body_ = page.body;
    page_begins_ = ogg_page_bos(&page) != 0;
    // The rest of a packet whose start is not there is skipped; so is its flag of a stream's start.
    if(ogg_page_continued(&page) != 0 && !partial_) {
        page_begins_ = false;
        while(segment_ < segment_count_) {
            const unsigned value = segments_[segment_++];
            body_ += value;
            if(value < 255) {
                break;
            }
        }
    }
    last_whole_ = segment_count_ - 1;
    while(last_whole_ >= segment_ && segments_[last_whole_] == 255) {
        last_whole_--;
    }
    page_granule_position_ = ogg_page_granulepos(&page);

    // The flag of the stream's end goes to the last packet not yet given, whole or not: the one of the
    // page's last segment, or one from before where the page adds none.
    page_ends_ = ogg_page_eos(&page) != 0;
    if(page_ends_) {
        ended_ = true;
        if(segment_ == segment_count_) {
            if(partial_) {
                partial_packet_.flags |= ends_stream;
            }
            else if(given_ < pending_.size()) {
                pending_.back().flags |= ends_stream;
            }
        }
    }
    return 0;
}

bool StreamPackets::next_of_page(Packet &packet) {
    // Each run of segments up to one of less than 255 bytes ends a packet; a run to the page's end goes on
    // in the next page.
    while(segment_ < segment_count_) {
        const unsigned char *start = body_;
        unsigned value = 0;
        const auto length = static_cast<std::size_t>(segment_run(segment_, value));
        body_ += length;
        const bool whole = value < 255;
        const bool last_segment = segment_ == segment_count_;
        std::uint16_t flags = page_begins_ ? begins_stream : 0;
        page_begins_ = false;
        if(page_ends_ && last_segment) {
            flags |= ends_stream;
        }
        const std::int64_t granule_position = segment_ - 1 == last_whole_ ? page_granule_position_ : -1;
        if(partial_) {
            // The start flag of a page that goes on with a packet is not the packet's.
            add_to_partial(start, length);
            partial_packet_.flags |= flags & ends_stream;
            if(whole) {
                packet = partial_packet_;
                packet.granule_position = granule_position;
                partial_ = false;
                return true;
            }
        }
        else if(whole) {
            packet = {start, 0, static_cast<long>(length), granule_position, flags};
            return true;
        }
        else {
            partial_ = true;
            partial_packet_ = {start, 0, static_cast<long>(length), -1, flags};
        }
    }
    return false;
}

void StreamPackets::add_to_partial(const unsigned char *bytes, std::size_t count) {
    if(count > static_cast<std::size_t>(LONG_MAX - partial_packet_.bytes)) {
        throw std::length_error("Ogg packet runs over more bytes than it can count");
    }
    if(partial_packet_.data != nullptr) {
        // It runs over a page for the first time: its bytes so far are joined first.
        partial_packet_.joined_at = joined_.size();
        joined_.insert(joined_.end(), partial_packet_.data,
                       partial_packet_.data + static_cast<std::size_t>(partial_packet_.bytes));
        partial_packet_.data = nullptr;
    }
    joined_.insert(joined_.end(), bytes, bytes + count);
    partial_packet_.bytes += static_cast<long>(count);
}

void StreamPackets::give(const Packet &from, ogg_packet &packet) {
    // libvorbis only reads a packet's bytes.
    packet.packet = const_cast<unsigned char *>(from.data != nullptr ? from.data : joined_.data() + from.joined_at);
    packet.bytes = from.bytes;
    packet.b_o_s = from.flags & begins_stream;
    packet.e_o_s = from.flags & ends_stream;
    packet.granulepos = from.granule_position;
    packet.packetno = packet_number_++;
}

int StreamPackets::packet_out_of_others(ogg_packet &packet) {
    if(given_ < pending_.size()) {
        const Packet &next = pending_[given_++];
        if((next.flags & gap) != 0) {
            packet_number_++;
            return -1;
        }
        give(next, packet);
        return 1;
    }
    Packet next;
    if(!next_of_page(next)) {
        return 0;
    }
    give(next, packet);
    return 1;
}

} // namespace Gantrel::Ogg
