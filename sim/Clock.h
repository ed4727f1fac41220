// The simulation's time. Chips read it to tell how far a conversion has got.
// Tests move it on explicitly; the demo lets it follow the steady clock.
#pragma once

#include <chrono>

namespace Sim {

class Clock {
public:
    // Milliseconds since the last Reset.
    static std::chrono::milliseconds Now();

    // Moves the time on (negative steps are ignored: time never runs back).
    // Also allowed while following real time: it adds to it.
    static void Advance(std::chrono::milliseconds step);

    // While on, Now() runs with std::chrono::steady_clock from the value it
    // had when switched on; switched off, it stands still where it got to.
    static void FollowRealTime(bool follow);
    static bool FollowsRealTime();

    // Back to 0, standing still.
    static void Reset();
};

}  // namespace Sim
