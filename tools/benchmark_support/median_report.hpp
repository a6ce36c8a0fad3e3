// What a benchmark prints at the end of its run: the medians over each benchmark's repetitions, and the
// ratios between them that the benchmark is about, so that one run answers its questions without a
// spreadsheet. Figures of one repetition are disturbed by whatever else the machine runs; medians less.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace VorneltBenchmark {

/// The console report, keeping each benchmark's median: its real time per iteration (in the
/// benchmark's unit) and its counters, by the benchmark's name with its arguments ("name/arg:1").
class MedianReporter : public benchmark::ConsoleReporter {
public:
    struct Medians {
        double time = 0;
        const char *unit = "";
        std::map<std::string, double> counters;
    };

    void ReportRuns(const std::vector<Run> &runs) override {
        for(const Run &run : runs) {
            if(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                repetitions_ = run.repetitions;
                const auto &name = run.run_name;
                Medians &medians = medians_[name.args.empty() ? name.function_name : name.function_name + "/" + name.args];
                medians.time = run.GetAdjustedRealTime();
                medians.unit = benchmark::GetTimeUnitString(run.time_unit);
                for(const auto &[name, counter] : run.counters) {
                    medians.counters[name] = counter.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// How many repetitions the medians are of.
    std::int64_t repetitions() const { return repetitions_; }

    const Medians *find(const std::string &name) const {
        const auto found = medians_.find(name);
        return found == medians_.end() ? nullptr : &found->second;
    }

    /// Prints "label: T unit, R× base" with the median times of `name` and of `base`.
    void print_ratio(const char *label, const std::string &name, const std::string &base) const {
        const Medians *of = find(name);
        const Medians *to = find(base);
        if(of != nullptr && to != nullptr && to->time > 0) {
            std::printf("  %-52s %9.3f %-2s %7.2fx %s\n", label, of->time, of->unit, of->time / to->time, base.c_str());
        }
    }

    /// Prints "label: V scale" with the median of a counter of `name` divided by `scale`.
    void print_counter(const char *label, const std::string &name, const char *counter, double scale,
                       const char *unit) const {
        const Medians *of = find(name);
        if(of != nullptr) {
            if(const auto value = of->counters.find(counter); value != of->counters.end()) {
                std::printf("  %-52s %9.3f %s\n", label, value->second / scale, unit);
            }
        }
    }

private:
    std::map<std::string, Medians> medians_;
    std::int64_t repetitions_ = 0;
};

/// Runs the benchmarks that the command line selects, each `repetitions` times unless the command line
/// says otherwise, with the report above (only the aggregates shown), then `summary` with it under a
/// heading that says how many repetitions the medians are of.
template <typename Summary>
int run_with_summary(int argc, char **argv, int repetitions, Summary summary) {
    std::vector<std::string> defaults = {"--benchmark_repetitions=" + std::to_string(repetitions),
                                         "--benchmark_display_aggregates_only=true"};
    std::vector<char *> arguments(argv, argv + argc);
    // The defaults come first, so that the same flags given on the command line win.
    for(auto it = defaults.rbegin(); it != defaults.rend(); ++it) {
        arguments.insert(arguments.begin() + 1, it->data());
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if(benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 1;
    }
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nmedians of %lld repetitions:\n", static_cast<long long>(reporter.repetitions()));
    summary(reporter);
    return 0;
}

} // namespace VorneltBenchmark
