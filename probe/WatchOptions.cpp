#include "probe/WatchOptions.h"

#include <optional>

namespace Probe {
namespace {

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

}  // namespace

OptionTaken ParseWatchOption(const std::vector<std::string>& args, std::size_t& i, WatchOptions& o,
                             std::string& error)
{
    const std::string& a = args[i];
    if (a == "--watch") {
        o.on = true;
        return OptionTaken::Yes;
    }
    if (a != "--interval" && a != "--count" && a != "--output" && a != "--svg")
        return OptionTaken::No;
    if (o.firstGiven.empty())
        o.firstGiven = a;
    if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = a + (a == "--interval" ? " needs a number of seconds"
                     : a == "--count"  ? " needs a number of periods"
                                       : " needs a file name");
        return OptionTaken::Bad;
    }
    const std::string& v = args[++i];
    if (a == "--interval") {
        const auto interval = Seconds(v);
        if (!interval || *interval < std::chrono::seconds(1) || *interval > std::chrono::seconds(kLongestInterval)) {
            error = "--interval must be 1 to " + std::to_string(kLongestInterval) +
                    " seconds, with at most three decimals, not '" + v + "'";
            return OptionTaken::Bad;
        }
        o.interval = *interval;
    } else if (a == "--count") {
        const auto count = Count(v);
        if (!count || *count == 0) {
            error = "--count must be a whole number of periods, 1 or more, not '" + v + "'";
            return OptionTaken::Bad;
        }
        o.count = *count;
    } else if (a == "--output") {
        o.outputPath = v;
    } else {
        o.svgPath = v;
    }
    return OptionTaken::Yes;
}

bool CheckWatchOptions(const WatchOptions& o, const std::string& vcdPath, std::string& error)
{
    if (!o.on && !o.firstGiven.empty()) {
        error = o.firstGiven + " goes with --watch";
        return false;
    }
    if (o.on && !vcdPath.empty()) {
        error = "--vcd records one pass over the addresses; it does not go with --watch";
        return false;
    }
    return true;
}

const char* WatchUsage()
{
    return "\n"
           "Logging: ds162x-probe --watch [--interval SECONDS] [--count N] [--output FILE]\n"
           "                      [--svg FILE] [--address N]... PORT\n"
           "Every period starts a conversion at each selected address, waits a second\n"
           "for them, reads them all and writes one CSV row per address:\n"
           "time,port,address,celsius,status (UTC time with milliseconds; the reading\n"
           "as the thermometer shows it, empty when there is none; ok, or why not).\n"
           "Ctrl+C ends it after the current row; a summary per address goes to stderr.\n"
           "\n"
           "      --watch          log until stopped (or --count periods)\n"
           "      --interval SECONDS  a period every SECONDS, 1 to 86400, decimals\n"
           "                       allowed down to milliseconds (2.5); default 1\n"
           "      --count N        stop after N periods\n"
           "      --output FILE    append the rows to FILE (header only into a new or\n"
           "                       empty file), on the disk after every period;\n"
           "                       default: standard output\n"
           "      --svg FILE       at the end, write a line chart of the session (SVG)\n";
}

}  // namespace Probe
