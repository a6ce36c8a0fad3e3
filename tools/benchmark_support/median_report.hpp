// What a benchmark prints at the end of its run: the medians over each benchmark's repetitions, their
// ranges, and the ratios between them that the benchmark is about, so that one run answers its
// questions without a spreadsheet. Figures of one repetition are disturbed by whatever else the machine
// runs; medians less.
//
// A benchmark registers its functions with `add`, which gives each the least and the most of its
// repetitions beside Google Benchmark's mean, median and deviation, and runs them with `run`:
//
//     VorneltBenchmark::add("BM_Read", BM_Read);
//     VorneltBenchmark::add("BM_TableRead", BM_TableRead);
//     return VorneltBenchmark::run(argc, argv, 7, [](const VorneltBenchmark::MedianReporter &report) {
//         report.print_ratio("read against a table", "BM_Read", "BM_TableRead", "(goal: at most 5x)");
//     });
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace VorneltBenchmark {

/// Registers `function` under `name`, with the least and the most time of its repetitions reported.
template <typename Function>
benchmark::internal::Benchmark *add(const std::string &name, Function function) {
    return benchmark::RegisterBenchmark(name.c_str(), function)
        ->ComputeStatistics(
            "min", [](const std::vector<double> &values) { return *std::min_element(values.begin(), values.end()); })
        ->ComputeStatistics(
            "max", [](const std::vector<double> &values) { return *std::max_element(values.begin(), values.end()); });
}

/// What one benchmark measured over its repetitions: real time per iteration in nanoseconds (median,
/// least, most), the unit it is shown in, and the medians of its counters.
struct Figures {
    double median = 0;
    double least = 0;
    double most = 0;
    benchmark::TimeUnit unit = benchmark::kNanosecond;
    std::map<std::string, double> counters;

    /// `nanoseconds` in the benchmark's unit.
    double in_unit(double nanoseconds) const { return nanoseconds / nanoseconds_per(unit); }
    const char *unit_name() const { return benchmark::GetTimeUnitString(unit); }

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
};

/// The console report, keeping each benchmark's figures by its name with its arguments
/// ("BM_Hooked/listeners:1").
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for(const Run &run : runs) {
            if(run.run_type != Run::RT_Aggregate || run.error_occurred) {
                continue;
            }
            Figures &figures = figures_[name_of(run)];
            figures.unit = run.time_unit;
            const double time = run.GetAdjustedRealTime() * Figures::nanoseconds_per(run.time_unit);
            if(run.aggregate_name == "median") {
                repetitions_ = run.repetitions;
                figures.median = time;
                for(const auto &[name, counter] : run.counters) {
                    figures.counters[name] = counter.value;
                }
            }
            else if(run.aggregate_name == "min") {
                figures.least = time;
            }
            else if(run.aggregate_name == "max") {
                figures.most = time;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// How many repetitions the medians are of.
    std::int64_t repetitions() const { return repetitions_; }

    /// The figures of a benchmark; none when it did not run or failed.
    const Figures *find(const std::string &name) const {
        const auto found = figures_.find(name);
        return found == figures_.end() || found->second.median <= 0 ? nullptr : &found->second;
    }

    /// Prints one line: the label, the two medians in their benchmarks' units (divided by `per`, the
    /// operations an iteration does), their ratio and the note (a goal, for instance).
    void print_ratio(const char *label, const std::string &numerator, const std::string &denominator,
                     const char *note = "", double per = 1) const {
        const Figures *top = find(numerator);
        const Figures *bottom = find(denominator);
        if(top == nullptr || bottom == nullptr) {
            std::printf("  %-58s (not run)\n", label);
            return;
        }
        std::printf("  %-58s %9.3f %-2s / %9.3f %-2s = %6.2fx  %s\n", label, top->in_unit(top->median) / per,
                    top->unit_name(), bottom->in_unit(bottom->median) / per, bottom->unit_name(),
                    top->median / bottom->median, note);
    }

    /// Prints the median and the range of one benchmark in its unit, divided by `per`.
    void print_timing(const char *label, const std::string &name, double per = 1) const {
        if(const Figures *found = find(name)) {
            std::printf("  %-58s %9.3f %-2s [%.3f - %.3f]\n", label, found->in_unit(found->median) / per,
                        found->unit_name(), found->in_unit(found->least) / per, found->in_unit(found->most) / per);
        }
    }

    /// Prints the median of a counter of `name` divided by `scale`, with its unit.
    void print_counter(const char *label, const std::string &name, const char *counter, double scale,
                       const char *unit) const {
        if(const Figures *found = find(name)) {
            if(const auto value = found->counters.find(counter); value != found->counters.end()) {
                std::printf("  %-58s %9.3f %s\n", label, value->second / scale, unit);
            }
        }
    }

private:
    static std::string name_of(const Run &run) {
        return run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
    }

    std::map<std::string, Figures> figures_;
    std::int64_t repetitions_ = 0;
};

/// Runs the benchmarks that the command line selects, each `repetitions` times unless the command line
/// says otherwise, with the report above (only the aggregates shown), then `summary` with it under a
/// heading that says how many repetitions the medians are of. Google Benchmark reads the arguments that
/// begin with "--" (and refuses those it does not know); the others are the program's own (the
/// framework reads "-path DIR" from the process's command line itself).
template <typename Summary>
int run(int argc, char **argv, int repetitions, Summary summary) {
    std::vector<std::string> defaults = {"--benchmark_repetitions=" + std::to_string(repetitions),
                                         "--benchmark_display_aggregates_only=true"};
    std::vector<char *> arguments = {argv[0]};
    // The defaults come first, so that the same flags given on the command line win.
    for(std::string &flag : defaults) {
        arguments.push_back(flag.data());
    }
    for(int i = 1; i < argc; ++i) {
        if(std::string_view(argv[i]).substr(0, 2) == "--") {
            arguments.push_back(argv[i]);
        }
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
