// A minute of `ds162x-probe --watch --interval 1` on the simulated clock,
// every chip from ADDR0 up read on one port: what the benchmarks of the
// logger's schedule count.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "probe/cli/AdapterOptions.h"
#include "probe/cli/CommandLine.h"
#include "probe/logger/Watch.h"
#include "tests/SimWatchClock.h"

namespace Bench {

struct WatchMinute {
    static constexpr int kPeriods = 60;
    int readingsOk = 0;
    long slotsSkipped = 0;
};

inline WatchMinute RunWatchMinute(const std::string& port, int chips)
{
    std::vector<std::string> args = {"--watch", "--count", std::to_string(WatchMinute::kPeriods)};
    for (int pins = 0; pins < chips; ++pins)
        args.insert(args.end(), {"-a", std::to_string(pins)});
    args.push_back(port);
    std::string error;
    const auto options = Probe::ParseArguments(args, error);
    Probe::UseSettle(*options);
    Testing::SimWatchClock clock;
    std::ostringstream out, err;
    Probe::RunWatch(*options, clock, out, err);
    WatchMinute minute;
    const std::string rows = out.str();
    for (std::size_t p = 0; (p = rows.find(",ok\n", p)) != std::string::npos; ++p)
        ++minute.readingsOk;
    const std::string summary = err.str();
    const std::size_t at = summary.find(" skipped\n");
    minute.slotsSkipped = at == std::string::npos ? 0 : std::stol(summary.substr(summary.rfind(", ", at) + 2));
    return minute;
}

}  // namespace Bench
