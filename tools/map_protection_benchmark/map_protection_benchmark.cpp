// map_is_protected over the tag data of large maps that break no rule, so that every tag is checked:
// maps of 1,000, 10,000 and 65,535 tags written by the map file writer (build/maps/bulk_N.map), each
// copied into the game's tag data region at 0x40440000 as the game loads it. Reports the time per tag
// (the median of its repetitions).
//   build/wine-run build/bin/map_protection_benchmark.exe
#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <vornelt/engine/map.hpp>
#include <vornelt/engine/tag.hpp>

#include "median_report.hpp"

namespace {

std::filesystem::path own_folder() {
    std::wstring path(MAX_PATH, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return std::filesystem::path(path).parent_path();
}

/// The tag data of a map file in the common layout, as its header locates it.
std::optional<std::vector<char>> read_tag_data(const std::filesystem::path &map) {
    std::ifstream file(map, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    std::uint32_t offset = 0, size = 0;
    if(bytes.size() < 0x800) {
        return std::nullopt;
    }
    std::memcpy(&offset, bytes.data() + 0x10, sizeof(offset));
    std::memcpy(&size, bytes.data() + 0x14, sizeof(size));
    if(std::uint64_t{offset} + size > bytes.size() || size > Vornelt::Engine::tag_data_region_size) {
        return std::nullopt;
    }
    return std::vector<char>(bytes.begin() + offset, bytes.begin() + offset + size);
}

constexpr std::uint32_t tag_counts[] = {1000, 10000, 65535};

std::string name_of(std::uint32_t tag_count) {
    return "map_is_protected/" + std::to_string(tag_count) + " tags";
}

} // namespace

int main(int argc, char **argv) {
    auto *region = Vornelt::Engine::get_tag_data_address();
    if(VirtualAlloc(region, Vornelt::Engine::tag_data_region_size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) ==
       nullptr) {
        std::fprintf(stderr, "the tag data region is not available\n");
        return 1;
    }
    for(std::uint32_t tag_count : tag_counts) {
        auto map = own_folder().parent_path() / "maps" / ("bulk_" + std::to_string(tag_count) + ".map");
        auto tag_data = read_tag_data(map);
        if(!tag_data) {
            std::fprintf(stderr, "cannot read %s\n", map.string().c_str());
            return 1;
        }
        VorneltBenchmark::add(name_of(tag_count), [tag_count, tag_data = std::move(*tag_data),
                                                   region](benchmark::State &state) {
            std::memcpy(region, tag_data.data(), tag_data.size());
            if(Vornelt::Engine::get_tag_data_address()->tag_count != tag_count || Vornelt::Engine::map_is_protected()) {
                state.SkipWithError("the map is not a valid map of its tag count");
                return;
            }
            for(auto _ : state) {
                benchmark::DoNotOptimize(Vornelt::Engine::map_is_protected());
            }
            state.counters["per_tag"] = benchmark::Counter(tag_count, benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
        })->Unit(benchmark::kMicrosecond);
    }
    return VorneltBenchmark::run(argc, argv, 5, [](const VorneltBenchmark::MedianReporter &report) {
        std::printf("time per tag:\n");
        for(std::uint32_t tag_count : tag_counts) {
            report.print_counter(name_of(tag_count).c_str(), name_of(tag_count), "per_tag", 1e-9, "ns");
        }
    });
}
