// The logger on a USB-serial adapter: the probe's --watch session on the
// simulated adapter with a time per driver call (1 ms, 0.5 ms, 0.25 ms: the
// round trips of common adapters), on the simulated clock, so that a minute
// of logging takes no real minute. What is measured is the schedule, not the
// CPU: the bus work of a period, the slots skipped in a minute at
// --interval 1, and the readings that came back, for 1 to 8 chips whose
// conversions take their datasheet's longest (DS1621: 750 ms) or a typical
// part's (400 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "probe/cli/CommandLine.h"
#include "probe/logger/Watch.h"
#include "tests/SimWatchClock.h"

namespace {

constexpr int kPeriods = 60;

struct Minute {
    std::uint64_t calls = 0;
    long skipped = 0;
    int readings = 0;
};

Minute LogAMinute(int chips, std::chrono::microseconds perCall, std::chrono::milliseconds conversion)
{
    Sim::Reset();
    Sim::Adapter& adapter = Sim::Attach("COM1");
    adapter.SetCallLatency(perCall);
    std::vector<std::string> args = {"--watch", "--count", std::to_string(kPeriods)};
    for (int pins = 0; pins < chips; ++pins) {
        adapter.AddDS1621(static_cast<std::uint8_t>(pins)).SetConversionTime(conversion);
        args.insert(args.end(), {"-a", std::to_string(pins)});
    }
    args.push_back("COM1");
    std::string error;
    const auto options = Probe::ParseArguments(args, error);
    Testing::SimWatchClock clock;
    std::ostringstream out, err;
    Probe::RunWatch(*options, clock, out, err);
    Minute m;
    m.calls = adapter.DriverCalls();
    const std::string summary = err.str();
    const std::size_t at = summary.find(" skipped\n");
    if (at != std::string::npos)
        m.skipped = std::stol(summary.substr(summary.rfind(", ", at) + 2));
    const std::string rows = out.str();
    for (std::size_t p = 0; (p = rows.find(",ok\n", p)) != std::string::npos; ++p)
        ++m.readings;
    return m;
}

// Arguments: chips, microseconds per driver call, conversion milliseconds.
void LoggerMinute(benchmark::State& state)
{
    const int chips = static_cast<int>(state.range(0));
    Minute m;
    for (auto _ : state)
        m = LogAMinute(chips, std::chrono::microseconds(state.range(1)), std::chrono::milliseconds(state.range(2)));
    const double perCallMs = static_cast<double>(state.range(1)) / 1000.0;
    state.counters["period_bus_ms"] = static_cast<double>(m.calls) / (kPeriods + 1) * perCallMs;
    state.counters["slots_skipped"] = static_cast<double>(m.skipped);
    state.counters["readings_ok_pct"] = 100.0 * m.readings / (kPeriods * chips);
}
BENCHMARK(LoggerMinute)
    ->ArgsProduct({{1, 2, 3, 4, 8}, {1000, 500, 250}, {750, 400}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
