// The logger's clock for tests: the simulated clock, standing still but for
// the logger's own waits, which move it on at once. Things can be made to
// happen at simulated times (a chip unplugged) and at each row's time stamp
// (bus time passing, a stop asked for).
#pragma once

#include <chrono>
#include <functional>
#include <map>

#include "probe/system/Signals.h"
#include "probe/logger/Clock.h"
#include "sim/Simulation.h"

namespace Testing {

using namespace std::chrono_literals;

// The time of day at simulated time 0.
inline const Probe::UtcTime kEpoch{std::chrono::sys_days{std::chrono::year{2026} / 12 / 23} + 14h + 55min};

class SimWatchClock : public Probe::WatchClock {
public:
    // Runs when the simulated clock reaches the time (during a wait).
    void At(std::chrono::milliseconds when, std::function<void()> what) { events_.emplace(when, std::move(what)); }

    // Runs at each row's time stamp, with the row's number from 0, after the
    // stamp is taken.
    std::function<void(int row)> onRow;

    // Added to the time of day from now on (the wall clock set).
    std::chrono::milliseconds utcShift{0};

    std::chrono::milliseconds Now() override { return Sim::Clock::Now(); }

    Probe::UtcTime Utc() override
    {
        const Probe::UtcTime now = kEpoch + utcShift + Sim::Clock::Now();
        if (stamped_ && onRow)
            onRow(rows_++);
        stamped_ = true;  // the first stamp is the logger's own, at the start
        return now;
    }

    void SleepUntil(std::chrono::milliseconds when) override
    {
        while (!events_.empty() && events_.begin()->first <= when && !Probe::Signals::StopRequested()) {
            MoveTo(events_.begin()->first);
            const auto what = std::move(events_.begin()->second);
            events_.erase(events_.begin());
            what();
        }
        if (!Probe::Signals::StopRequested())
            MoveTo(when);
    }

private:
    // Forward only: an event may have moved the clock past the wait's end.
    static void MoveTo(std::chrono::milliseconds t)
    {
        if (t > Sim::Clock::Now())
            Sim::Clock::Advance(t - Sim::Clock::Now());
    }

    std::multimap<std::chrono::milliseconds, std::function<void()>> events_;
    bool stamped_ = false;
    int rows_ = 0;
};

}  // namespace Testing
