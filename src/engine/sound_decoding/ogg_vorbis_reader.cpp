// Ogg Vorbis data in memory: decoded page by page with libogg and libvorbis, and measured with vorbisfile.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <vornelt/output/sound_decoding.hpp>

#include "engine/sound_decoding/pcm_samples.hpp"

namespace Gantrel {

namespace {

using Container = SoundReader::OggVorbisContainer;

constexpr std::size_t chunk_size = 4096;
constexpr unsigned output_bits = 24;

[[noreturn]] void fail(const char *message) {
    throw std::runtime_error(message);
}

constexpr const char *too_large = "Ogg file decodes to more samples than memory can hold";

[[noreturn]] void fail_chain() {
    fail("Chained Ogg streams differ in sample rate or channel count");
}

/// The sync state with the reading position in the caller's data.
class OggInput {
public:
    OggInput(const std::byte *data, std::size_t size) : data_(data), size_(size) { ogg_sync_init(&sync_); }
    ~OggInput() { ogg_sync_clear(&sync_); }
    OggInput(const OggInput &) = delete;
    OggInput &operator=(const OggInput &) = delete;

    /// Hands up to one chunk more of the data to the sync state; returns how many bytes it took.
    std::size_t take_chunk() {
        std::size_t count = std::min(chunk_size, size_ - position_);
        if(count != 0) {
            char *buffer = ogg_sync_buffer(&sync_, static_cast<long>(count));
            if(buffer == nullptr) {
                throw std::bad_alloc();
            }
            std::memcpy(buffer, data_ + position_, count);
            ogg_sync_wrote(&sync_, static_cast<long>(count));
            position_ += count;
        }
        return count;
    }

    /// 1 with the next whole page, 0 when the bytes taken in hold no whole page yet, negative when bytes
    /// that begin no page were skipped (asking again goes on after them).
    int page_out(ogg_page &page) { return ogg_sync_pageout(&sync_, &page); }

    /// The next whole page of the data, skipping bytes that belong to no page and taking in more of the
    /// data as needed: false when the data ends first.
    bool next_page(ogg_page &page) {
        for(;;) {
            int result = page_out(page);
            if(result > 0) {
                return true;
            }
            if(result == 0 && take_chunk() == 0) {
                return false;
            }
        }
    }

private:
    ogg_sync_state sync_;
    const std::byte *data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

/// The decoder structures of one logical stream, cleared in the reverse order of their set-up.
class VorbisStream {
public:
    explicit VorbisStream(int serial) {
        ogg_stream_init(&stream_, serial);
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
    }
    ~VorbisStream() {
        if(synthesis_ready_) {
            vorbis_block_clear(&block_);
            vorbis_dsp_clear(&dsp_);
        }
        ogg_stream_clear(&stream_);
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    VorbisStream(const VorbisStream &) = delete;
    VorbisStream &operator=(const VorbisStream &) = delete;

    ogg_stream_state &stream() { return stream_; }
    const vorbis_info &info() const { return info_; }

    int header_in(ogg_packet &packet) { return vorbis_synthesis_headerin(&info_, &comment_, &packet); }

    void start_synthesis() {
        if(vorbis_synthesis_init(&dsp_, &info_) != 0) {
            fail("Invalid or corrupt Ogg header");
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
    ogg_stream_state stream_;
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
    constexpr std::size_t page_header_size = 27;
    constexpr std::size_t largest_page = 65307;
    constexpr std::uint64_t largest_ratio = 64;
    if(size < page_header_size) {
        return 0;
    }
    std::size_t first = size > largest_page ? size - largest_page : 0;
    for(std::size_t at = size - page_header_size + 1; at-- > first;) {
        if(std::memcmp(data + at, "OggS", 4) == 0) {
            std::uint64_t granule = 0;
            std::memcpy(&granule, data + at + 6, sizeof granule); // little-endian, as is the machine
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

/// Reads the second and third header packets of the stream (comments and codebooks).
void read_secondary_headers(OggInput &input, VorbisStream &stream) {
    int headers = 0;
    ogg_page page;
    ogg_packet packet;
    while(headers < 2) {
        while(headers < 2) {
            int result = input.page_out(page);
            if(result == 0) {
                break;
            }
            if(result < 0) {
                continue; // bytes skipped to the next page; the packets tell whether anything was lost
            }
            ogg_stream_pagein(&stream.stream(), &page); // another stream's page is refused and ignored
            while(headers < 2) {
                result = ogg_stream_packetout(&stream.stream(), &packet);
                if(result == 0) {
                    break;
                }
                if(result < 0 || stream.header_in(packet) < 0) {
                    fail("Secondary header is invalid");
                }
                headers++;
            }
        }
        // One more chunk is taken in after the last header too, as the decoding starts with it.
        if(input.take_chunk() == 0 && headers < 2) {
            fail("Ogg file ended before all headers were read");
        }
    }
}

/// How the decoding of a logical stream ended.
enum class StreamEnd {
    end_page,    ///< at its last page
    next_stream, ///< at the first page of another stream, which the page given to decode_stream now holds
    end_of_data, ///< the data ended first
};

/// Decodes the audio packets of the stream up to its last page, the start of another stream or the end
/// of the data. A stream that a damaged or shortened file leaves without its last page ends where the
/// next one begins: Ogg starts a stream only after the streams before it have ended.
StreamEnd decode_stream(OggInput &input, VorbisStream &stream, std::vector<std::byte> &pcm, ogg_page &page) {
    ogg_packet packet;
    int result = 0;
    auto decode_packets = [&] {
        while((result = ogg_stream_packetout(&stream.stream(), &packet)) != 0) {
            if(result < 0) {
                fail("Ogg file has missing or corrupt data");
            }
            stream.decode(packet, pcm);
        }
    };
    // Audio packets may share the page of the last header, which may even end the stream.
    decode_packets();
    if(ogg_stream_eos(&stream.stream()) != 0) {
        return StreamEnd::end_page;
    }
    for(;;) {
        result = input.page_out(page);
        if(result == 0) {
            if(input.take_chunk() == 0) {
                return StreamEnd::end_of_data;
            }
            continue;
        }
        if(result < 0) {
            fail("Ogg file has missing or corrupt data");
        }
        if(ogg_page_bos(&page) != 0) {
            return StreamEnd::next_stream;
        }
        if(ogg_stream_pagein(&stream.stream(), &page) != 0) {
            continue; // a page of another logical stream
        }
        decode_packets();
        if(ogg_page_eos(&page) != 0) {
            return StreamEnd::end_page;
        }
    }
}

/// Decodes every logical stream of the data in order into `sound`.
void decode_streams(const std::byte *data, unsigned size, DecodedSound &sound) {
    OggInput input(data, size);
    ogg_page page;
    bool page_ready = false; // the first page of the next stream, when the last one ended at it
    for(bool first = true;; first = false) {
        // Bytes that hold no page, before a stream or between two, are skipped. Data without any page is
        // refused; after a whole stream the data simply ends.
        if(!page_ready && !input.next_page(page)) {
            if(first) {
                fail("Ogg file is invalid (1)");
            }
            return;
        }

        VorbisStream stream(ogg_page_serialno(&page));
        if(ogg_stream_pagein(&stream.stream(), &page) < 0) {
            fail("Failed to read an Ogg page (Ogg file may be invalid)");
        }
        ogg_packet packet;
        if(ogg_stream_packetout(&stream.stream(), &packet) != 1) {
            fail("Ogg file is invalid (2)");
        }
        if(stream.header_in(packet) < 0) {
            fail("Only Vorbis data is supported for now in Ogg files");
        }
        auto rate = static_cast<std::uint32_t>(stream.info().rate);
        auto channels = static_cast<std::uint32_t>(stream.info().channels);
        if(!first && (rate != sound.sample_rate || channels != sound.channel_count)) {
            fail_chain();
        }
        if(first) {
            reserve_for(sound.pcm, expected_pcm_size(data, size, channels));
        }
        sound.sample_rate = rate;
        sound.input_sample_rate = rate;
        sound.channel_count = static_cast<std::uint16_t>(channels);
        sound.input_channel_count = channels;

        read_secondary_headers(input, stream);
        stream.start_synthesis();
        page_ready = decode_stream(input, stream, sound.pcm, page) == StreamEnd::next_stream;
    }
}

} // namespace

DecodedSound SoundReader::sound_from_ogg(const std::byte *data, unsigned size) {
    DecodedSound sound;
    sound.bits_per_sample = output_bits;
    try {
        decode_streams(data, size, sound);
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

/// A vorbisfile handle over the caller's data, closed when it goes.
class VorbisFile {
public:
    VorbisFile(const std::byte *data, unsigned size) : container_{data, size, 0} {
        ov_callbacks callbacks{};
        callbacks.read_func = &Container::ov_read;
        callbacks.seek_func = &Container::ov_seek;
        callbacks.close_func = nullptr;
        callbacks.tell_func = &Container::ov_tell;
        if(ov_open_callbacks(&container_, &file_, nullptr, 0, callbacks) < 0) {
            fail("Invalid ogg vorbis input");
        }
    }
    ~VorbisFile() { ov_clear(&file_); }
    VorbisFile(const VorbisFile &) = delete;
    VorbisFile &operator=(const VorbisFile &) = delete;

    /// The frames of every link and the format they share.
    void measure(std::int64_t &frames, const vorbis_info *&info) {
        frames = ov_pcm_total(&file_, -1);
        info = ov_info(&file_, 0);
        if(frames < 0 || info == nullptr || info->rate <= 0 || info->channels <= 0) {
            fail("Invalid ogg vorbis input");
        }
        for(long link = 1; link < ov_streams(&file_); link++) {
            const vorbis_info *other = ov_info(&file_, static_cast<int>(link));
            if(other == nullptr || other->rate != info->rate || other->channels != info->channels) {
                fail_chain();
            }
        }
    }

private:
    Container container_;
    OggVorbis_File file_{};
};

} // namespace

std::uint32_t SoundReader::ogg_vorbis_sample_count(const std::byte *data, unsigned size) {
    VorbisFile file(data, size);
    std::int64_t frames = 0;
    const vorbis_info *info = nullptr;
    file.measure(frames, info);
    return static_cast<std::uint32_t>(info->channels) * static_cast<std::uint32_t>(frames);
}

long double SoundReader::ogg_vorbis_samples_duration(const std::byte *data, unsigned size) {
    VorbisFile file(data, size);
    std::int64_t frames = 0;
    const vorbis_info *info = nullptr;
    file.measure(frames, info);
    return static_cast<long double>(frames) / static_cast<long double>(info->rate);
}

} // namespace Gantrel
