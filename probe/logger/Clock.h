// The time the logger's schedule runs on. Tests put the simulated clock in
// its place.
#pragma once

#include <chrono>
#include <memory>

#include "probe/files/UtcTime.h"

namespace Probe {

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

}  // namespace Probe
