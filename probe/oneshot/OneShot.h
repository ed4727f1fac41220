// The one-shot probe: for each address, start a one-shot conversion, wait,
// read, and say what came back or why nothing did; with --check, the
// adapter's self-test first (sensor/AdapterCheck); with --vcd, every line
// change of it recorded into a trace.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "probe/Bus.h"
#include "probe/cli/Options.h"

namespace Probe {

// Starts, waits, reads at one address on the open port.
Result ProbeAddress(std::uint8_t index);

// The whole probe of options.port: the trace file first, then the port and
// a line per address. Returns the exit status.
int RunOneShot(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace Probe
