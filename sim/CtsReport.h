// What a serial driver reports as CTS, which the adapter wires to SDA:
//
// - the level on the wire at once: a driver that asks the adapter on every
//   query (8250 and other UARTs on the board; ftdi_sio and cp210x, at a USB
//   round trip per query);
// - the level as it was a fixed while ago (SetLag): an adapter that takes
//   its time to pass a change of its input on, a hub that delays it;
// - the level as the device last reported it (SetCached): a driver that
//   keeps the modem status the device sends in an interrupt report every
//   period and answers each query from that copy, without asking the device
//   (ch341 and pl2303 do so); a report reaches the copy some time after the
//   device sent it;
// - on, always (cdc_acm, or an adapter whose CTS is not wired to SDA).
#pragma once

#include <deque>
#include <utility>

#include "sim/Clock.h"

namespace Sim {

class CtsReport {
public:
    // From now on, report SDA as it was lag ago; sda is its level now.
    void SetLag(Clock::Duration lag, bool sda);
    // From now on, report SDA as the device sampled it at its last report
    // that has reached the driver: reports every period from now on, each
    // seen late after it was sent. sda is its level now.
    void SetCached(Clock::Duration period, Clock::Duration late, bool sda);
    void SetAlwaysOn(bool on) { alwaysOn_ = on; }
    // Whether queries are answered from the driver's copy (no round trip).
    bool Cached() const { return period_ > Clock::Duration::zero(); }
    // Reports as other does (the same kind of driver), from a fresh start
    // with SDA at sda.
    void SameKindAs(const CtsReport& other, bool sda);

    // SDA has just changed to sda.
    void See(bool sda);

    // What the driver says when asked now, with SDA at sda.
    bool Reported(bool sda);

private:
    // The time whose level the driver reports now.
    Clock::Duration Shown(Clock::Duration now) const;

    Clock::Duration lag_{0};
    Clock::Duration period_{0};  // 0: no cached status
    Clock::Duration origin_{0};  // the time of the first report
    bool alwaysOn_ = false;
    // The levels SDA took and when, oldest first: the first is the level
    // in force at the time shown.
    std::deque<std::pair<Clock::Duration, bool>> levels_;
};

}  // namespace Sim
