// The probe as a logger: the files opened before the bus, the port, the
// session (logger/Session), then the summary and the chart.
#pragma once

#include <iosfwd>

#include "probe/cli/Options.h"
#include "probe/logger/Clock.h"

namespace Probe {

// The whole --watch run: the files, the port, the periods, the summary and
// the chart. Returns the exit status.
int RunWatch(const Options& options, WatchClock& clock, std::ostream& out, std::ostream& err);

}  // namespace Probe
