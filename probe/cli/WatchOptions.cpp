#include "probe/cli/WatchOptions.h"

#include <CLI/CLI.hpp>
#include <optional>

#include "probe/cli/FileName.h"

namespace Probe {
namespace {

const char* const kGroup = "Logging";
constexpr std::int64_t kLongestInterval = 86400;  // seconds: a reading a day

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Seconds with up to three decimals ("1", "2.5", "0.750"), in milliseconds.
std::optional<std::chrono::milliseconds> Seconds(const std::string& text)
{
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
    if (whole.empty() || whole.size() > 5 || (point != std::string::npos && (fraction.empty() || fraction.size() > 3)))
        return std::nullopt;
    std::int64_t ms = 0;
    for (const char c : whole + fraction + std::string(3 - fraction.size(), '0')) {
        if (!IsDigit(c))
            return std::nullopt;
        ms = ms * 10 + (c - '0');
    }
    return std::chrono::milliseconds(ms);
}

std::optional<std::uint64_t> Count(const std::string& text)
{
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

std::string IntervalError(std::string& text)
{
    const auto interval = Seconds(text);
    if (interval && *interval >= std::chrono::seconds(1) && *interval <= std::chrono::seconds(kLongestInterval))
        return {};
    return "must be 1 to " + std::to_string(kLongestInterval) + " seconds, with at most three decimals, not '" +
           text + "'";
}

std::string CountError(std::string& text)
{
    const auto count = Count(text);
    if (count && *count > 0)
        return {};
    return "must be a whole number of periods, 1 or more, not '" + text + "'";
}

}  // namespace

void AddWatchOptions(CLI::App& app, WatchOptions& o)
{
    app.add_flag("--watch", o.on, "log until stopped (or --count periods)")->group(kGroup);
    app.add_option_function<std::string>(
           "--interval", [&o](const std::string& v) { o.interval = *Seconds(v); },
           "a period every SECONDS, 1 to 86400, decimals\nallowed down to milliseconds (2.5); default 1")
        ->type_name("SECONDS")->check(CLI::Validator(IntervalError, ""))->group(kGroup);
    app.add_option_function<std::string>(
           "--count", [&o](const std::string& v) { o.count = *Count(v); }, "stop after N periods")
        ->type_name("N")->check(CLI::Validator(CountError, ""))->group(kGroup);
    app.add_option("--output", o.outputPath,
                   "append the rows to FILE (header only into a new or\nempty file; never through a link; one logger at\n"
                   "a time), on the disk after every period;\ndefault: standard output")
        ->type_name("FILE")->check(CLI::Validator(FileNameError, ""))->group(kGroup);
    app.add_option("--svg", o.svgPath, "write a line chart of the session (SVG) every\nminute and at the end")
        ->type_name("FILE")->check(CLI::Validator(FileNameError, ""))->group(kGroup);
}

bool CheckWatchOptions(const CLI::App& app, const Options& o, std::string& error)
{
    for (const CLI::Option* given : app.parse_order()) {
        if (!o.watch.on && given->get_group() == kGroup && given->get_name() != "--watch") {
            error = given->get_name() + " goes with --watch";
            return false;
        }
    }
    if (o.watch.on && !o.vcdPath.empty()) {
        error = "--vcd records one pass over the addresses; it does not go with --watch";
        return false;
    }
    return true;
}

const char* WatchNotes()
{
    return "Logging: every period reads, at each selected address, the conversion\n"
           "that the period before started there, starts the next one, and writes a\n"
           "CSV row: time,port,address,celsius,status (UTC time with milliseconds;\n"
           "the reading as the thermometer shows it, empty when there is none; ok, or\n"
           "why not). The first period only starts. Ctrl+C ends it after the current\n"
           "row; a summary per address goes to stderr.\n";
}

}  // namespace Probe
