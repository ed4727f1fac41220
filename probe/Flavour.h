// What differs between the probe on a real port and on the simulated
// adapter. One implementation is linked in with the driver it belongs to.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "sensor/AdapterCheck.h"

namespace Probe {

// The program's name, as its usage lines and its version give it.
const char* ProgramName();

// Prepares the ports (the simulated adapter plugs in its chips, and the
// port list shows its ports).
void SetUpPorts();

// A word on the ports for the usage text ("" when there is nothing to add).
const char* PortsNote();

// Gives the conversion that was just started time to finish.
void WaitForConversion();

// The time the adapter's self-test and the settle wait run on: the steady
// clock and sleep, or the simulated clock.
AdapterCheck::Timebase Time();

// The time that --watch runs on.
class WatchClock;
std::unique_ptr<WatchClock> MakeWatchClock();

// Records the session's line changes on port as a Value Change Dump into out,
// from now until the trace is destroyed.
class Trace {
public:
    virtual ~Trace() = default;
    virtual void Finish() = 0;  // writes the end time
};
std::unique_ptr<Trace> StartTrace(std::ostream& out, const std::string& port);

}  // namespace Probe
