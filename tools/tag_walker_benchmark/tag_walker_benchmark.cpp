// The three tag walkers over the tag data of a map of a few thousand tags of every class, read into a
// buffer the way the tag importing reads another map's tag data: rebasing every tag to the buffer (with
// a file offset remap), resolving every handle (with a function that returns it), and deep-copying
// every tag into one arena with the importer's piece copy; beside them the deep copy with the C
// runtime's memcpy for each piece, the deep copy's walk without the copying, one memcpy of each piece
// that the deep copy copies (without the walk), and one memcpy of as many bytes as the deep copy copies.
// The run ends with the medians' ratios.
//
// Each walker reports the members it visits per second: blocks, dependencies and data blobs for
// rebasing, dependencies, tag handles and blocks for resolution, blocks and data blobs for the copy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <utility>
#include <vector>

#include <vornelt/engine/tag.hpp>

#include "core/piece_copy.hpp"
#include "median_report.hpp"
#include "tag_reference.hpp"

namespace {

using namespace Vornelt::Engine;

struct TagData {
    std::vector<std::byte> as_read; // addresses as the map file holds them
    std::vector<Tag> tags;          // entries whose data addresses say where their roots lie
    VorneltTest::MapTagData map{"every_class_40"};
    VorneltTest::VisitCounts visits;
    std::size_t copied_bytes = 0;
    std::size_t copied_pieces = 0;
    std::vector<std::pair<const std::byte *, unsigned int>> pieces; // what the deep copy copies, in order
};

TagData &tag_data() {
    static TagData data = [] {
        const auto &definitions = VorneltTest::TagReference::definitions();
        TagData data;
        data.as_read = data.map.bytes();
        for(std::uint32_t index = 0; index < data.map.tag_count(); ++index) {
            data.tags.push_back(data.map.entry(index));
        }
        data.map.rebase_all();
        for(const auto &tag : data.tags) {
            const auto counts =
                VorneltTest::count_visits(definitions, static_cast<std::uint32_t>(tag.primary_class), tag.data);
            data.visits.rebase += counts.rebase;
            data.visits.resolve += counts.resolve;
            data.visits.copy += counts.copy;
            tag.copy_data([&](std::byte *source, unsigned int size) {
                data.copied_bytes += size;
                ++data.copied_pieces;
                data.pieces.emplace_back(source, size);
                return source;
            });
        }
        return data;
    }();
    return data;
}

/// The tag data rebased once to its buffer, valid where it lies.
void make_valid(TagData &data) {
    data.map.restore(data.as_read);
    data.map.rebase_all();
}

void members_per_second(benchmark::State &state, std::uint64_t members) {
    state.counters["members"] =
        benchmark::Counter(double(members) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["tags"] = double(tag_data().tags.size());
}

void rebasing(benchmark::State &state) {
    TagData &data = tag_data();
    const std::function<unsigned int(unsigned int)> remap = [](unsigned int offset) { return offset + 0x800; };
    for(auto _ : state) {
        state.PauseTiming();
        data.map.restore(data.as_read);
        state.ResumeTiming();
        for(auto &tag : data.tags) {
            tag.rebase_data_offsets(data.map.base(), remap);
        }
        benchmark::ClobberMemory();
    }
    members_per_second(state, data.visits.rebase);
}

void resolution(benchmark::State &state) {
    TagData &data = tag_data();
    make_valid(data);
    const std::function<ResourceHandle(ResourceHandle)> resolve = [](ResourceHandle handle) { return handle; };
    for(auto _ : state) {
        for(auto &tag : data.tags) {
            tag.resolve_dependencies(resolve);
        }
        benchmark::ClobberMemory();
    }
    members_per_second(state, data.visits.resolve);
}

/// Every tag deep-copied into one arena by a copy function that appends each piece with `copy`.
template <void (*copy)(std::byte *, const std::byte *, std::size_t)>
void deep_copy_with(benchmark::State &state) {
    TagData &data = tag_data();
    make_valid(data);
    std::vector<std::byte> arena(data.copied_bytes + 16);
    std::size_t used = 0;
    const std::function<std::byte *(std::byte *, unsigned int)> append = [&](std::byte *source, unsigned int size) {
        std::byte *place = arena.data() + used;
        copy(place, source, size);
        used += size;
        return place;
    };
    for(auto _ : state) {
        used = 0;
        for(const auto &tag : data.tags) {
            benchmark::DoNotOptimize(tag.copy_data(append));
        }
        benchmark::ClobberMemory();
    }
    members_per_second(state, data.visits.copy);
    state.counters["pieces"] = double(data.copied_pieces);
    state.SetBytesProcessed(std::int64_t(data.copied_bytes) * state.iterations());
}

void runtime_memcpy(std::byte *to, const std::byte *from, std::size_t size) {
    std::memcpy(to, from, size);
}

// The deep copy as the importer makes it: each piece with its piece copy.
void deep_copy(benchmark::State &state) {
    deep_copy_with<Vornelt::copy_piece>(state);
}

void deep_copy_with_memcpy(benchmark::State &state) {
    deep_copy_with<runtime_memcpy>(state);
}

// The pieces that the deep copy copies, each with one memcpy, without the walk.
void memcpy_per_piece(benchmark::State &state) {
    TagData &data = tag_data();
    std::vector<std::byte> arena(data.copied_bytes);
    for(auto _ : state) {
        std::byte *place = arena.data();
        for(const auto &[source, size] : data.pieces) {
            std::memcpy(place, source, size);
            place += size;
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(data.copied_bytes) * state.iterations());
}

// The deep copy's walk alone: the copy function hands every piece back in place, so no byte moves.
void deep_copy_walk_only(benchmark::State &state) {
    TagData &data = tag_data();
    make_valid(data);
    const std::function<std::byte *(std::byte *, unsigned int)> in_place = [](std::byte *source, unsigned int) {
        return source;
    };
    for(auto _ : state) {
        for(const auto &tag : data.tags) {
            benchmark::DoNotOptimize(tag.copy_data(in_place));
        }
        benchmark::ClobberMemory();
    }
    members_per_second(state, data.visits.copy);
}

void one_memcpy(benchmark::State &state) {
    TagData &data = tag_data();
    std::vector<std::byte> arena(data.copied_bytes);
    for(auto _ : state) {
        std::memcpy(arena.data(), data.map.base(), data.copied_bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(data.copied_bytes) * state.iterations());
}

} // namespace

int main(int argc, char **argv) {
    using VorneltBenchmark::add;
    add("rebasing", rebasing)->Unit(benchmark::kMillisecond);
    add("resolution", resolution)->Unit(benchmark::kMillisecond);
    add("deep_copy", deep_copy)->Unit(benchmark::kMillisecond);
    add("deep_copy_with_memcpy", deep_copy_with_memcpy)->Unit(benchmark::kMillisecond);
    add("deep_copy_walk_only", deep_copy_walk_only)->Unit(benchmark::kMillisecond);
    add("memcpy_per_piece", memcpy_per_piece)->Unit(benchmark::kMillisecond);
    add("one_memcpy", one_memcpy)->Unit(benchmark::kMillisecond);
    return VorneltBenchmark::run(argc, argv, 5, [](const VorneltBenchmark::MedianReporter &report) {
        std::printf("against one memcpy of the deep copy's bytes:\n");
        for(const char *name : {"deep_copy", "deep_copy_with_memcpy", "deep_copy_walk_only", "memcpy_per_piece"}) {
            report.print_ratio(name, name, "one_memcpy");
        }
        std::printf("against one memcpy per piece:\n");
        for(const char *name : {"deep_copy", "deep_copy_with_memcpy"}) {
            report.print_ratio(name, name, "memcpy_per_piece");
        }
    });
}
