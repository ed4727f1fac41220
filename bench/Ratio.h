// A console reporter that remembers each benchmark's time per iteration, so a
// benchmark program can print ratios of benchmarks measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}  // plain text: it goes into notes

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }

    // Prints numerator / denominator (CPU time per iteration, or real time
    // where the work is done on another thread); silent when one of them was
    // filtered out of the run.
    void PrintRatio(const std::string& label, const std::string& numerator,
                    const std::string& denominator, double scale = 1.0) const
    {
        Print(label, numerator, denominator, scale, &std::pair<double, double>::second);
    }
    void PrintRealTimeRatio(const std::string& label, const std::string& numerator,
                            const std::string& denominator) const
    {
        Print(label, numerator, denominator, 1.0, &std::pair<double, double>::first);
    }

    // Prints a benchmark's CPU time per iteration as a share of a span of
    // real time, in parts per million.
    void PrintShare(const std::string& label, const std::string& name, double spanSeconds) const
    {
        const auto n = times_.find(name);
        if (n == times_.end())
            return;
        // Times are in the benchmarks' default unit, nanoseconds.
        std::printf("share  %-58s %8.3f ppm\n", label.c_str(), n->second.second / (spanSeconds * 1e9) * 1e6);
    }

private:
    void Print(const std::string& label, const std::string& numerator, const std::string& denominator,
               double scale, double std::pair<double, double>::*time) const
    {
        const auto n = times_.find(numerator), d = times_.find(denominator);
        if (n == times_.end() || d == times_.end() || d->second.*time <= 0)
            return;
        std::printf("ratio  %-58s %8.3f\n", label.c_str(), n->second.*time / (d->second.*time * scale));
    }

    std::map<std::string, std::pair<double, double>> times_;  // real, cpu
};

// main() for a benchmark program that prints ratios after the run.
#define RATIO_BENCHMARK_MAIN(print_ratios)                                   \
    int main(int argc, char** argv)                                          \
    {                                                                        \
        benchmark::Initialize(&argc, argv);                                  \
        if (benchmark::ReportUnrecognizedArguments(argc, argv))              \
            return 1;                                                        \
        RatioReporter reporter;                                              \
        benchmark::RunSpecifiedBenchmarks(&reporter);                        \
        print_ratios(reporter);                                              \
        benchmark::Shutdown();                                               \
        return 0;                                                            \
    }
