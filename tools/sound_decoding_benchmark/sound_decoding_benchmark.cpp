// The sound decoders over data of a game's sounds:
//  - a 60-second stereo Ogg Vorbis file at 44100 Hz (encoded here with libvorbisenc at quality 0.4 from
//    a tone mix with noise), decoded by SoundReader::sound_from_ogg and, for comparison, by vorbisfile's
//    own decode loop (ov_read into a buffer reserved for the length that vorbisfile measures, as a
//    player that keeps the whole sound does; the decoder reserves its output from the last page's
//    length too);
//  - the length of the same file, by SoundReader::ogg_vorbis_samples_duration (which reads every page,
//    its checksum worked out without carries where the processor can and by tables as well) and, for
//    comparison, by vorbisfile alone (ov_open_callbacks and ov_pcm_total, which read the granule positions
//    of a few pages);
//  - Xbox ADPCM, mono and stereo, encoded here from the same kind of tone mix, in output and input bytes
//    a second: 9 and 36 KiB of blocks (the size of a game's short and longer sound permutations) and
//    2 MiB, each decoded into a new record and into one record decoded into again and again; beside
//    them what the 2 MiB case's output costs before anything is decoded: a new vector of its size, and
//    fresh memory of its size touched once a page.
// Each runs five times; the run ends with the medians' ratios.
//
// Run: build/wine-run build/bin/sound_decoding_benchmark.exe
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <vorbis/vorbisenc.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <vornelt/output/sound_decoding.hpp>

#include "engine/sound_decoding/decoding_paths.hpp"
#include "median_report.hpp"
#include "xbox_adpcm_reference.hpp"

namespace {

using Gantrel::SoundReader;

constexpr int rate = 44100;
constexpr int seconds = 60;

void append_page(std::vector<std::byte> &file, const ogg_page &page) {
    auto append = [&](const unsigned char *bytes, long size) {
        auto *first = reinterpret_cast<const std::byte *>(bytes);
        file.insert(file.end(), first, first + size);
    };
    append(page.header, page.header_len);
    append(page.body, page.body_len);
}

std::vector<std::byte> encode_test_sound() {
    vorbis_info info;
    vorbis_info_init(&info);
    if(vorbis_encode_init_vbr(&info, 2, rate, 0.4f) != 0) {
        std::fprintf(stderr, "vorbis_encode_init_vbr failed\n");
        std::exit(1);
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 24);

    std::vector<std::byte> file;
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream, &identification);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    while(ogg_stream_flush(&stream, &page) != 0) {
        append_page(file, page);
    }

    std::mt19937 random(60);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    constexpr int frames_per_write = 1024;
    for(int written = 0;; written += frames_per_write) {
        int frames = std::min(frames_per_write, rate * seconds - written);
        if(frames <= 0) {
            frames = 0;
        }
        float **buffer = vorbis_analysis_buffer(&dsp, frames);
        for(int i = 0; i < frames; i++) {
            double t = static_cast<double>(written + i) / rate;
            double swell = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.3 * t);
            buffer[0][i] = static_cast<float>(swell * (0.4 * std::sin(2 * std::numbers::pi * 220 * t) +
                                                       0.1 * std::sin(2 * std::numbers::pi * 1760 * t))) +
                           noise(random);
            buffer[1][i] =
                static_cast<float>(swell * 0.4 * std::sin(2 * std::numbers::pi * 330 * t + t * t)) + noise(random);
        }
        vorbis_analysis_wrote(&dsp, frames); // 0 frames at the end marks the end of the stream
        while(vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while(vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
                ogg_stream_packetin(&stream, &packet);
                while(ogg_stream_pageout(&stream, &page) != 0) {
                    append_page(file, page);
                }
            }
        }
        if(frames == 0) {
            break;
        }
    }
    while(ogg_stream_flush(&stream, &page) != 0) {
        append_page(file, page);
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return file;
}

const std::vector<std::byte> &test_sound() {
    static const std::vector<std::byte> file = encode_test_sound();
    return file;
}

void BM_OggVorbis_SoundReader(benchmark::State &state) {
    const auto &file = test_sound();
    std::size_t output = 0;
    for(auto _ : state) {
        auto sound = SoundReader::sound_from_ogg(file.data(), static_cast<unsigned>(file.size()));
        output = sound.pcm.size();
        benchmark::DoNotOptimize(sound.pcm.data());
    }
    state.counters["frames"] = static_cast<double>(output / 6);
    state.SetLabel(std::to_string(file.size()) + " bytes of Ogg Vorbis");
}

/// Opens the data of the container with vorbisfile, through the decoder's memory callbacks; false, with
/// the benchmark skipped, when vorbisfile refuses it.
bool open_with_vorbisfile(benchmark::State &state, SoundReader::OggVorbisContainer &container,
                          OggVorbis_File &vorbis_file) {
    ov_callbacks callbacks{&SoundReader::OggVorbisContainer::ov_read, &SoundReader::OggVorbisContainer::ov_seek,
                           nullptr, &SoundReader::OggVorbisContainer::ov_tell};
    if(ov_open_callbacks(&container, &vorbis_file, nullptr, 0, callbacks) < 0) {
        state.SkipWithError("ov_open_callbacks failed");
        return false;
    }
    return true;
}

void BM_OggVorbis_VorbisfileLoop(benchmark::State &state) {
    const auto &file = test_sound();
    std::size_t output = 0;
    for(auto _ : state) {
        SoundReader::OggVorbisContainer container{file.data(), static_cast<std::uint32_t>(file.size()), 0};
        OggVorbis_File vorbis_file;
        if(!open_with_vorbisfile(state, container, vorbis_file)) {
            break;
        }
        std::vector<char> pcm;
        pcm.reserve(static_cast<std::size_t>(ov_pcm_total(&vorbis_file, -1)) * 2 * 2);
        char buffer[4096];
        int link = 0;
        long read = 0;
        while((read = ov_read(&vorbis_file, buffer, sizeof buffer, 0, 2, 1, &link)) > 0) {
            pcm.insert(pcm.end(), buffer, buffer + read);
        }
        ov_clear(&vorbis_file);
        output = pcm.size();
        benchmark::DoNotOptimize(pcm.data());
    }
    auto ours = SoundReader::sound_from_ogg(file.data(), static_cast<unsigned>(file.size()));
    if(ours.pcm.size() / 6 != output / 4) {
        state.SkipWithError("the two decoders disagree on the number of frames");
    }
    state.counters["frames"] = static_cast<double>(output / 4);
}

void BM_OggVorbis_Duration(benchmark::State &state) {
    const auto &file = test_sound();
    long double seconds = 0;
    for(auto _ : state) {
        seconds = SoundReader::ogg_vorbis_samples_duration(file.data(), static_cast<unsigned>(file.size()));
        benchmark::DoNotOptimize(seconds);
    }
    state.counters["seconds"] = static_cast<double>(seconds);
}

/// The same on the plain paths: the pages' checksums worked out by tables, as on a processor without
/// carry-less multiplication.
void BM_OggVorbis_DurationByTables(benchmark::State &state) {
    Gantrel::select_sound_decoding_vector_paths(false);
    BM_OggVorbis_Duration(state);
    Gantrel::select_sound_decoding_vector_paths(true);
}

void BM_OggVorbis_VorbisfileDuration(benchmark::State &state) {
    const auto &file = test_sound();
    double seconds = 0;
    for(auto _ : state) {
        SoundReader::OggVorbisContainer container{file.data(), static_cast<std::uint32_t>(file.size()), 0};
        OggVorbis_File vorbis_file;
        if(!open_with_vorbisfile(state, container, vorbis_file)) {
            break;
        }
        seconds =
            static_cast<double>(ov_pcm_total(&vorbis_file, -1)) / static_cast<double>(ov_info(&vorbis_file, -1)->rate);
        ov_clear(&vorbis_file);
        benchmark::DoNotOptimize(seconds);
    }
    state.counters["seconds"] = seconds;
}

// The tone mix encoded as Xbox ADPCM, so that the decoder sees the code patterns of real sounds (random
// bytes would drive it into saturation all the time).
std::vector<std::byte> encoded_adpcm(unsigned channels, std::size_t data_size) {
    std::mt19937 random(channels);
    std::uniform_int_distribution<int> noise(-300, 300);
    auto sample = [&](std::size_t frame, unsigned channel) {
        double t = static_cast<double>(frame) / rate;
        double tone = channel == 0 ? 0.4 * std::sin(2 * std::numbers::pi * 220 * t)
                                   : 0.3 * std::sin(2 * std::numbers::pi * 330 * t + t * t);
        return static_cast<int>(tone * 32767 * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.3 * t))) + noise(random);
    };
    return VorneltTest::XboxAdpcm::encode(data_size / (36 * channels), channels, sample);
}

/// Each decode into a new record, as SoundReader::sound_from_xbox_adpcm returns it: the 2 MiB case's
/// output is fresh memory each time.
void BM_XboxAdpcm(benchmark::State &state) {
    auto channels = static_cast<unsigned>(state.range(0));
    std::vector<std::byte> data = encoded_adpcm(channels, static_cast<std::size_t>(state.range(1)) * 1024);
    std::size_t output = 0;
    for(auto _ : state) {
        auto sound =
            SoundReader::sound_from_xbox_adpcm(data.data(), static_cast<unsigned>(data.size()), channels, rate);
        output = sound.pcm.size();
        benchmark::DoNotOptimize(sound.pcm.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * output));
    state.counters["input_bytes_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * data.size()), benchmark::Counter::kIsRate);
}

/// Each decode into the same record, whose storage the decoder reuses.
void BM_XboxAdpcmReused(benchmark::State &state) {
    auto channels = static_cast<unsigned>(state.range(0));
    std::vector<std::byte> data = encoded_adpcm(channels, static_cast<std::size_t>(state.range(1)) * 1024);
    Gantrel::DecodedSound sound;
    for(auto _ : state) {
        SoundReader::sound_from_xbox_adpcm(data.data(), static_cast<unsigned>(data.size()), channels, rate, sound);
        benchmark::DoNotOptimize(sound.pcm.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sound.pcm.size()));
    state.counters["input_bytes_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * data.size()), benchmark::Counter::kIsRate);
}

constexpr std::size_t large_output = 2 * 1024 * 1024 / 36 * 128;

/// What the 2 MiB case pays before decoding anything: a new vector of its output's size. Under Wine a block
/// this large is fresh memory, and its first touch costs page faults.
void BM_OutputAllocation(benchmark::State &state) {
    for(auto _ : state) {
        std::vector<std::byte> pcm(large_output);
        benchmark::DoNotOptimize(pcm.data());
    }
}

/// The least that fresh memory of the output's size costs: one byte written to each of its pages.
void BM_OutputFirstTouch(benchmark::State &state) {
    for(auto _ : state) {
        auto *block = static_cast<volatile char *>(std::malloc(large_output));
        for(std::size_t at = 0; at < large_output; at += 4096) {
            block[at] = 1;
        }
        std::free(const_cast<char *>(block));
    }
}

} // namespace

int main(int argc, char **argv) {
    using VorneltBenchmark::add;
    add("BM_OggVorbis_SoundReader", BM_OggVorbis_SoundReader)->Unit(benchmark::kMillisecond);
    add("BM_OggVorbis_VorbisfileLoop", BM_OggVorbis_VorbisfileLoop)->Unit(benchmark::kMillisecond);
    add("BM_OggVorbis_Duration", BM_OggVorbis_Duration)->Unit(benchmark::kMicrosecond);
    add("BM_OggVorbis_DurationByTables", BM_OggVorbis_DurationByTables)->Unit(benchmark::kMicrosecond);
    add("BM_OggVorbis_VorbisfileDuration", BM_OggVorbis_VorbisfileDuration)->Unit(benchmark::kMicrosecond);
    using Benchmark = void (*)(benchmark::State &);
    for(const auto &[name, function] : {std::pair<const char *, Benchmark>{"BM_XboxAdpcm", BM_XboxAdpcm},
                                        std::pair<const char *, Benchmark>{"BM_XboxAdpcmReused", BM_XboxAdpcmReused}}) {
        add(name, function)
            ->ArgNames({"channels", "KiB"})
            ->ArgsProduct({{1, 2}, {9, 36, 2048}})
            ->Unit(benchmark::kMicrosecond);
    }
    add("BM_OutputAllocation", BM_OutputAllocation)->Unit(benchmark::kMicrosecond);
    add("BM_OutputFirstTouch", BM_OutputFirstTouch)->Unit(benchmark::kMicrosecond);
    return VorneltBenchmark::run(argc, argv, 5, [](const VorneltBenchmark::MedianReporter &report) {
        std::printf("Ogg Vorbis, the decoder against vorbisfile's loop (a speed of 1 is vorbisfile's):\n");
        report.print_ratio("decoder", "BM_OggVorbis_SoundReader", "BM_OggVorbis_VorbisfileLoop");
        const auto *ours = report.find("BM_OggVorbis_SoundReader");
        const auto *theirs = report.find("BM_OggVorbis_VorbisfileLoop");
        if(ours != nullptr && theirs != nullptr) {
            std::printf("  %-58s %9.2f\n", "speed against vorbisfile", theirs->median / ours->median);
        }
        std::printf("Ogg Vorbis, the length of the same file against vorbisfile's:\n");
        report.print_ratio("ogg_vorbis_samples_duration", "BM_OggVorbis_Duration", "BM_OggVorbis_VorbisfileDuration",
                           "(goal: at most 1.5x)");
        report.print_ratio("the same, checksums by tables", "BM_OggVorbis_DurationByTables",
                           "BM_OggVorbis_VorbisfileDuration");
        std::printf("Xbox ADPCM, output and input bytes a second, into a new record and into a reused one:\n");
        for(const char *decoder : {"BM_XboxAdpcm", "BM_XboxAdpcmReused"}) {
            for(const char *size : {"channels:1/KiB:9", "channels:2/KiB:9", "channels:1/KiB:36", "channels:2/KiB:36",
                                    "channels:1/KiB:2048", "channels:2/KiB:2048"}) {
                const std::string name = std::string(decoder) + "/" + size;
                const auto *figures = report.find(name);
                if(figures == nullptr) {
                    continue;
                }
                const bool large = std::string_view(size).ends_with("2048");
                std::printf("  %-58s %6.3f GB/s out, %6.3f GB/s in%s\n", name.c_str(),
                            figures->counters.at("bytes_per_second") / 1e9,
                            figures->counters.at("input_bytes_per_second") / 1e9,
                            large ? "  (goal: at least 1 GB/s out)" : "");
            }
        }
        std::printf("Xbox ADPCM of 2 MiB against what its output's fresh memory costs:\n");
        for(const char *name : {"BM_XboxAdpcm/channels:1/KiB:2048", "BM_XboxAdpcm/channels:2/KiB:2048",
                                "BM_XboxAdpcmReused/channels:1/KiB:2048", "BM_XboxAdpcmReused/channels:2/KiB:2048",
                                "BM_OutputAllocation"}) {
            report.print_ratio(name, name, "BM_OutputFirstTouch");
        }
    });
}
