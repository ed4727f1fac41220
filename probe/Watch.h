// The probe as a logger. Period k begins at start + k x interval, whatever
// the earlier periods took: it starts a one-shot conversion at every selected
// address, waits the chips' slowest conversion (1 s) from its beginning, then
// reads each address in turn and writes a row for it. A period that cannot
// begin in time (the one before ran into it by more than a little) gives up
// its slot and the next free one is taken; that is said once on stderr.
// Ctrl+C or a termination request ends the session after the current row
// (Signals::GracefulStop).
#pragma once

#include <chrono>
#include <iosfwd>

#include "probe/Csv.h"
#include "probe/Probe.h"

namespace Probe {

// The time the schedule runs on. Tests put the simulated clock in its place.
class WatchClock {
public:
    virtual ~WatchClock() = default;

    // The session begins: the port is open.
    virtual void Start() {}

    // Milliseconds from any fixed point; never goes back.
    virtual std::chrono::milliseconds Now() = 0;

    // The time of day for the rows: the system's clock.
    virtual UtcTime Utc();

    // Returns once Now() has reached when, or at once when a stop has been
    // requested (Signals::StopRequested). By default it sleeps in short
    // slices of real time.
    virtual void SleepUntil(std::chrono::milliseconds when);
};

// The whole --watch run on the open-and-close cycle of Run: the files, the
// port, the periods, the summary and the chart. Returns the exit status.
int RunWatch(const Options& options, WatchClock& clock, std::ostream& out, std::ostream& err);

}  // namespace Probe
