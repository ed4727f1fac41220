// What a serial driver reports as CTS, which the adapter wires to SDA: the
// level on the wire at once (a driver that asks the adapter on every query),
// the level as it was a while ago (a driver that answers from the status the
// adapter last sent: ch341, pl2303), or on, always (cdc_acm, or an adapter
// whose CTS is not wired to SDA).
#pragma once

#include <deque>
#include <utility>

#include "sim/Clock.h"

namespace Sim {

class CtsReport {
public:
    // From now on, report SDA as it was lag ago; sda is its level now.
    void SetLag(Clock::Duration lag, bool sda);
    void SetAlwaysOn(bool on) { alwaysOn_ = on; }
    // Reports as other does (the same kind of driver), from a fresh start
    // with SDA at sda.
    void SameKindAs(const CtsReport& other, bool sda)
    {
        SetLag(other.lag_, sda);
        alwaysOn_ = other.alwaysOn_;
    }

    // SDA has just changed to sda.
    void See(bool sda);

    // What the driver says when asked now, with SDA at sda.
    bool Reported(bool sda);

private:
    Clock::Duration lag_{0};
    bool alwaysOn_ = false;
    // The levels SDA took and when, oldest first: the first is the level
    // in force lag ago.
    std::deque<std::pair<Clock::Duration, bool>> levels_;
};

}  // namespace Sim
