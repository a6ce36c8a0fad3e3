// Importing every tag of a secondary map of about 10 MiB (random trees of every class that can be
// imported, laid out from the tag definitions) into a loaded map, as the tag data step does it without
// the game's reads: the map cache read from its file and checked, then every tag rebased, resolved and
// copied into the virtual tag data. Beside it, the parts on their own (reading the file, reading and
// checking it) and one memcpy of as many bytes as the map file holds; the virtual tag data's 64 MiB
// block, made once per map load, is measured apart. The run ends with the medians' ratios to the memcpy
// and the part of the import that follows the reading and checking.
//
//     build/wine-run build/bin/tag_import_benchmark.exe
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <vornelt/logger.hpp>

#include "features/tag_importing/map_cache.hpp"
#include "features/tag_importing/map_file_reading.hpp"
#include "map_files.hpp"
#include "median_report.hpp"

namespace {

using namespace Vornelt;
using Features::SecondaryMapCache;
using Features::VirtualTagData;

const std::filesystem::path &secondary_map() {
    static const std::filesystem::path path = VorneltTest::map_file("every_class_importable_143");
    return path;
}

std::uint64_t secondary_map_size() {
    static const std::uint64_t size = Features::file_size_of(secondary_map()).value_or(0);
    return size;
}

/// The loaded map: a small map's tag array, its file size and model data before the secondary map's.
struct LoadedMap {
    std::vector<std::byte> tag_data = VorneltTest::read_tag_data(VorneltTest::map_file("importing_base"));
    const Engine::Tag *tags() const { return reinterpret_cast<const Engine::Tag *>(tag_data.data() + 40); }
    std::uint32_t count() const { return reinterpret_cast<const Engine::TagDataHeader *>(tag_data.data())->tag_count; }
    Features::ImportBases bases() const {
        const auto &header = *reinterpret_cast<const Engine::TagDataHeader *>(tag_data.data());
        return {static_cast<std::uint32_t>(Features::file_size_of(VorneltTest::map_file("importing_base")).value_or(0)),
                header.model_data_size, header.vertex_size};
    }
};

void per_map(benchmark::State &state) {
    const double mib = double(secondary_map_size()) / (1024.0 * 1024.0);
    state.counters["MiB"] = mib;
    state.SetBytesProcessed(std::int64_t(secondary_map_size()) * state.iterations());
}

void whole_import(benchmark::State &state) {
    logger.mute_ingame(true);
    const LoadedMap loaded;
    VirtualTagData virtual_tag_data(loaded.tags(), loaded.count());
    const VirtualTagData::Mark empty = virtual_tag_data.mark();
    std::size_t tags = 0;
    for(auto _ : state) {
        SecondaryMapCache cache(secondary_map());
        cache.import_all = true;
        cache.load_tag_data(virtual_tag_data, loaded.bases());
        tags = virtual_tag_data.tags.size() - empty.tag_count;
        state.PauseTiming();
        virtual_tag_data.roll_back(empty);
        state.ResumeTiming();
    }
    per_map(state);
    state.counters["tags"] = double(tags);
}

void cache_construction(benchmark::State &state) {
    for(auto _ : state) {
        SecondaryMapCache cache(secondary_map());
        benchmark::DoNotOptimize(cache.tag_array);
    }
    per_map(state);
}

void file_read(benchmark::State &state) {
    std::vector<std::byte> bytes(secondary_map_size());
    for(auto _ : state) {
        benchmark::DoNotOptimize(
            Features::read_file_bytes(secondary_map(), 0, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    }
    per_map(state);
}

void one_memcpy(benchmark::State &state) {
    std::vector<std::byte> from(secondary_map_size(), std::byte{1});
    std::vector<std::byte> to(from.size());
    for(auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    per_map(state);
}

void virtual_tag_data_creation(benchmark::State &state) {
    const LoadedMap loaded;
    for(auto _ : state) {
        VirtualTagData virtual_tag_data(loaded.tags(), loaded.count());
        benchmark::DoNotOptimize(virtual_tag_data.data.get());
    }
}

} // namespace

int main(int argc, char **argv) {
    using VorneltBenchmark::add;
    add("whole_import", whole_import)->Unit(benchmark::kMillisecond);
    add("cache_construction", cache_construction)->Unit(benchmark::kMillisecond);
    add("file_read", file_read)->Unit(benchmark::kMillisecond);
    add("one_memcpy", one_memcpy)->Unit(benchmark::kMillisecond);
    add("virtual_tag_data_creation", virtual_tag_data_creation)->Unit(benchmark::kMillisecond);
    return VorneltBenchmark::run(argc, argv, 5, [](const VorneltBenchmark::MedianReporter &report) {
        std::printf("against one memcpy of the map file's bytes:\n");
        for(const char *name : {"whole_import", "cache_construction", "file_read"}) {
            report.print_ratio(name, name, "one_memcpy");
        }
        const auto *whole = report.find("whole_import");
        const auto *construction = report.find("cache_construction");
        const auto *memcpy = report.find("one_memcpy");
        if(whole != nullptr && construction != nullptr && memcpy != nullptr) {
            const double importing = whole->median - construction->median;
            std::printf("  %-58s %9.3f %-2s / %9.3f %-2s = %6.2fx\n",
                        "whole_import - cache_construction (the tags' import)", whole->in_unit(importing),
                        whole->unit_name(), memcpy->in_unit(memcpy->median), memcpy->unit_name(),
                        importing / memcpy->median);
        }
    });
}
