// Repeated benchmark runs and their medians, so that a benchmark prints the ratios it is about itself,
// in one run. A benchmark asks for its repetitions with `repeated`; the console then shows the median,
// the least and the most time of the repetitions (with Google Benchmark's mean and deviation), and the
// MedianReporter keeps them for the ratios printed at the end:
//
//     VorneltBenchmark::repeat("BM_Read", BM_Read);
//     ...
//     return VorneltBenchmark::run(argc, argv, [](const VorneltBenchmark::MedianReporter &reporter) {
//         reporter.print_ratio("read against a table", "BM_Read", "BM_TableRead", "(goal: at most 5x)");
//     });
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace VorneltBenchmark {

inline constexpr int repetitions = 7;

/// Runs the benchmark `repetitions` times and reports the median, the least and the most time.
inline benchmark::internal::Benchmark *repeated(benchmark::internal::Benchmark *benchmark) {
    return benchmark->Repetitions(repetitions)
        ->DisplayAggregatesOnly()
        ->ComputeStatistics(
            "min", [](const std::vector<double> &values) { return *std::min_element(values.begin(), values.end()); })
        ->ComputeStatistics(
            "max", [](const std::vector<double> &values) { return *std::max_element(values.begin(), values.end()); });
}

/// A benchmark's time per iteration, in nanoseconds, over its repetitions.
struct Timing {
    double median = 0;
    double least = 0;
    double most = 0;
};

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for(const Run &run : runs) {
            if(run.run_type != Run::RT_Aggregate || run.error_occurred) {
                continue;
            }
            Timing &timing = timings_[name_of(run)];
            const double time = run.GetAdjustedRealTime() * nanoseconds_per(run.time_unit);
            if(run.aggregate_name == "median") {
                timing.median = time;
            }
            else if(run.aggregate_name == "min") {
                timing.least = time;
            }
            else if(run.aggregate_name == "max") {
                timing.most = time;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// The times of a benchmark by its name with its arguments ("BM_Hooked/listeners:1"); none when it
    /// did not run or failed.
    std::optional<Timing> timing(const std::string &name) const {
        const auto found = timings_.find(name);
        if(found == timings_.end() || found->second.median <= 0) {
            return std::nullopt;
        }
        return found->second;
    }

    /// Prints one line: the label, the two medians (ns per iteration, divided by `per`), their ratio
    /// and the goal, when there is one.
    void print_ratio(const char *label, const std::string &numerator, const std::string &denominator,
                     const char *goal = "", double per = 1) const {
        const auto top = timing(numerator);
        const auto bottom = timing(denominator);
        if(!top || !bottom) {
            std::printf("  %-58s (not run)\n", label);
            return;
        }
        std::printf("  %-58s %9.2f / %9.2f ns = %6.2fx  %s\n", label, top->median / per, bottom->median / per,
                    top->median / bottom->median, goal);
    }

    /// Prints the median and the range of one benchmark, divided by `per`.
    void print_timing(const char *label, const std::string &name, double per = 1) const {
        if(const auto found = timing(name)) {
            std::printf("  %-58s %9.2f ns  [%.2f - %.2f]\n", label, found->median / per, found->least / per,
                        found->most / per);
        }
    }

private:
    static std::string name_of(const Run &run) {
        return run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
    }

    static double nanoseconds_per(benchmark::TimeUnit unit) {
        switch(unit) {
        case benchmark::kSecond:
            return 1e9;
        case benchmark::kMillisecond:
            return 1e6;
        case benchmark::kMicrosecond:
            return 1e3;
        default:
            return 1;
        }
    }

    std::map<std::string, Timing> timings_;
};

/// Registers `function` under `name` to run `repetitions` times.
template <typename Function>
benchmark::internal::Benchmark *repeat(const char *name, Function function) {
    return repeated(benchmark::RegisterBenchmark(name, function));
}

/// Runs the registered benchmarks as the command line asks, then `print_ratios` with their medians.
inline int run(int argc, char **argv, void (*print_ratios)(const MedianReporter &)) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    print_ratios(reporter);
    return 0;
}

} // namespace VorneltBenchmark
