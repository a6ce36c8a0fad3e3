// Reading a settings document of many sibling objects: the framework's reader, the JSON library's reader with
// a parse callback (given the depth of each value, the other way to limit it), and the library's reader alone.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include <vornelt/config.hpp>

#include "median_report.hpp"

namespace {

constexpr int sibling_counts[] = {1000, 4000, 16000};

/// An object that holds `count` empty objects: {"o0": {}, "o1": {}, ...}.
std::string sibling_objects(int count) {
    std::string text = "{";
    for(int i = 0; i < count; i++) {
        text += (i == 0 ? "\"o" : ", \"o") + std::to_string(i) + "\": {}";
    }
    return text + "}";
}

std::string name_of(const char *reader, int count) {
    return std::string(reader) + "/" + std::to_string(count);
}

void framework_reader(benchmark::State &state, int count) {
    const auto path = std::filesystem::temp_directory_path() / ("settings_reading_" + std::to_string(count) + ".json");
    std::ofstream(path, std::ios::binary) << sibling_objects(count);
    for(auto _ : state) {
        const Vornelt::Config::Config config(path, false);
        benchmark::DoNotOptimize(config.exists("o0"));
    }
    std::filesystem::remove(path);
}

void callback_reader(benchmark::State &state, int count) {
    const std::string text = sibling_objects(count);
    // The callback's own work (a compare of the depth) is left out: the time is the library's.
    const nlohmann::json::parser_callback_t keep_all = [](int, nlohmann::json::parse_event_t, nlohmann::json &) {
        return true;
    };
    for(auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text, keep_all));
    }
}

void library_reader(benchmark::State &state, int count) {
    const std::string text = sibling_objects(count);
    for(auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
}

} // namespace

int main(int argc, char **argv) {
    for(int count : sibling_counts) {
        VorneltBenchmark::add(name_of("framework_reader", count), [count](benchmark::State &state) {
            framework_reader(state, count);
        })->Unit(benchmark::kMillisecond);
        VorneltBenchmark::add(name_of("callback_reader", count), [count](benchmark::State &state) {
            callback_reader(state, count);
        })->Unit(benchmark::kMillisecond);
        VorneltBenchmark::add(name_of("library_reader", count), [count](benchmark::State &state) {
            library_reader(state, count);
        })->Unit(benchmark::kMillisecond);
    }
    return VorneltBenchmark::run(argc, argv, 5, [](const VorneltBenchmark::MedianReporter &report) {
        for(int count : sibling_counts) {
            std::printf("%d sibling objects:\n", count);
            report.print_ratio("callback reader against the framework's", name_of("callback_reader", count),
                               name_of("framework_reader", count));
            report.print_ratio("framework's reader against the library's alone", name_of("framework_reader", count),
                               name_of("library_reader", count));
        }
    });
}
