// The three tag walkers over the tag data of a map of a few thousand tags of every class, read into a
// buffer the way the tag importing reads another map's tag data: rebasing every tag to the buffer (with
// a file offset remap), resolving every handle (with a function that returns it), and deep-copying
// every tag into one arena; beside them one memcpy of as many bytes as the deep copy copies.
//
// Each walker reports the members it visits per second: blocks, dependencies and data blobs for
// rebasing, dependencies, tag handles and blocks for resolution, blocks and data blobs for the copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "engine/tag_definitions/tag_walkers.hpp"
#include "tag_reference.hpp"

namespace {

using namespace Vornelt::Engine;
using VorneltTest::TagReference;

constexpr std::uint32_t game_tag_data_address = 0x40440000;
constexpr int tags_per_class = 40;

struct TagData {
    struct Tag {
        TagClassInt primary_class;
        std::size_t root; // offset in the buffer
    };
    std::vector<std::byte> as_read; // addresses as the map file holds them
    std::vector<std::byte> buffer;  // rebased: valid where it lies
    std::vector<Tag> tags;
    VorneltTest::VisitCounts visits;
    std::size_t copied_bytes = 0;
};

const TagData &tag_data() {
    static const TagData data = [] {
        const auto &definitions = TagReference::definitions();
        VorneltTest::TagTreeBuilder builder(definitions, 64 << 20, game_tag_data_address);
        TagData data;
        std::mt19937 random(14);
        for(int round = 0; round < tags_per_class; ++round) {
            for(const auto &c : definitions.classes()) {
                std::byte *root = builder.random_tree(c.root, random);
                data.tags.push_back({static_cast<TagClassInt>(c.value), std::size_t(root - builder.buffer())});
            }
        }
        data.as_read.assign(builder.buffer(), builder.buffer() + builder.used());
        data.buffer = data.as_read;
        for(const auto &tag : data.tags) {
            rebase_tag_data_offsets(tag.primary_class, data.buffer.data() + tag.root, data.buffer.data(), std::nullopt);
        }
        for(const auto &tag : data.tags) {
            const auto counts = VorneltTest::count_visits(definitions, static_cast<std::uint32_t>(tag.primary_class),
                                                          data.buffer.data() + tag.root);
            data.visits.rebase += counts.rebase;
            data.visits.resolve += counts.resolve;
            data.visits.copy += counts.copy;
            copy_tag_data(tag.primary_class, data.buffer.data() + tag.root, [&](std::byte *source, unsigned int size) {
                data.copied_bytes += size;
                return source;
            });
        }
        return data;
    }();
    return data;
}

void members_per_second(benchmark::State &state, std::uint64_t members) {
    state.counters["members"] =
        benchmark::Counter(double(members) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["tags"] = double(tag_data().tags.size());
}

void rebasing(benchmark::State &state) {
    const TagData &data = tag_data();
    std::vector<std::byte> buffer(data.as_read.size());
    const std::function<unsigned int(unsigned int)> remap = [](unsigned int offset) { return offset + 0x800; };
    for(auto _ : state) {
        state.PauseTiming();
        std::memcpy(buffer.data(), data.as_read.data(), buffer.size());
        state.ResumeTiming();
        for(const auto &tag : data.tags) {
            rebase_tag_data_offsets(tag.primary_class, buffer.data() + tag.root, buffer.data(), remap);
        }
        benchmark::ClobberMemory();
    }
    members_per_second(state, data.visits.rebase);
}

void resolution(benchmark::State &state) {
    TagData &data = const_cast<TagData &>(tag_data());
    const std::function<ResourceHandle(ResourceHandle)> resolve = [](ResourceHandle handle) { return handle; };
    for(auto _ : state) {
        for(const auto &tag : data.tags) {
            resolve_tag_dependencies(tag.primary_class, data.buffer.data() + tag.root, resolve);
        }
        benchmark::ClobberMemory();
    }
    members_per_second(state, data.visits.resolve);
}

void deep_copy(benchmark::State &state) {
    TagData &data = const_cast<TagData &>(tag_data());
    std::vector<std::byte> arena(data.copied_bytes + 16);
    std::size_t used = 0;
    const std::function<std::byte *(std::byte *, unsigned int)> append = [&](std::byte *source, unsigned int size) {
        std::byte *place = arena.data() + used;
        std::memcpy(place, source, size);
        used += size;
        return place;
    };
    for(auto _ : state) {
        used = 0;
        for(const auto &tag : data.tags) {
            benchmark::DoNotOptimize(copy_tag_data(tag.primary_class, data.buffer.data() + tag.root, append));
        }
        benchmark::ClobberMemory();
    }
    members_per_second(state, data.visits.copy);
    state.SetBytesProcessed(std::int64_t(data.copied_bytes) * state.iterations());
}

void one_memcpy(benchmark::State &state) {
    const TagData &data = tag_data();
    std::vector<std::byte> arena(data.copied_bytes);
    for(auto _ : state) {
        std::memcpy(arena.data(), data.buffer.data(), data.copied_bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(data.copied_bytes) * state.iterations());
}

} // namespace

BENCHMARK(rebasing)->Unit(benchmark::kMillisecond);
BENCHMARK(resolution)->Unit(benchmark::kMillisecond);
BENCHMARK(deep_copy)->Unit(benchmark::kMillisecond);
BENCHMARK(one_memcpy)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
