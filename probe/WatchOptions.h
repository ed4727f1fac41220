// The probe's command line for logging: --watch and the options that go
// with it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Probe {

struct WatchOptions {
    bool on = false;                            // --watch
    std::chrono::milliseconds interval{1000};   // --interval
    std::uint64_t count = 0;                    // --count; 0: until stopped
    std::string outputPath;                     // --output; empty: standard output
    std::string svgPath;                        // --svg; empty: no chart
    std::string firstGiven;                     // the first of the four above given
};

enum class OptionTaken { No, Yes, Bad };

// Takes args[i], and its value after it, when it is one of the watch
// options; Bad (and error says why) when its value is wrong.
OptionTaken ParseWatchOption(const std::vector<std::string>& args, std::size_t& i, WatchOptions& o,
                             std::string& error);

// The options together: the four need --watch, which does not go with a
// trace of the bus.
bool CheckWatchOptions(const WatchOptions& o, const std::string& vcdPath, std::string& error);

// The usage text's part on logging.
const char* WatchUsage();

}  // namespace Probe
