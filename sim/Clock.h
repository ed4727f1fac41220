// The simulation's time. Chips read it to tell how far a conversion has got;
// an adapter with a time per driver call moves it on by that time per call.
// Tests move it on explicitly; the demo lets it follow the steady clock.
//
// Kept in microseconds, so that a driver call of a fraction of a millisecond
// (a USB round trip) shows; Now() gives whole milliseconds, as most of its
// users want. Any thread may read or move it.
#pragma once

#include <chrono>

namespace Sim {

class Clock {
public:
    using Duration = std::chrono::microseconds;

    // Time since the last Reset, in whole milliseconds (rounded down) and
    // in full.
    static std::chrono::milliseconds Now();
    static Duration NowMicroseconds();

    // Moves the time on (negative steps are ignored: time never runs back).
    // Also allowed while following real time: it adds to it.
    static void Advance(Duration step);

    // While on, Now() runs with std::chrono::steady_clock from the value it
    // had when switched on; switched off, it stands still where it got to.
    static void FollowRealTime(bool follow);
    static bool FollowsRealTime();

    // Back to 0, standing still.
    static void Reset();
};

}  // namespace Sim
