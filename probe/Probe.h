// The adapter probe: for each address, start a one-shot conversion, wait,
// read, and say what came back or why nothing did.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "probe/WatchOptions.h"

namespace Probe {

// What one address gave.
struct Result {
    std::uint8_t index = 0;
    bool valid = false;
    double temperature = 0;
    std::string why;  // when not valid: Diagnosis::ReadingFailed
};

// Opens port. When it does not open, says why on err: "cannot open COM3: in
// use by another program [Device or resource busy]", with the system's own
// words where the reason was sorted into one of ours.
bool OpenPort(const std::string& port, std::ostream& err);

// The line the probe prints for a result, e.g. "ADDR0 (0x48): 23.500°C".
std::string ResultLine(const Result& result);

// Starts, waits, reads at one address on the open port.
Result ProbeAddress(std::uint8_t index);

// Reads the conversion started earlier at one address, and says why when
// there is no reading.
Result ReadResult(std::uint8_t index);

// The command line.
struct Options {
    std::string port;
    std::vector<std::uint8_t> addresses;  // ascending, each once; empty: all eight
    std::string vcdPath;                  // empty: no trace
    bool list = false;
    bool help = false;
    bool version = false;
    WatchOptions watch;
};

// The addresses to read, in ascending order.
std::vector<std::uint8_t> SelectedAddresses(const Options& options);

// Parses argv; on a bad command line returns nothing and says why in error.
std::optional<Options> ParseArguments(const std::vector<std::string>& args, std::string& error);

// Exit statuses.
inline constexpr int kChipAnswered = 0;
inline constexpr int kNoChipAnswered = 1;
inline constexpr int kUsageOrPortError = 2;

// The whole program on the linked driver.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace Probe
