// Ogg Vorbis data in memory: its pages read where they lie, split into packets as libogg splits them and
// decoded with libvorbis, and measured by the same reading with the samples counted instead of decoded.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <vornelt/output/sound_decoding.hpp>

#include "engine/sound_decoding/ogg_page_checksum.hpp"
#include "engine/sound_decoding/ogg_page_layout.hpp"
#include "engine/sound_decoding/ogg_stream_packets.hpp"
#include "engine/sound_decoding/pcm_samples.hpp"
#include "engine/sound_decoding/vorbis_frame_count.hpp"
#include "engine/sound_decoding/vorbis_setup_header.hpp"

namespace Gantrel {

namespace {

using Container = SoundReader::OggVorbisContainer;

constexpr std::size_t chunk_size = 4096;
constexpr unsigned output_bits = 24;

[[noreturn]] void fail(const char *message) {
    throw std::runtime_error(message);
}

/// A failure that leaves no Vorbis stream to read: no page, no headers, or headers that libvorbis does
/// not take. The measuring functions give their own text for it.
class Unreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail_unreadable(const char *message) {
    throw Unreadable(message);
}

constexpr const char *too_large = "Ogg file decodes to more samples than memory can hold";

/// A hole, a damaged page or a cut in the data.
[[noreturn]] void fail_damaged() {
    fail("Ogg file has missing or corrupt data");
}

[[noreturn]] void fail_chain() {
    fail("Chained Ogg streams differ in sample rate or channel count");
}

/// The pages of the caller's data, found where they lie, as libogg's sync state finds them in the bytes
/// handed to it (ogg_sync_pageseek) but without copying them: the data is taken in a chunk at a time,
/// and a page is given once the bytes taken in hold it whole with its right checksum.
class OggInput {
public:
    OggInput(const std::byte *data, std::size_t size)
        : data_(reinterpret_cast<const unsigned char *>(data)), size_(size) {}

    /// Takes in up to one chunk more of the data; returns how many bytes it took.
    std::size_t take_chunk() {
        std::size_t count = std::min(chunk_size, size_ - position_);
        position_ += count;
        return count;
    }

    /// The byte count of the next whole page, 0 when the bytes taken in hold no whole page yet, minus the
    /// count of bytes skipped when they begin no page (asking again goes on after them).
    long page_out(ogg_page &page) {
        using namespace Ogg::PageHeader;
        const unsigned char *at = data_ + used_;
        const std::size_t bytes = position_ - used_;
        if(bytes < fixed_size) {
            return 0;
        }
        if(std::memcmp(at, "OggS", 4) == 0) {
            const std::size_t segments = at[segment_count_at];
            const std::size_t header = fixed_size + segments;
            if(bytes < header) {
                return 0;
            }
            std::size_t body = 0;
            for(std::size_t segment = 0; segment < segments; segment++) {
                body += at[fixed_size + segment];
            }
            if(header + body > bytes) {
                return 0;
            }
            if(OggChecksum::of_page(at, header + body) == OggChecksum::recorded(at)) {
                // The page is only read.
                page.header = const_cast<unsigned char *>(at);
                page.header_len = static_cast<long>(header);
                page.body = const_cast<unsigned char *>(at) + header;
                page.body_len = static_cast<long>(body);
                used_ += header + body;
                return static_cast<long>(header + body);
            }
        }
        // No page here: on to the next byte that may begin one.
        const auto *next = static_cast<const unsigned char *>(std::memchr(at + 1, 'O', bytes - 1));
        const std::size_t skipped = next != nullptr ? static_cast<std::size_t>(next - at) : bytes;
        used_ += skipped;
        return -static_cast<long>(skipped);
    }

    /// Whether the data, all taken in, ends inside a page: what is left of it holds the capture pattern
    /// of a page that it does not hold whole. (A cut inside those four bytes leaves what cannot be told
    /// from bytes that belong to no page.)
    bool ends_inside_page() const {
        static constexpr unsigned char capture[] = {'O', 'g', 'g', 'S'};
        const auto *rest = data_ + used_;
        const auto *end = data_ + position_;
        return position_ == size_ && std::search(rest, end, std::begin(capture), std::end(capture)) != end;
    }

    /// The next whole page of the data, skipping bytes that belong to no page and taking in more of the
    /// data as needed: false when the data ends first.
    bool next_page(ogg_page &page) {
        for(;;) {
            long result = page_out(page);
            if(result > 0) {
                return true;
            }
            if(result == 0 && take_chunk() == 0) {
                return false;
            }
        }
    }

private:
    const unsigned char *data_;
    std::size_t size_;
    /// The bytes taken in.
    std::size_t position_ = 0;
    /// The bytes of the data that the pages taken out and the bytes skipped hold.
    std::size_t used_ = 0;
};

/// The decoder structures of one logical stream, cleared in the reverse order of their set-up.
class VorbisStream {
public:
    explicit VorbisStream(int serial) : packets_(serial) {
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
    }
    ~VorbisStream() {
        if(synthesis_ready_) {
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
        }
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    VorbisStream(const VorbisStream &) = delete;
    VorbisStream &operator=(const VorbisStream &) = delete;

    Ogg::StreamPackets &packets() { return packets_; }
    const vorbis_info &info() const { return info_; }

    int header_in(ogg_packet &packet) { return vorbis_synthesis_headerin(&info_, &comment_, &packet); }

    void start_synthesis() {
        if(vorbis_synthesis_init(&dsp_, &info_) != 0) {
            fail_unreadable("Invalid or corrupt Ogg header");
        }
        vorbis_block_init(&dsp_, &block_);
        synthesis_ready_ = true;
    }

    /// Decodes one audio packet and appends its sample frames to `pcm` as 24-bit integers, interleaved.
    void decode(ogg_packet &packet, std::vector<std::byte> &pcm) {
        if(vorbis_synthesis(&block_, &packet) == 0) {
            vorbis_synthesis_blockin(&dsp_, &block_);
        }
        auto channels = static_cast<unsigned>(info_.channels);
        int batch_frames = static_cast<int>(chunk_size / channels);
        float **samples = nullptr;
        int frames = 0;
        while((frames = vorbis_synthesis_pcmout(&dsp_, &samples)) > 0) {
            int taken = std::min(frames, batch_frames);
            // Converted where the cache holds them and appended from there, so that the output is
            // written once.
            std::byte *end = Pcm::interleave_24_bits(samples, channels, static_cast<std::size_t>(taken), batch_.data());
            pcm.insert(pcm.end(), batch_.data(), end);
            vorbis_synthesis_read(&dsp_, taken);
        }
    }

private:
    Ogg::StreamPackets packets_;
    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_;
    vorbis_block block_;
    bool synthesis_ready_ = false;
    /// A batch of converted samples, with the byte that the conversion may write past them.
    std::array<std::byte, chunk_size * 3 + 1> batch_;
};

/// The PCM bytes that the data will most likely decode to, from the granule position (the frame count)
/// of its last page, to size the output once. Only a hint: a chain's last page counts only its own
/// link, and a last page may claim anything. It is trusted only as far as the data can plausibly hold
/// samples: Vorbis packs a 24-bit sample into no less than about a fiftieth of its size even at its
/// lowest rates, so a claim beyond 64 times the data's size is ignored.
std::size_t expected_pcm_size(const std::byte *data, std::size_t size, unsigned channels) {
    using namespace Ogg::PageHeader;
    constexpr std::size_t largest_page = fixed_size + 255 + 255 * 255;
    constexpr std::uint64_t largest_ratio = 64;
    if(size < fixed_size) {
        return 0;
    }
    std::size_t first = size > largest_page ? size - largest_page : 0;
    for(std::size_t at = size - fixed_size + 1; at-- > first;) {
        if(std::memcmp(data + at, "OggS", 4) == 0) {
            std::uint64_t granule = 0;
            std::memcpy(&granule, data + at + granule_position_at, sizeof granule); // little-endian, as is the machine
            std::uint64_t limit = std::uint64_t{size} * largest_ratio;
            if(granule > limit || granule * channels * 3 > limit) {
                return 0;
            }
            return static_cast<std::size_t>(granule * channels * 3);
        }
    }
    return 0;
}

/// Sizes the output for the hint when that much memory can be had; the output grows as it must
/// otherwise.
void reserve_for(std::vector<std::byte> &pcm, std::uint64_t expected) {
    if(expected > pcm.max_size()) {
        return;
    }
    try {
        pcm.reserve(static_cast<std::size_t>(expected));
    }
    catch(const std::bad_alloc &) {
    }
}

/// Reads the second and third header packets of the stream (comments and codebooks), which the output
/// takes in.
template <class Output>
void read_secondary_headers(OggInput &input, VorbisStream &stream, Output &output) {
    int headers = 0;
    ogg_page page;
    ogg_packet packet;
    while(headers < 2) {
        while(headers < 2) {
            long result = input.page_out(page);
            if(result == 0) {
                break;
            }
            if(result < 0) {
                continue; // bytes skipped to the next page; the packets tell whether anything was lost
            }
            stream.packets().page_in(page); // another stream's page is refused and ignored
            while(headers < 2) {
                result = stream.packets().packet_out(packet);
                if(result == 0) {
                    break;
                }
                if(result < 0 || output.header_in(stream, packet, headers + 1) < 0) {
                    fail_unreadable("Secondary header is invalid");
                }
                headers++;
            }
        }
        // One more chunk is taken in after the last header too, as the decoding starts with it.
        if(input.take_chunk() == 0 && headers < 2) {
            fail_unreadable("Ogg file ended before all headers were read");
        }
    }
}

/// How the decoding of a logical stream ended.
enum class StreamEnd {
    end_page,    ///< at its last page
    next_stream, ///< at the first page of another stream, which the page given to decode_stream now holds
    end_of_data, ///< the data ended first, between two pages
};

/// The samples that packets decode to, appended to the PCM bytes.
class DecodedSamples {
public:
    explicit DecodedSamples(std::vector<std::byte> &pcm) : pcm_(pcm) {}

    /// Sizes the output for the data's first stream, whose channel count all streams share.
    void first_stream(const std::byte *data, std::size_t size, unsigned channels) {
        frame_size_ = 3 * channels;
        reserve_for(pcm_, expected_pcm_size(data, size, channels));
    }

    /// Takes in the header packet of the number given (1 the comments, 2 the codebooks) as libvorbis
    /// does: negative where it refuses it.
    int header_in(VorbisStream &stream, ogg_packet &packet, int) { return stream.header_in(packet); }

    void start(VorbisStream &stream) { stream.start_synthesis(); }

    /// Packets are decoded one at a time.
    std::uint64_t take_plain_packets(VorbisStream &) { return 0; }

    /// Decodes the packet; returns the frames it gave.
    std::size_t take(VorbisStream &stream, ogg_packet &packet) {
        const std::size_t before = pcm_.size();
        stream.decode(packet, pcm_);
        return (pcm_.size() - before) / frame_size_;
    }

private:
    std::vector<std::byte> &pcm_;
    std::size_t frame_size_ = 3;
};

/// The frames that packets decode to, counted from their block sizes without setting up the synthesis:
/// the setup header is read as libvorbis reads it, and the codebooks that the synthesis would refuse are
/// refused alike.
class CountedFrames {
public:
    void first_stream(const std::byte *, std::size_t, unsigned) {}

    /// libvorbis takes in the comments; the setup header is read here.
    int header_in(VorbisStream &stream, ogg_packet &packet, int number) {
        if(number == 1) {
            return stream.header_in(packet);
        }
        setup_ = Vorbis::read_setup_header(packet.packet, packet.bytes, stream.info().channels);
        return setup_ ? 0 : OV_EBADHEADER;
    }

    void start(VorbisStream &stream) {
        if(!setup_->codebooks_decodable) {
            fail_unreadable("Invalid or corrupt Ogg header");
        }
        frames_.emplace(vorbis_info_blocksize(const_cast<vorbis_info *>(&stream.info()), 0),
                        vorbis_info_blocksize(const_cast<vorbis_info *>(&stream.info()), 1));
        // A packet's block is known from its first byte, and from its size where that is one byte.
        for(unsigned first = 0; first < 256; first++) {
            blocks_[first] = setup_->block_of(static_cast<unsigned char>(first), 2);
            one_byte_blocks_[first] = setup_->block_of(static_cast<unsigned char>(first), 1);
        }
    }

    /// Returns the frames that decoding the packet would give.
    std::size_t take(VorbisStream &, ogg_packet &packet) {
        return frames_of(packet.packet, packet.bytes, packet.granulepos, packet.packetno, packet.e_o_s != 0);
    }

    /// Counts the packets that the stream's packets give as plain ones, a page's worth at a time; returns
    /// the frames they give.
    std::uint64_t take_plain_packets(VorbisStream &stream) {
        std::uint64_t frames = 0;
        stream.packets().take_plain_packets([&](const unsigned char *bytes, long size, std::int64_t number) {
            frames += frames_of(bytes, size, -1, number, false);
        });
        return frames;
    }

private:
    using Block = Vorbis::SetupHeader::Block;

    /// The frames of a packet, from its bytes, granule position, number and end flag, as the synthesis
    /// gives them for the packets it takes.
    int frames_of(const unsigned char *bytes, long size, std::int64_t granule_position, std::int64_t number,
                  bool end_of_stream) {
        if(size <= 0) {
            return 0;
        }
        const Block block = (size == 1 ? one_byte_blocks_ : blocks_)[bytes[0]];
        if(block == Block::none) {
            return 0;
        }
        return frames_->block(block == Block::long_block, granule_position, number, end_of_stream);
    }

    std::optional<Vorbis::SetupHeader> setup_;
    std::optional<Vorbis::FrameCount> frames_;
    /// The block of an audio packet by its first byte, of one of two bytes or more and of one of a byte.
    std::array<Block, 256> blocks_{};
    std::array<Block, 256> one_byte_blocks_{};
};

/// Decodes the audio packets of the stream up to its last page, the start of another stream or the end
/// of the data, adding the frames they give to `total_frames`. A stream that a damaged or shortened
/// file leaves without its last page ends where the next one begins: Ogg starts a stream only after the
/// streams before it have ended. A stream that reaches its last page holds what it gave, however
/// little, even no samples at all (as an encoder writes for empty input); data that ends inside a page,
/// and a stream that was not seen to end and gave no samples, are damaged.
template <class Output>
StreamEnd decode_stream(OggInput &input, VorbisStream &stream, Output &output, ogg_page &page,
                        std::uint64_t &total_frames) {
    ogg_packet packet;
    long result = 0;
    std::uint64_t frames = 0;
    auto decode_packets = [&] {
        for(;;) {
            frames += output.take_plain_packets(stream);
            if((result = stream.packets().packet_out(packet)) == 0) {
                return;
            }
            if(result < 0) {
                fail_damaged();
            }
            frames += output.take(stream, packet);
        }
    };
    auto ended = [&](StreamEnd end) {
        if(frames == 0 && end != StreamEnd::end_page) {
            fail_damaged();
        }
        total_frames += frames;
        return end;
    };
    // Audio packets may share the page of the last header, which may even end the stream.
    decode_packets();
    if(stream.packets().ended()) {
        return ended(StreamEnd::end_page);
    }
    for(;;) {
        result = input.page_out(page);
        if(result == 0) {
            if(input.take_chunk() == 0) {
                if(input.ends_inside_page()) {
                    fail_damaged();
                }
                return ended(StreamEnd::end_of_data);
            }
            continue;
        }
        if(result < 0) {
            fail_damaged();
        }
        if(ogg_page_bos(&page) != 0) {
            return ended(StreamEnd::next_stream);
        }
        if(stream.packets().page_in(page) != 0) {
            continue; // a page of another logical stream
        }
        decode_packets();
        if(ogg_page_eos(&page) != 0) {
            return ended(StreamEnd::end_page);
        }
    }
}

/// The format of the data's streams (which all share it) and the sample frames of all of them.
struct StreamsRead {
    std::uint32_t sample_rate = 0;
    std::uint32_t channel_count = 0;
    std::uint64_t frames = 0;
};

/// Decodes every logical stream of the data in order into `output`.
template <class Output>
StreamsRead read_streams(const std::byte *data, unsigned size, Output &output) {
    OggInput input(data, size);
    StreamsRead read;
    ogg_page page;
    bool page_ready = false; // the first page of the next stream, when the last one ended at it
    for(bool first = true;; first = false) {
        // Bytes that hold no page, before a stream or between two, are skipped. Data without any page is
        // refused; after a whole stream the data simply ends, unless inside a page.
        if(!page_ready && !input.next_page(page)) {
            if(first) {
                fail_unreadable("Ogg file is invalid (1)");
            }
            if(input.ends_inside_page()) {
                fail_damaged();
            }
            return read;
        }

        VorbisStream stream(ogg_page_serialno(&page));
        if(stream.packets().page_in(page) < 0) {
            fail_unreadable("Failed to read an Ogg page (Ogg file may be invalid)");
        }
        ogg_packet packet;
        if(stream.packets().packet_out(packet) != 1) {
            fail_unreadable("Ogg file is invalid (2)");
        }
        if(stream.header_in(packet) < 0) {
            fail_unreadable("Only Vorbis data is supported for now in Ogg files");
        }
        auto rate = static_cast<std::uint32_t>(stream.info().rate);
        auto channels = static_cast<std::uint32_t>(stream.info().channels);
        if(first) {
            read.sample_rate = rate;
            read.channel_count = channels;
            output.first_stream(data, size, channels);
        }
        else if(rate != read.sample_rate || channels != read.channel_count) {
            fail_chain();
        }

        read_secondary_headers(input, stream, output);
        output.start(stream);
        page_ready = decode_stream(input, stream, output, page, read.frames) == StreamEnd::next_stream;
    }
}

} // namespace

DecodedSound SoundReader::sound_from_ogg(const std::byte *data, unsigned size) {
    DecodedSound sound;
    sound.bits_per_sample = output_bits;
    StreamsRead read;
    try {
        DecodedSamples samples(sound.pcm);
        read = read_streams(data, size, samples);
    }
    catch(const std::bad_alloc &) {
        fail(too_large);
    }
    catch(const std::length_error &) {
        fail(too_large);
    }
    // A last page that claimed far more samples than the data held leaves the output holding memory
    // for them.
    if(sound.pcm.capacity() / 2 > sound.pcm.size()) {
        try {
            sound.pcm.shrink_to_fit();
        }
        catch(const std::bad_alloc &) {
        }
    }
    sound.sample_rate = read.sample_rate;
    sound.input_sample_rate = read.sample_rate;
    sound.channel_count = static_cast<std::uint16_t>(read.channel_count);
    sound.input_channel_count = read.channel_count;
    sound.input_bits_per_sample = 32;
    return sound;
}

std::size_t Container::ov_read(void *destination, std::size_t item_size, std::size_t item_count,
                               void *container) noexcept {
    auto &self = *static_cast<Container *>(container);
    if(item_size == 0 || self.position >= self.size) {
        return 0;
    }
    std::size_t items = std::min<std::size_t>(item_count, (self.size - self.position) / item_size);
    std::memcpy(destination, self.data + self.position, items * item_size);
    self.position += static_cast<std::uint32_t>(items * item_size);
    return items;
}

int Container::ov_seek(void *container, std::int64_t offset, int whence) noexcept {
    auto &self = *static_cast<Container *>(container);
    std::int64_t base = 0;
    switch(whence) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = self.position;
        break;
    case SEEK_END:
        base = self.size;
        break;
    default:
        return -1; // an exception cannot pass through vorbisfile's C frames
    }
    // Compared before adding, so that no offset can overflow the sum.
    if(offset < -base || offset > static_cast<std::int64_t>(self.size) - base) {
        return -1;
    }
    self.position = static_cast<std::uint32_t>(base + offset);
    return 0;
}

long Container::ov_tell(void *container) noexcept {
    return static_cast<long>(static_cast<Container *>(container)->position);
}

namespace {

/// What decoding the data would give, counted without decoding it: the data that decoding refuses is
/// refused alike, with "Invalid ogg vorbis input" where it holds no stream to read.
StreamsRead measure(const std::byte *data, unsigned size) {
    try {
        CountedFrames frames;
        return read_streams(data, size, frames);
    }
    catch(const Unreadable &) {
        fail("Invalid ogg vorbis input");
    }
}

} // namespace

std::uint32_t SoundReader::ogg_vorbis_sample_count(const std::byte *data, unsigned size) {
    const StreamsRead read = measure(data, size);
    return read.channel_count * static_cast<std::uint32_t>(read.frames);
}

long double SoundReader::ogg_vorbis_samples_duration(const std::byte *data, unsigned size) {
    const StreamsRead read = measure(data, size);
    return static_cast<long double>(read.frames) / static_cast<long double>(read.sample_rate);
}

} // namespace Gantrel
