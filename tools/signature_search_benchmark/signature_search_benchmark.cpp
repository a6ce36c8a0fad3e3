// The start-up search of the signature tables: 125 patterns of the tables' kind over a 4 MiB code
// section, all at once; the same patterns searched one by one; the framework's own 125 rows (written
// for the stand-in game, so they rarely match here) all at once; one memchr pass over the bytes; and
// one pass that compares 16 bytes at a time (SSE2), about as fast as the bytes come from memory, which
// shows how far the searches are from the memory's speed (the platform's memchr takes about a cycle a
// byte). Each runs five times; the medians' ratios to both passes end the report. Before anything is
// timed, the combined searches' results are compared with those of searching each pattern on its own,
// and the two passes' counts with each other.
//
// The section is filled with real x86 code, the code sections of the modules loaded in this process,
// repeated as needed. The patterns are the ten rows whose bytes the tables fix, and 115 taken from the
// section the way signature rows are written: 10 to 32 bytes, some with their 32-bit operands and
// some with a leading call site as wildcards, each with a run of at least four fixed bytes, and each
// naming one place (found at most twice, as the section repeats a little of its code).
#include <windows.h>

#include <benchmark/benchmark.h>
#include <emmintrin.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <vornelt/memory/code_finder.hpp>

#include "memory/pattern_set_search.hpp"
#include "memory/pe_image.hpp"
#include "median_report.hpp"
#include "memory/signature_table.hpp"
#include "synthetic_pe_image.hpp"

namespace {

using Vornelt::Memory::PatternCells;
using Vornelt::Memory::PatternSetSearch;
using VorneltTest::SyntheticPeImage;

constexpr std::uint32_t section_size = 4 * 1024 * 1024;
constexpr std::size_t pattern_count = 125;
constexpr std::int16_t W = -1;

// The rows whose bytes the tables fix.
const std::vector<std::vector<std::int16_t>> fixed_rows = {
    {0x83, 0xEC, 0x10, 0x57, 0x8B, 0xF8, 0xA0, W, W, W, W, 0x84, 0xC0, 0xC7, 0x44, 0x24, 0x04, 0x00, 0x00, 0x80, 0x3F},
    {0x8D, 0x75, 0xD0, 0xB8, W, W, W, W, 0xE8, W, W, W, W, 0x83},
    {0xA1, W, W, W, W, 0x66, 0x89, 0x58, 0x10, 0x66, 0x8B, 0x0D, W, W, W, W, 0x66, 0x83, 0xF9, 0x01},
    {W, W, W, W, W, 0xA1, W, W, W, W, 0x8B, 0x50, 0x14, 0x8B, 0x48, 0x0C},
    {0xBF, W,    W,    W,    W, W, W, W, W,    W,    0x83, 0xC4, 0x04, 0x88, 0x1D, W,    W,   W,
     W,    0x66, 0x89, 0x1D, W, W, W, W, 0x66, 0xC7, 0x05, W,    W,    W,    W,    0xFF, 0xFF},
    {0x8A, 0x44, 0x24, 0x13, 0x5E, 0x5D, 0x5F, 0x5B, 0x83, 0xC4, 0x4C, 0xC3},
    {0xFF, 0x92, 0xA8, 0x00, 0x00, 0x00, 0x85, 0xC0, 0x7C, 0x0C},
    {0xC7, 0x44, 0x24, 0x0C, 0xEB, 0xEA, 0xEA, 0x3E, 0x8B, 0x4C, 0x24, 0x0C, 0xA3, W, W, W, W, 0x8B, 0xC2},
    {W, W, W, W, W, 0x84, 0xC0, 0x0F, 0x84, W, W, W, W, 0x8A, 0x44, 0x24, 0x10, 0x3C, 0xFF},
    {0xE8, W, W, W, W, 0x84, 0xC0, 0x0F, 0x84, W, W, W, W, 0x8B, 0x84, 0x24, W, W, W, W, 0x53},
};

std::uint32_t longest_fixed_run(const std::vector<std::int16_t> &pattern) {
    std::uint32_t longest = 0;
    std::uint32_t run = 0;
    for(std::int16_t cell : pattern) {
        run = cell == W ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

/// The framework's own rows: the shared, the client and the server table, in search order.
std::vector<std::vector<std::int16_t>> framework_rows() {
    std::vector<std::vector<std::int16_t>> rows;
    for(const auto &table : {Vornelt::Memory::shared_signature_table(), Vornelt::Memory::client_signature_table(),
                             Vornelt::Memory::server_signature_table()}) {
        for(const auto &row : table) {
            rows.emplace_back(row.pattern, row.pattern + row.length);
        }
    }
    return rows;
}

void print_plan(const char *what, const PatternSetSearch::Plan &plan) {
    std::printf("%s: stride %u, anchored on%s%s%s\n", what, plan.stride, plan.pairs ? " pairs" : "",
                plan.long_gram_size != 0 ? (plan.long_gram_size == 3 ? " 3-byte grams" : " 4-byte grams") : "",
                plan.single_bytes ? " single bytes" : "");
}

struct SearchData {
    SyntheticPeImage image{{{section_size, section_size, SyntheticPeImage::code}}};
    std::span<const std::byte> section{image.section(0), section_size};
    std::vector<std::vector<std::int16_t>> patterns;
    std::vector<PatternCells> views;
    std::vector<std::vector<std::int16_t>> rows = framework_rows();
    std::vector<PatternCells> row_views;
    int rarest_byte = 0;

    SearchData() {
        fill_with_loaded_code();
        make_patterns();
        for(const auto &pattern : patterns) {
            views.emplace_back(pattern);
        }
        for(const auto &row : rows) {
            row_views.emplace_back(row);
        }
        std::vector<std::uint32_t> counts(256);
        for(std::byte byte : section) {
            ++counts[static_cast<std::size_t>(byte)];
        }
        rarest_byte = static_cast<int>(std::min_element(counts.begin(), counts.end()) - counts.begin());
        std::printf("memchr looks for 0x%02X, the rarest byte (%u times)\n", static_cast<unsigned>(rarest_byte),
                    counts[static_cast<std::size_t>(rarest_byte)]);
        check_results();
    }

    void fill_with_loaded_code() {
        const wchar_t *modules[] = {nullptr,         L"libstdc++-6.dll", L"libgcc_s_dw2-1.dll",
                                    L"kernel32.dll", L"kernelbase.dll",  L"ntdll.dll",
                                    L"msvcrt.dll",   L"user32.dll",      L"gdi32.dll"};
        std::vector<std::byte> code;
        for(const wchar_t *name : modules) {
            HMODULE module = name == nullptr ? GetModuleHandleW(nullptr) : LoadLibraryW(name);
            const auto found = Vornelt::Memory::find_code_section(reinterpret_cast<const std::byte *>(module));
            code.insert(code.end(), found.bytes.begin(), found.bytes.end());
        }
        for(std::uint32_t offset = 0; offset < section_size;) {
            const std::size_t count = std::min<std::size_t>(code.size(), section_size - offset);
            image.put(0, offset, code.data(), count);
            offset += static_cast<std::uint32_t>(count);
        }
        std::printf("section: %u bytes from %u bytes of loaded code\n", section_size,
                    static_cast<unsigned>(code.size()));
    }

    void make_patterns() {
        patterns = fixed_rows;
        std::mt19937 random(20240601);
        while(patterns.size() < pattern_count) {
            const std::uint32_t length = 10 + random() % 23;
            const std::uint32_t start = random() % (section_size - length);
            std::vector<std::int16_t> pattern;
            for(std::uint32_t index = 0; index < length; ++index) {
                pattern.push_back(static_cast<std::int16_t>(section[start + index]));
            }
            if(random() % 4 == 0) {
                std::fill_n(pattern.begin(), 5, W); // a call site that another mod may have patched
            }
            for(std::uint32_t operands = random() % 3; operands > 0; --operands) {
                std::fill_n(pattern.begin() + 1 + random() % (length - 5), 4, W); // a 32-bit operand
            }
            // A row names one place: a pattern that matches more than twice is no row.
            std::vector<std::uint32_t> matches;
            if(longest_fixed_run(pattern) >= 4 &&
               (Vornelt::Memory::plain_scan(pattern, section, matches), matches.size() <= 2)) {
                patterns.push_back(std::move(pattern));
            }
        }
    }

    /// Every pattern searched on its own, as the code finder does.
    std::vector<std::vector<std::uint32_t>> search_each(const std::vector<std::vector<std::int16_t>> &each) const {
        std::vector<std::vector<std::uint32_t>> results;
        const auto base = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(section.data()));
        for(const auto &pattern : each) {
            Vornelt::Memory::CodeFinder finder(image.base(), pattern.data(),
                                               static_cast<std::uint32_t>(pattern.size()));
            std::vector<std::uint32_t> offsets;
            for(std::uint32_t address : finder.find()) {
                offsets.push_back(address - base);
            }
            results.push_back(std::move(offsets));
        }
        return results;
    }

    void check_results() const {
        const struct {
            const char *what;
            const std::vector<std::vector<std::int16_t>> &each;
            const std::vector<PatternCells> &together;
        } sets[] = {{"the synthetic patterns", patterns, views}, {"the framework's own rows", rows, row_views}};
        for(const auto &set : sets) {
            const PatternSetSearch search(set.together);
            const auto together = search.find_all(section);
            if(together != search_each(set.each)) {
                std::fprintf(stderr, "the search of %s at once differs from searching each on its own\n", set.what);
                std::exit(1);
            }
            std::size_t matches = 0;
            for(const auto &offsets : together) {
                matches += offsets.size();
            }
            std::printf("%s: %zu patterns, %zu matches in all, the same as each on its own\n", set.what,
                        set.each.size(), matches);
            print_plan(set.what, search.plan(section));
        }
    }
};

SearchData &data() {
    static SearchData instance;
    return instance;
}

void all_patterns_at_once(benchmark::State &state) {
    const SearchData &search = data();
    for(auto _ : state) {
        auto results = PatternSetSearch(search.views).find_all(search.section);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * section_size);
}

void each_pattern_on_its_own(benchmark::State &state) {
    const SearchData &search = data();
    for(auto _ : state) {
        auto results = search.search_each(search.patterns);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * section_size);
}

void framework_rows_at_once(benchmark::State &state) {
    const SearchData &search = data();
    for(auto _ : state) {
        auto results = PatternSetSearch(search.row_views).find_all(search.section);
        benchmark::DoNotOptimize(results.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * section_size);
}

std::size_t memchr_count(std::span<const std::byte> bytes, int byte) {
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = at + bytes.size();
    std::size_t found = 0;
    for(;; ++at) {
        at = static_cast<const unsigned char *>(std::memchr(at, byte, static_cast<std::size_t>(end - at)));
        if(at == nullptr) {
            return found;
        }
        ++found;
    }
}

/// The same count, 16 bytes compared at once.
__attribute__((target("sse2,popcnt"))) std::size_t wide_count(std::span<const std::byte> bytes, int byte) {
    const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = at + bytes.size();
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(byte));
    std::size_t found = 0;
    for(; end - at >= 16; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
        found += static_cast<std::size_t>(
            std::popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)))));
    }
    for(; at != end; ++at) {
        found += *at == byte;
    }
    return found;
}

void one_memchr_pass(benchmark::State &state) {
    const SearchData &search = data();
    for(auto _ : state) {
        benchmark::DoNotOptimize(memchr_count(search.section, search.rarest_byte));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * section_size);
}

void one_16_byte_wide_pass(benchmark::State &state) {
    const SearchData &search = data();
    for(auto _ : state) {
        benchmark::DoNotOptimize(wide_count(search.section, search.rarest_byte));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * section_size);
}

} // namespace

int main(int argc, char **argv) {
    using VorneltBenchmark::add;
    add("all_patterns_at_once", all_patterns_at_once)->Unit(benchmark::kMillisecond);
    add("each_pattern_on_its_own", each_pattern_on_its_own)->Unit(benchmark::kMillisecond);
    add("framework_rows_at_once", framework_rows_at_once)->Unit(benchmark::kMillisecond);
    add("one_memchr_pass", one_memchr_pass)->Unit(benchmark::kMillisecond);
    add("one_16_byte_wide_pass", one_16_byte_wide_pass)->Unit(benchmark::kMillisecond);
    const SearchData &search = data(); // checked before anything is timed
    if(memchr_count(search.section, search.rarest_byte) != wide_count(search.section, search.rarest_byte)) {
        std::fprintf(stderr, "the 16-byte-wide pass counts other bytes than memchr\n");
        return 1;
    }
    return VorneltBenchmark::run(argc, argv, 5, [](const VorneltBenchmark::MedianReporter &report) {
        for(const char *base : {"one_memchr_pass", "one_16_byte_wide_pass"}) {
            std::printf("against %s:\n", base);
            for(const char *name :
                {"all_patterns_at_once", "framework_rows_at_once", "each_pattern_on_its_own", "one_memchr_pass"}) {
                if(name != std::string_view(base)) {
                    report.print_ratio(name, name, base);
                }
            }
        }
    });
}
