// The Ogg Vorbis decoder and the measurement of Ogg Vorbis data over any bytes. What decodes is whole
// frames of 24-bit samples in the format of its first stream; the measurement counts what decodes and
// refuses what does not (but for the lack of memory, which counting does not need); and data of one
// logical stream only, which vorbisfile reads from start to end without a hole, decodes to vorbisfile's
// samples where its headers end their page (vorbisfile decodes no audio that shares their last page).
//
// The input: one byte of options, then the data. With option bit 0 every page that the data holds whole
// gets its right checksum first, so that the fuzzer reaches the decoding of the pages' packets; with bit
// 1 as well, the samples are compared with vorbisfile's.
#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <vornelt/output/sound_decoding.hpp>

#include "fuzz_check.hpp"
#include "engine/sound_decoding/ogg_page_layout.hpp"
#include "engine/sound_decoding/pcm_samples.hpp"

namespace {

using Gantrel::SoundReader;
using Gantrel::Ogg::PageHeader::fixed_size;
using Gantrel::Ogg::PageHeader::segment_count_at;

void set_page_checksums(std::vector<std::byte> &data) {
    auto *bytes = reinterpret_cast<unsigned char *>(data.data());
    for(std::size_t at = 0; at + fixed_size <= data.size();) {
        if(std::memcmp(bytes + at, "OggS", 4) != 0) {
            at++;
            continue;
        }
        const std::size_t segments = bytes[at + segment_count_at];
        const std::size_t header = fixed_size + segments;
        if(at + header > data.size()) {
            break;
        }
        std::size_t body = 0;
        for(std::size_t segment = 0; segment < segments; segment++) {
            body += bytes[at + fixed_size + segment];
        }
        if(at + header + body > data.size()) {
            at++;
            continue;
        }
        ogg_page page{bytes + at, static_cast<long>(header), bytes + at + header, static_cast<long>(body)};
        ogg_page_checksum_set(&page);
        at += header + body;
    }
}

/// Whether the data is one logical stream and nothing else: whole pages one after the other from the
/// start, of one serial number, numbered in order, the first beginning the stream and only the last
/// ending it. (Decoders may treat other data each in their own way: vorbisfile, for one, plays again a
/// page that comes back after the end of its stream.)
bool one_stream_only(const std::vector<std::byte> &data) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    std::uint32_t serial = 0, sequence = 0;
    bool ended = false;
    for(std::size_t at = 0, page = 0; at < data.size(); page++) {
        if(ended || data.size() - at < fixed_size || std::memcmp(bytes + at, "OggS", 4) != 0) {
            return false;
        }
        const std::size_t segments = bytes[at + segment_count_at];
        std::size_t length = fixed_size + segments;
        for(std::size_t segment = 0; segment < segments && at + fixed_size + segment < data.size(); segment++) {
            length += bytes[at + fixed_size + segment];
        }
        if(length > data.size() - at) {
            return false;
        }
        std::uint32_t page_serial, page_sequence;
        std::memcpy(&page_serial, bytes + at + 14, 4);
        std::memcpy(&page_sequence, bytes + at + 18, 4);
        const unsigned flags = bytes[at + 5];
        if((page == 0) != ((flags & 2) != 0) ||
           (page != 0 && (page_serial != serial || page_sequence != sequence + 1))) {
            return false;
        }
        serial = page_serial;
        sequence = page_sequence;
        ended = (flags & 4) != 0;
        at += length;
    }
    return ended;
}

/// Whether the page that ends the stream's third packet (the last header) ends with it. Audio that shares
/// that page is decoded by the decoder, but not by vorbisfile, which begins to decode at the page after
/// it (and so also drops a packet that begins there and ends on the next page). Whole pages only.
bool headers_end_their_page(const std::vector<std::byte> &data) {
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    unsigned packets = 0;
    for(std::size_t at = 0; at + fixed_size <= data.size();) {
        const std::size_t segments = bytes[at + segment_count_at];
        std::size_t length = fixed_size + segments;
        for(std::size_t segment = 0; segment < segments; segment++) {
            length += bytes[at + fixed_size + segment];
            if(bytes[at + fixed_size + segment] < 255 && ++packets == 3) {
                return segment + 1 == segments;
            }
        }
        at += length;
    }
    return false;
}

/// What vorbisfile decodes of the data as 24-bit samples, when it reads one stream from start to end
/// without a hole or an error, and as many frames as it measures. (Where the granule positions
/// contradict the packets, vorbisfile may measure one length and decode another: a stream whose first
/// audio page claims more frames than its packets hold is measured with the packets' frames but decoded
/// as if it had begun before them.)
std::optional<std::vector<std::byte>> vorbisfile_samples(const std::vector<std::byte> &data, unsigned &channels) {
    SoundReader::OggVorbisContainer container{data.data(), static_cast<std::uint32_t>(data.size()), 0};
    ov_callbacks callbacks{&SoundReader::OggVorbisContainer::ov_read, &SoundReader::OggVorbisContainer::ov_seek,
                           nullptr, &SoundReader::OggVorbisContainer::ov_tell};
    OggVorbis_File file;
    if(ov_open_callbacks(&container, &file, nullptr, 0, callbacks) < 0) {
        return std::nullopt;
    }
    std::optional<std::vector<std::byte>> samples;
    const vorbis_info *info = ov_info(&file, -1);
    if(ov_streams(&file) == 1 && info != nullptr && info->channels > 0) {
        channels = static_cast<unsigned>(info->channels);
        samples.emplace();
        for(;;) {
            float **pcm = nullptr;
            int section = 0;
            const long frames = ov_read_float(&file, &pcm, 1024, &section);
            if(frames == 0) {
                break;
            }
            if(frames < 0 || samples->size() > (8u << 20)) {
                samples.reset();
                break;
            }
            for(long frame = 0; frame < frames; frame++) {
                for(unsigned channel = 0; channel < channels; channel++) {
                    std::byte sample[3];
                    Gantrel::Pcm::store_little_endian(Gantrel::Pcm::float_to_int(pcm[channel][frame], 1 << 23), sample,
                                                      3);
                    samples->insert(samples->end(), sample, sample + 3);
                }
            }
        }
    }
    if(samples && samples->size() != static_cast<std::size_t>(ov_pcm_total(&file, -1)) * channels * 3) {
        samples.reset();
    }
    ov_clear(&file);
    return samples;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *input, std::size_t size) {
    if(size == 0) {
        return 0;
    }
    std::vector<std::byte> data(reinterpret_cast<const std::byte *>(input) + 1,
                                reinterpret_cast<const std::byte *>(input) + size);
    if((input[0] & 1) != 0) {
        set_page_checksums(data);
    }
    const auto data_size = static_cast<unsigned>(data.size());

    std::optional<Gantrel::DecodedSound> sound;
    std::string decoding_error;
    try {
        sound = SoundReader::sound_from_ogg(data.data(), data_size);
    }
    catch(const std::runtime_error &error) {
        decoding_error = error.what();
    }
    if(sound) {
        FUZZ_CHECK(sound->channel_count >= 1 && sound->sample_rate >= 1 && sound->bits_per_sample == 24 &&
                       sound->pcm.size() % (3 * sound->channel_count) == 0,
                   "%zu bytes of whole frames of %u channels", sound->pcm.size(), sound->channel_count);
    }

    std::optional<std::uint32_t> count;
    std::optional<long double> duration;
    try {
        count = SoundReader::ogg_vorbis_sample_count(data.data(), data_size);
    }
    catch(const std::runtime_error &) {
    }
    try {
        duration = SoundReader::ogg_vorbis_samples_duration(data.data(), data_size);
    }
    catch(const std::runtime_error &) {
    }
    FUZZ_CHECK(count.has_value() == duration.has_value(), "the count and the duration fail alike");
    FUZZ_CHECK(!duration || *duration >= 0, "a duration is not negative");
    if(sound) {
        const std::size_t frames = sound->pcm.size() / (3 * sound->channel_count);
        FUZZ_CHECK(count && *count == static_cast<std::uint32_t>(sound->pcm.size() / 3) &&
                       *duration == static_cast<long double>(frames) / static_cast<long double>(sound->sample_rate),
                   "%zu frames decode, %s measured", frames,
                   count ? std::to_string(*count / sound->channel_count).c_str() : "none");
    }
    else if(decoding_error != "Ogg file decodes to more samples than memory can hold") {
        FUZZ_CHECK(!count, "decoding refuses the data (%s), measuring counts %u samples", decoding_error.c_str(),
                   *count);
    }

    unsigned channels = 0;
    if(sound && (input[0] & 3) == 3 && one_stream_only(data) && headers_end_their_page(data)) {
        if(auto expected = vorbisfile_samples(data, channels)) {
            FUZZ_CHECK(channels == sound->channel_count && *expected == sound->pcm,
                       "%zu bytes of samples, vorbisfile decodes %zu", sound->pcm.size(), expected->size());
        }
    }
    return 0;
}
